/*
 * Implements the base of the settings pages. Pages create their controls through Add or the
 * builders, which name them and record them in m_controls. Every generic routine then walks that
 * vector and acts by the kind KindOf returns. ClearPage empties values and highlights, while
 * ClearMarks removes only the highlights set by MarkLabel, MarkBold and MarkBang. SetDefaults
 * reads each control's hint property as its default, and LoadControls and SaveControls map
 * controls to settings-file keys named after their object names.
 */
#include "q9/forms/fIncl.h"

#include "common/IniFile.h"
#include "q9/forms/Controls.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QSpinBox>

namespace {

// Name of the dynamic property in which SetHint keeps a control's hint, so the hint survives
// whether or not a tool tip shows it.
constexpr char kHintProperty[] = "hint";
const QString kBang = QStringLiteral("!");

// The kinds the generic routines know, tested in this order.
enum class Kind { None, Edit, Spin, Check, Radio, Combo, Mask, ExtCombo, RadioGroup, Bar, Label };

// Mask edits and extended combo boxes are later cast to QLineEdit and QComboBox, so they would
// also pass the plain tests; those tests exclude them so each control maps to one kind.
Kind KindOf(QWidget* w) {
    if (qobject_cast<QLineEdit*>(w) && !qobject_cast<TMaskEdit*>(w))
        return Kind::Edit;
    if (qobject_cast<QSpinBox*>(w))
        return Kind::Spin;
    if (qobject_cast<QCheckBox*>(w))
        return Kind::Check;
    if (qobject_cast<QRadioButton*>(w))
        return Kind::Radio;
    if (qobject_cast<QComboBox*>(w) && !qobject_cast<TExtComboBox*>(w))
        return Kind::Combo;
    if (qobject_cast<TMaskEdit*>(w))
        return Kind::Mask;
    if (qobject_cast<TExtComboBox*>(w))
        return Kind::ExtCombo;
    if (qobject_cast<TRadioGroup*>(w))
        return Kind::RadioGroup;
    if (qobject_cast<TSegmentedBar*>(w))
        return Kind::Bar;
    if (qobject_cast<QLabel*>(w))
        return Kind::Label;
    return Kind::None;
}

void PlainStyle(QWidget* w) {
    // A default QFont undoes the bold set by MarkBold together with any other font change on the
    // control.
    w->setFont(QFont());
}

void PlainLabel(QLabel* label) {
    PlainStyle(label);
    // Resetting the palette removes the text colour MarkLabel set.
    label->setPalette(QPalette());
}

void ClearBang(QAbstractButton* b) {
    PlainStyle(b);
    // Only the bang mark is removed, so a button with a real caption keeps it.
    if (b->text() == kBang)
        b->setText(QString());
}

// Parses base 10 after trimming; on failure *value is left untouched, which the callers rely on to
// keep a control's current value.
bool ParseInt(const QString& text, int* value) {
    bool ok = false;
    const int v = text.trimmed().toInt(&ok, 10);
    if (ok)
        *value = v;
    return ok;
}

} // namespace

TformIncl::TformIncl(const QString& componentName, const QString& caption, QWidget* parent)
    : QWidget(parent) {
    setObjectName(componentName);
    setWindowTitle(caption);
}

void TformIncl::SetHint(QWidget* control, const QString& hint) {
    control->setProperty(kHintProperty, hint);
    // The tool tip is refreshed only when one is already showing, so a control silenced by
    // ShowHint(false) stays silent.
    if (!control->toolTip().isEmpty())
        control->setToolTip(hint);
}

QString TformIncl::Hint(const QWidget* control) {
    return control->property(kHintProperty).toString();
}

void TformIncl::ShowHint(QWidget* control, bool show) {
    control->setToolTip(show ? Hint(control) : QString());
}

void TformIncl::MarkLabel(QLabel* label, const QColor& color) {
    QPalette p = label->palette();
    p.setColor(QPalette::WindowText, color);
    label->setPalette(p);
}

void TformIncl::MarkBold(QWidget* control) {
    QFont f = control->font();
    f.setBold(true);
    control->setFont(f);
}

void TformIncl::MarkBang(QAbstractButton* button) {
    button->setText(kBang);
}

