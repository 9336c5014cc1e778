/*
 * Builds the engineering-numbers page from a flag checkbox, five number edits and a rules box, and
 * switches it between two layouts. In the extended layout the flag is shown and the rules are
 * hidden. There the edits take up to 30 characters and follow the flag's check state. In the
 * compact layout the flag is hidden and the rules are shown, and the edits take 10 characters and
 * stay enabled. ExtendedLayout reads only whether the checkbox is hidden, so the key filter and
 * UpdateNumberEdits both rely on SetCompactLayout and SetExtendedLayout changing that.
 */
#include "q9/pages/fEnNumber.h"

#include "q9/forms/InputController.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

namespace {

// Telephone keys while the flag is shown (extended layout), digits otherwise;
// the layout can change while the page lives, so the filter asks each time.
class NumberKeys final : public QObject {
public:
    // Keeps a reference to the page. The filter is parented to the edit it watches, and that edit
    // lives inside the page, so the page outlasts the filter.
    NumberKeys(const TFormEnNumber& page, QObject* parent) : QObject(parent), m_page(page) {}

protected:
    // A key press counts as typed only when its first character is printable and neither Ctrl nor
    // Alt is held, so Backspace, arrows and shortcuts always pass. A typed character the current
    // filter rejects is swallowed by returning true, and any other event goes on to the base
    // filter.
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::KeyPress) {
            const auto* key = static_cast<QKeyEvent*>(event);
            const QString text = key->text();
            const bool typed = !text.isEmpty() && text[0].isPrint() &&
                               !(key->modifiers() & (Qt::ControlModifier | Qt::AltModifier));
            const auto filter = m_page.ExtendedLayout() ? TInputController::FilterPhone
                                                        : TInputController::FilterDigits;
            if (typed && !TInputController::Accepts(filter, text[0]))
                return true;
        }
        return QObject::eventFilter(watched, event);
    }

private:
    const TFormEnNumber& m_page;
};

// Prefixes the country code, so the example 9161234567 is shown as +79161234567 in the rules text.
QString International(const QString& tenDigits) {
    return QStringLiteral("+7") + tenDigits;
}

} // namespace

const QString TFormEnNumber::kExampleNumber = QStringLiteral("9161234567");

TFormEnNumber::TFormEnNumber(QWidget* parent)
    : TformIncl(QStringLiteral("FormEnNumber"), QStringLiteral("Инженерные номера"), parent) {
    auto* page = new QVBoxLayout(this);
    CheckBox1 = Add(new QCheckBox(QStringLiteral("Флаг включения инженерных номеров"), this),
                    QStringLiteral("CheckBox1"));
    SetHint(CheckBox1, QStringLiteral("false"));
    page->addWidget(CheckBox1);

    auto* gNumbers = new QGroupBox(QStringLiteral("Номера"), this);
    gNumbers->setObjectName(QStringLiteral("gbNumbers"));
    auto* grid = new QGridLayout(gNumbers);
    for (int i = 0; i < kNumbers; ++i) {
        const QString n = QString::number(i + 1);
        grid->addWidget(
            Add(new QLabel(QStringLiteral("Номер ") + n, gNumbers), QStringLiteral("lbetN") + n), i,
            0);
        auto* e = Add(new QLineEdit(gNumbers), QStringLiteral("etN") + n);
        // Edits start in the extended form, with 30 characters and disabled, until the flag's
        // state is applied.
        e->setMaxLength(kExtendedLength);
        e->setEnabled(false);
        SetHint(e, QString());
        // One filter per edit, parented to that edit so it is deleted together with it.
        e->installEventFilter(new NumberKeys(*this, e));
        grid->addWidget(e, i, 1);
        m_numbers[i] = e;
    }
    // The named members alias the array entries, so code using either form reaches the same edits.
    etN1 = m_numbers[0], etN2 = m_numbers[1], etN3 = m_numbers[2], etN4 = m_numbers[3],
    etN5 = m_numbers[4];
    page->addWidget(gNumbers);

    gbRules = new QGroupBox(QStringLiteral("Правила ввода инженерных номеров"), this);
    gbRules->setObjectName(QStringLiteral("gbRules"));
    auto* lRules = new QVBoxLayout(gbRules);
    const QStringList lines = {
        QStringLiteral("  1. Телефонный номер должен состоять из 10 цифр, например ") +
            kExampleNumber,
        QStringLiteral("  2. Телефонный номер должен содержать только цифры"),
        QStringLiteral("Для использования инженерного номера необходимо ввести 10-ти значный номер "
                       "телефона."),
        QStringLiteral("Например, для телефонного номера ") + International(kExampleNumber),
        QStringLiteral("следует ввести ") + kExampleNumber,
    };
    for (const QString& line : lines)
        lRules->addWidget(new QLabel(line, gbRules));
    // The rules belong to the compact layout, so the page starts out in the extended one.
    gbRules->setVisible(false);
    page->addWidget(gbRules);
    page->addStretch(1);

    connect(CheckBox1, &QCheckBox::toggled, this, [this] { UpdateNumberEdits(); });
    // The checkbox has not been hidden yet, so ExtendedLayout is true and the edits take the state
    // of the unchecked flag, which leaves them disabled.
    UpdateNumberEdits();
}

bool TFormEnNumber::ExtendedLayout() const {
    // isHidden reports an explicit hide rather than on-screen visibility, so the answer is correct
    // even before the page is shown or while a parent is hidden.
    return !CheckBox1->isHidden();
}

void TFormEnNumber::SetEditsEnabled(bool enabled) {
    for (QLineEdit* e : m_numbers) {
        e->setEnabled(enabled);
        // A disabled edit gets the default palette's Button colour as its background so it looks
        // greyed, and an enabled one gets the default Base colour back.
        QPalette p = e->palette();
        p.setColor(QPalette::Base,
                   enabled ? QPalette().color(QPalette::Base) : QPalette().color(QPalette::Button));
        e->setPalette(p);
    }
}

void TFormEnNumber::UpdateNumberEdits() {
    // In the compact layout the flag is hidden and its state is ignored, so the edits keep
    // whatever SetCompactLayout set.
    if (ExtendedLayout())
        SetEditsEnabled(CheckBox1->isChecked());
}

void TFormEnNumber::SetCompactLayout() {
    // Hiding the flag first makes ExtendedLayout false, so later toggles of the flag no longer
    // change the edits.
    CheckBox1->setVisible(false);
    gbRules->setVisible(true);
    SetEditsEnabled(true);
    for (QLineEdit* e : m_numbers) {
        e->setMaxLength(kCompactLength);
        // Text from the extended form is dropped, and the first edit then gets the example number
        // as its hint and shows it.
        e->clear();
    }
    SetHint(etN1, kExampleNumber);
    ShowHint(etN1, true);
}

void TFormEnNumber::SetExtendedLayout() {
    // The flag must be visible before UpdateNumberEdits runs, because otherwise that call does
    // nothing and the edits would stay enabled from the compact layout.
    CheckBox1->setVisible(true);
    gbRules->setVisible(false);
    UpdateNumberEdits();
    for (QLineEdit* e : m_numbers) {
        e->clear();
        e->setMaxLength(kExtendedLength);
    }
    // The first edit's example hint from the compact layout is cleared and no longer shown.
    SetHint(etN1, QString());
    ShowHint(etN1, false);
}
