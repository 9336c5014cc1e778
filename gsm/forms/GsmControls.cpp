/*
 * Builds named page controls and TClampSpin, the spin box used on the common page. Each New
 * builder sets the object name and, where one is given, a default through SetDefault and a key
 * filter through FilterKeys. TClampSpin limits typing to its digit count and to decimal digits
 * only. It caps a number over the maximum at once, and it clamps a number below the minimum when
 * the mouse moves over or enters the box or its inner edit. Its limits come from TypingMin and
 * TypingMax, so a range that ShowUncut widened to show a stored value does not loosen what can be
 * typed.
 */
#include "gsm/forms/GsmControls.h"

#include "gsm/forms/GsmForm.h"

#include <QCheckBox>
#include <QEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace gsm {

TClampSpin::TClampSpin(int digits, QWidget* parent) : QSpinBox(parent), m_digits(digits) {
    // The same digit count is enforced again in validate, which also covers pasted text.
    lineEdit()->setMaxLength(digits);
    // The mouse over the box mostly lands on its inner edit.
    lineEdit()->installEventFilter(this);
    // Mouse moves arrive without a pressed button only when tracking is on, so tracking is set on
    // both the box and its edit.
    setMouseTracking(true);
    lineEdit()->setMouseTracking(true);
}

void TClampSpin::Clamp() {
    bool ok = false;
    // Text that is no number, such as an empty box, leaves the box as it is.
    const int n = lineEdit()->text().trimmed().toInt(&ok);
    if (!ok)
        return;
    // For example, with a typing range of 1 to 60 and "0" typed, the value becomes 1.
    const int v = std::clamp(n, TypingMin(this), TypingMax(this));
    // Rewriting an unchanged text would move the cursor under the mouse.
    if (v == value() && lineEdit()->text() == textFromValue(v))
        return;
    setValue(v);
    // The text is written as well because the shown text can differ from value(), for example
    // while a number below the minimum is still being typed.
    lineEdit()->setText(textFromValue(v));
}

void TClampSpin::fixup(QString& input) const {
    bool ok = false;
    const int n = input.trimmed().toInt(&ok);
    // Only numbers below the minimum are changed. Validate has already capped numbers over the
    // maximum.
    if (ok && n < TypingMin(this))
        input = textFromValue(TypingMin(this));
}

QValidator::State TClampSpin::validate(QString& input, int& pos) const {
    // An empty box is Intermediate, so the user can clear it before typing a new number.
    if (input.isEmpty())
        return QValidator::Intermediate;
    // Too many characters, or any character that is not a digit, refuses the keystroke, so a minus
    // sign can never be typed.
    if (input.size() > m_digits)
        return QValidator::Invalid;
    for (const QChar c : input)
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return QValidator::Invalid;
    const int n = input.toInt();
    // A number over the maximum is replaced by the maximum, with the cursor placed at its end. For
    // example, maximum 255 with "300" typed becomes "255".
    if (n > TypingMax(this)) {
        input = QString::number(TypingMax(this));
        pos = static_cast<int>(input.size());
        return QValidator::Acceptable;
    }
    // A number below the minimum stays Intermediate because the user may still be typing. For
    // example, "5" toward a minimum of 10 may still become "50".
    return n < TypingMin(this) ? QValidator::Intermediate : QValidator::Acceptable;
}

bool TClampSpin::event(QEvent* e) {
    if (e->type() == QEvent::MouseMove || e->type() == QEvent::Enter)
        Clamp();
    return QSpinBox::event(e);
}

bool TClampSpin::eventFilter(QObject* watched, QEvent* e) {
    // Only the inner edit's move and enter events trigger Clamp, and every event still reaches the
    // base class's filter.
    if (watched == lineEdit() && (e->type() == QEvent::MouseMove || e->type() == QEvent::Enter))
        Clamp();
    return QSpinBox::eventFilter(watched, e);
}

QLabel* NewLabel(const QString& name, const QString& text, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    label->setObjectName(name);
    return label;
}

QLineEdit* NewEdit(const QString& name, int maxLength, const QString& hint, const QString& keys,
                   QWidget* parent) {
    auto* edit = new QLineEdit(parent);
    edit->setObjectName(name);
    // A maxLength of 0 keeps Qt's own default limit.
    if (maxLength > 0)
        edit->setMaxLength(maxLength);
    if (!keys.isEmpty())
        FilterKeys(edit, keys);
    // A null hint means no default. An empty but non-null hint still sets an empty default.
    if (!hint.isNull())
        SetDefault(edit, hint);
    return edit;
}

QCheckBox* NewCheck(const QString& name, const QString& text, const QString& hint,
                    QWidget* parent) {
    auto* box = new QCheckBox(text, parent);
    box->setObjectName(name);
    // Unlike NewEdit, this skips an empty hint as well as a null one.
    if (!hint.isEmpty())
        SetDefault(box, hint);
    return box;
}

QPushButton* NewButton(const QString& name, const QString& text, QWidget* parent) {
    auto* button = new QPushButton(text, parent);
    button->setObjectName(name);
    return button;
}

TClampSpin* NewClampSpin(const QString& name, int min, int max, int step, const QString& hint,
                         int digits, QWidget* parent) {
    auto* spin = new TClampSpin(digits, parent);
    spin->setObjectName(name);
    spin->setRange(min, max);
    spin->setSingleStep(step);
    // The default is set after the range because ShowUncut widens the range around a hint that
    // falls outside it.
    SetDefault(spin, hint);
    return spin;
}

QWidget* NewLamp(const QString& name, QWidget* parent) {
    auto* lamp = new QWidget(parent);
    lamp->setObjectName(name);
    lamp->setProperty("shape", true);
    lamp->setFixedSize(16, 16);
    SetLamp(lamp, kLampUnread);
    return lamp;
}

void SetLamp(QWidget* lamp, const QColor& colour) {
    QPalette p = lamp->palette();
    p.setColor(QPalette::Window, colour);
    lamp->setPalette(p);
    // A plain QWidget paints its Window colour only when auto-fill is on. Without it, the lamp
    // would show no colour.
    lamp->setAutoFillBackground(true);
}

QGroupBox* NewGroup(const QString& title, const QString& name, QWidget* parent) {
    auto* group = new QGroupBox(title, parent);
    group->setObjectName(name);
    return group;
}

void AddRow(QGridLayout* grid, QWidget* caption, QWidget* control) {
    // rowCount() is past the last used row, so each call takes a new row. A null caption leaves
    // column 0 empty.
    const int row = grid->rowCount();
    if (caption)
        grid->addWidget(caption, row, 0);
    grid->addWidget(control, row, 1);
}

QString HexOfDecimal(const QString& decimal) {
    bool ok = false;
    const qlonglong n = decimal.trimmed().toLongLong(&ok);
    // Text that is negative or no number gives an empty result. For example, "255" gives "00FF".
    // The padding never cuts, so 70000 gives "11170".
    if (!ok || n < 0)
        return {};
    return QString::number(n, 16).toUpper().rightJustified(4, QLatin1Char('0'));
}

} // namespace gsm