bool TformIncl::ParseBool(const QString& text, bool* ok) {
    const QString t = text.trimmed();
    *ok = true;
    // Trace: "TRUE" gives true; " 2 " gives true; "0" gives false; "yes" sets *ok false and
    // returns false, since v stays 0.
    if (t.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0)
        return true;
    if (t.compare(QLatin1String("false"), Qt::CaseInsensitive) == 0)
        return false;
    int v = 0;
    *ok = ParseInt(t, &v);
    return v != 0;
}

// Edits and mask edits lose their text and check boxes are unchecked, while spin boxes, radio
// buttons and combo boxes keep their values and only lose their highlights.
void TformIncl::ClearPage() {
    for (QWidget* w : m_controls) {
        switch (KindOf(w)) {
        case Kind::Label:
            PlainLabel(static_cast<QLabel*>(w));
            break;
        case Kind::Edit:
        case Kind::Mask:
            static_cast<QLineEdit*>(w)->clear();
            PlainStyle(w);
            break;
        case Kind::Spin:
            PlainStyle(w);
            break;
        case Kind::Check:
            static_cast<QCheckBox*>(w)->setChecked(false);
            ClearBang(static_cast<QCheckBox*>(w));
            break;
        case Kind::Radio:
            ClearBang(static_cast<QRadioButton*>(w));
            break;
        default:
            break;
        }
    }
}

// Only highlights go; no control's value changes here.
void TformIncl::ClearMarks() {
    for (QWidget* w : m_controls) {
        switch (KindOf(w)) {
        case Kind::Label:
            PlainLabel(static_cast<QLabel*>(w));
            break;
        case Kind::Edit:
        case Kind::Spin:
            PlainStyle(w);
            break;
        case Kind::Check:
        case Kind::Radio:
            ClearBang(static_cast<QAbstractButton*>(w));
            break;
        default:
            break;
        }
    }
}

void TformIncl::LoadFromIni(const IniFile& ini) {
    // The section is the page's object name, i.e. the component name given to the constructor.
    LoadControls(m_controls, ini, objectName());
}

void TformIncl::SaveToIni(IniFile& ini) const {
    SaveControls(m_controls, ini, objectName());
}

void TformIncl::LoadControls(const std::vector<QWidget*>& controls, const IniFile& ini,
                             const QString& section) {
    for (QWidget* w : controls) {
        const QString key = w->objectName();
        switch (KindOf(w)) {
        case Kind::Edit:
            // A missing key keeps the edit's current text, but a stored empty value clears it.
            if (ini.ValueExists(section, key))
                ShowUncut(static_cast<QLineEdit*>(w), ini.ReadString(section, key));
            break;
        case Kind::Spin: {
            int v = 0;
            const QString stored = ini.ReadString(section, key);
            // An empty or non-numeric stored value keeps the spin box's current value.
            if (!stored.isEmpty() && ParseInt(stored, &v))
                static_cast<QSpinBox*>(w)->setValue(v);
            break;
        }
        case Kind::Check:
            static_cast<QCheckBox*>(w)->setChecked(ini.ReadBool(section, key, false));
            break;
        case Kind::Mask:
            if (ini.ValueExists(section, key))
                ShowUncut(static_cast<QLineEdit*>(w), ini.ReadString(section, key));
            break;
        case Kind::Radio: {
            auto* r = static_cast<QRadioButton*>(w);
            // The button's current state is the fallback, so a missing key changes nothing.
            r->setChecked(ini.ReadBool(section, key, r->isChecked()));
            break;
        }
        case Kind::Combo:
        case Kind::ExtCombo:
            // A missing key selects the first item.
            static_cast<QComboBox*>(w)->setCurrentIndex(ini.ReadInteger(section, key, 0));
            break;
        case Kind::RadioGroup: {
            auto* g = static_cast<TRadioGroup*>(w);
            // A radio group uses two keys: its enabled state under its own name and its selected
            // item under the name plus "IX".
            g->setEnabled(ini.ReadBool(section, key, false));
            g->SetItemIndex(ini.ReadInteger(section, key + QStringLiteral("IX"), 0));
            break;
        }
        default:
            break;
        }
    }
}

