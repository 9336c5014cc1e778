#include "q9/forms/Controls.h"

#include <QButtonGroup>
#include <QPainter>
#include <QRadioButton>
#include <QSignalBlocker>
#include <QVBoxLayout>

#include <algorithm>

TMaskEdit::TMaskEdit(const QString& mask, QWidget* parent) : QLineEdit(parent) {
    setInputMask(mask);
}

TRadioGroup::TRadioGroup(const QString& title, const QStringList& items, QWidget* parent)
    : QGroupBox(title, parent), m_buttons(new QButtonGroup(this)), m_layout(new QVBoxLayout(this)) {
    for (int i = 0; i < items.size(); ++i) {
        auto* b = new QRadioButton(items[i], this);
        m_buttons->addButton(b, i);
        m_layout->addWidget(b);
    }
    connect(m_buttons, &QButtonGroup::idToggled, this, [this](int id, bool on) {
        if (on)
            Q_EMIT ItemIndexChanged(id);
    });
}

int TRadioGroup::ItemIndex() const { return m_buttons->checkedId(); }

void TRadioGroup::SetItemIndex(int index) {
    if (QAbstractButton* b = m_buttons->button(index)) {
        b->setChecked(true);
        return;
    }
    // Unchecking one button of an exclusive group needs the group's exclusivity off.
    m_buttons->setExclusive(false);
    for (QAbstractButton* b : m_buttons->buttons())
        b->setChecked(false);
    m_buttons->setExclusive(true);
}

int TRadioGroup::Count() const { return static_cast<int>(m_buttons->buttons().size()); }

TSegmentedBar::TSegmentedBar(int segments, QWidget* parent)
    : QWidget(parent), m_segments(qMax(1, segments)) {}

void TSegmentedBar::SetLit(int lit) {
    lit = qBound(0, lit, m_segments);
    if (lit != m_lit) {
        m_lit = lit;
        update();
    }
}

QSize TSegmentedBar::sizeHint() const { return {m_segments * 10, 16}; }

void TSegmentedBar::paintEvent(QPaintEvent*) {
    QPainter p(this);
    const int gap = 2;
    const double w = double(width() - gap * (m_segments - 1)) / m_segments;
    for (int i = 0; i < m_segments; ++i) {
        const QRectF r(i * (w + gap), 0, w, height() - 1);
        p.fillRect(r, i < m_lit ? palette().highlight() : palette().base());
        p.setPen(palette().mid().color());
        p.drawRect(r);
    }
}

namespace {

// What ShowUncut keeps on an edit it widened: the limits the page set for
// typing and the length it widened to. A page that sets another limit later
// (a firmware layout) is seen by the length no longer being the widened one.
constexpr char kTypingLimit[] = "typingLimit";
constexpr char kWidenedTo[] = "uncutLength";
constexpr char kTypingMask[] = "typingMask";

// Whether the mask keeps the text as given, blanks and literals included.
bool FitsMask(const QString& mask, const QString& text) {
    if (text.isEmpty())
        return true;
    QLineEdit probe;
    probe.setInputMask(mask);
    probe.setText(text);
    return probe.text() == text || probe.displayText() == text;
}

constexpr char kSwitching[] = "uncutSwitching";

void RestoreLimits(QLineEdit* edit, const QString& now) {
    if (edit->property(kSwitching).toBool())
        return;
    const QVariant mask = edit->property(kTypingMask);
    if (mask.isValid() && edit->inputMask().isEmpty()) {
        // Put back only once the mask keeps what is shown, or typing would cut it.
        if (FitsMask(mask.toString(), now)) {
            const QSignalBlocker block(edit);
            const int at = edit->cursorPosition();
            edit->setInputMask(mask.toString());
            edit->setText(now);
            edit->setCursorPosition(at);
        }
    }
    const int limit = edit->property(kTypingLimit).toInt();
    if (edit->maxLength() == edit->property(kWidenedTo).toInt() && now.size() <= limit &&
        edit->maxLength() != limit) {
        edit->setMaxLength(limit);
        edit->setProperty(kWidenedTo, limit);
    }
}

} // namespace

void ShowUncut(QLineEdit* edit, const QString& text) {
    if (!edit->property(kTypingLimit).isValid())
        QObject::connect(edit, &QLineEdit::textChanged, edit,
                         [edit](const QString& now) { RestoreLimits(edit, now); });
    const QVariant widened = edit->property(kWidenedTo);
    const int limit = widened.isValid() && edit->maxLength() == widened.toInt()
                          ? edit->property(kTypingLimit).toInt()
                          : edit->maxLength();
    edit->setProperty(kTypingLimit, limit);
    const int length = std::max<int>(limit, int(text.size()));
    edit->setMaxLength(length);
    edit->setProperty(kWidenedTo, length);

    QString mask = edit->inputMask();
    if (mask.isEmpty() && edit->property(kTypingMask).isValid())
        mask = edit->property(kTypingMask).toString();
    if (mask.isEmpty()) {
        edit->setText(text);
        return;
    }
    edit->setProperty(kTypingMask, mask);
    // The mask would drop or cut characters: shown without it until the
    // text fits the mask again.
    edit->setProperty(kSwitching, true);
    edit->setInputMask(FitsMask(mask, text) ? mask : QString());
    edit->setProperty(kSwitching, false);
    edit->setText(text);
}
