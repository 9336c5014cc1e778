#include "q9/forms/Controls.h"

#include <QButtonGroup>
#include <QPainter>
#include <QRadioButton>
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

void ShowUncut(QLineEdit* edit, const QString& text) {
    static const char* const kTypingLimit = "typingLimit";
    if (!edit->property(kTypingLimit).isValid()) {
        edit->setProperty(kTypingLimit, edit->maxLength());
        QObject::connect(edit, &QLineEdit::textChanged, edit, [edit](const QString& now) {
            const int limit = edit->property(kTypingLimit).toInt();
            if (now.size() <= limit && edit->maxLength() != limit)
                edit->setMaxLength(limit);
        });
    }
    const int limit = edit->property(kTypingLimit).toInt();
    edit->setMaxLength(std::max<int>(limit, int(text.size())));
    edit->setText(text);
}