void TformIncl::SaveControls(const std::vector<QWidget*>& controls, IniFile& ini,
                             const QString& section) {
    for (QWidget* w : controls) {
        const QString key = w->objectName();
        switch (KindOf(w)) {
        case Kind::Edit:
            // Each kind writes the same key its Load case reads; labels and segmented bars write
            // nothing.
            ini.WriteString(section, key, static_cast<QLineEdit*>(w)->text());
            break;
        case Kind::Spin:
            ini.WriteString(section, key, QString::number(static_cast<QSpinBox*>(w)->value()));
            break;
        case Kind::Check:
        case Kind::Radio:
            ini.WriteBool(section, key, static_cast<QAbstractButton*>(w)->isChecked());
            break;
        case Kind::Mask:
            // The mask edit stores its displayed text, including whatever the mask shows, and Load
            // puts it back through ShowUncut.
            ini.WriteString(section, key, static_cast<QLineEdit*>(w)->displayText());
            break;
        case Kind::Combo:
        case Kind::ExtCombo:
            ini.WriteInteger(section, key, static_cast<QComboBox*>(w)->currentIndex());
            break;
        case Kind::RadioGroup: {
            auto* g = static_cast<TRadioGroup*>(w);
            ini.WriteBool(section, key, g->isEnabled());
            ini.WriteInteger(section, key + QStringLiteral("IX"), g->ItemIndex());
            break;
        }
        default:
            break;
        }
    }
}

// Edits take the hint verbatim, so an empty hint clears them. Spin boxes, combo boxes and
// segmented bars change only when the hint parses as an integer, and buttons only when ParseBool
// accepts it. Radio groups and labels are left alone.
void TformIncl::SetDefaults() {
    for (QWidget* w : m_controls) {
        const QString hint = Hint(w);
        bool ok = false;
        int number = 0;
        switch (KindOf(w)) {
        case Kind::Edit:
        case Kind::Mask:
            static_cast<QLineEdit*>(w)->setText(hint);
            break;
        case Kind::Spin:
            if (ParseInt(hint, &number))
                static_cast<QSpinBox*>(w)->setValue(number);
            break;
        case Kind::Check:
        case Kind::Radio: {
            const bool on = ParseBool(hint, &ok);
            if (ok)
                static_cast<QAbstractButton*>(w)->setChecked(on);
            break;
        }
        case Kind::Combo:
        case Kind::ExtCombo:
            if (ParseInt(hint, &number))
                static_cast<QComboBox*>(w)->setCurrentIndex(number);
            break;
        case Kind::Bar:
            if (ParseInt(hint, &number))
                static_cast<TSegmentedBar*>(w)->SetLit(number);
            break;
        default:
            break;
        }
    }
}

QGroupBox* TformIncl::Group(const QString& componentName, const QString& title) {
    // The group is parented to the page but kept out of m_controls, so no generic routine visits
    // it.
    auto* g = new QGroupBox(title, this);
    g->setObjectName(componentName);
    return g;
}

QLabel* TformIncl::Label(QWidget* owner, const QString& componentName, const QString& text) {
    return Add(new QLabel(text, owner), componentName);
}

QComboBox* TformIncl::List(QWidget* owner, const QString& componentName, const QStringList& items,
                           const QString& hint) {
    auto* c = Add(new QComboBox(owner), componentName);
    c->addItems(items);
    SetHint(c, hint);
    return c;
}

// The bound is inclusive when a step lands on it: Numbers(0, 55, 5) gives twelve items from "0" to
// "55", and from greater than to gives an empty list.
QStringList TformIncl::Numbers(int from, int to, int step) {
    QStringList items;
    for (int i = from; i <= to; i += step)
        items << QString::number(i);
    return items;
}

QLineEdit* TformIncl::Edit(QWidget* owner, const QString& componentName, int maxLength,
                           const QString& hint) {
    auto* e = Add(new QLineEdit(owner), componentName);
    // Input is capped at maxLength characters.
    e->setMaxLength(maxLength);
    SetHint(e, hint);
    return e;
}

QCheckBox* TformIncl::Check(QWidget* owner, const QString& componentName, const QString& caption,
                            const QString& hint) {
    auto* c = Add(new QCheckBox(caption, owner), componentName);
    SetHint(c, hint);
    return c;
}
