/*
 * Ties each page's named controls to their values as text. A control's default is kept in a hint
 * property, its settings are stored in an ini section named after the page, and its shared value
 * is a TPageValues entry keyed "page/control". ValueText and SetValueText convert values for line
 * edits, spin boxes, check boxes, radio boxes and combo boxes. Values read from the settings file
 * and from TPageValues go through SetValueText, so ShowUncut can widen an edit's length or a
 * spin's range to show a stored value while the typing limits, remembered in properties, stay in
 * force. TGsmForm is a frameless scroll area around its body widget.
 */
#include "gsm/forms/GsmForm.h"

#include "common/AppPaths.h"
#include "common/IniFile.h"
#include "gsm/link/PageValues.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QRegularExpressionValidator>
#include <QScrollArea>
#include <QSpinBox>
#include <QVBoxLayout>

namespace gsm {

namespace {

// Named controls of a page; Qt's own inner widgets ("qt_spinbox_lineedit",
// a combo box's editor) are not the page's.
QList<QWidget*> Controls(QWidget* page) {
    QList<QWidget*> controls;
    for (QWidget* w : page->findChildren<QWidget*>()) {
        const QString name = w->objectName();
        // findChildren searches every level below the page. A widget without a name is never
        // loaded, saved, published or reset here.
        if (!name.isEmpty() && !name.startsWith(QLatin1String("qt_")))
            controls << w;
    }
    return controls;
}

void Plain(QWidget* w) {
    QFont f = w->font();
    f.setBold(false);
    f.setItalic(false);
    f.setUnderline(false);
    f.setStrikeOut(false);
    w->setFont(f);
}

void Prepare(QWidget* page, bool forRead) {
    for (QWidget* w : Controls(page)) {
        if (auto* label = qobject_cast<QLabel*>(w)) {
            QPalette p = label->palette();
            // Each label takes back the application palette's text colour, replacing any colour
            // that was set on it.
            p.setColor(QPalette::WindowText, QApplication::palette().color(QPalette::WindowText));
            label->setPalette(p);
            Plain(label);
        } else if (auto* edit = qobject_cast<QLineEdit*>(w)) {
            if (forRead)
                edit->clear();
            Plain(edit);
        } else if (qobject_cast<QSpinBox*>(w)) {
            Plain(w);
        } else if (auto* box = qobject_cast<QCheckBox*>(w)) {
            Plain(box);
            if (forRead)
                box->setChecked(false);
            // A box captioned "!" loses that caption, while its checked state is kept.
            if (box->text() == QLatin1String("!"))
                box->setText(QString());
        } else if (auto* radio = qobject_cast<QRadioButton*>(w)) {
            Plain(radio);
            if (radio->text() == QLatin1String("!"))
                radio->setText(QString());
        }
    }
}

std::optional<bool> BoolOf(const QString& text) {
    // Case and surrounding blanks are ignored, and any integer counts, with non-zero as true. For
    // example, " 2 " is true and "0" is false. Any other text gives no value.
    const QString t = text.trimmed().toUpper();
    if (t == QLatin1String("TRUE"))
        return true;
    if (t == QLatin1String("FALSE"))
        return false;
    bool ok = false;
    const int n = t.toInt(&ok);
    if (ok)
        return n != 0;
    return std::nullopt;
}

bool IsButtonBox(const QWidget* w) {
    return qobject_cast<const QCheckBox*>(w) || qobject_cast<const QRadioButton*>(w);
}

QString Target(const QWidget* page, const QWidget* control) {
    // For example, page "Common" and control "Pause" give "Common/Pause".
    return page->objectName() + QLatin1Char('/') + control->objectName();
}

} // namespace

QMessageBox::StandardButton TGsmHost::Ask(QMessageBox::Icon icon, const QString& text,
                                          QMessageBox::StandardButtons buttons) {
    QMessageBox box(icon, QApplication::applicationDisplayName(), text, buttons);
    // exec returns the clicked standard button's value as an int, so it is cast back to the button
    // type.
    return static_cast<QMessageBox::StandardButton>(box.exec());
}

QString TGsmHost::SaveFileName(const QString& filter, const QString& suffix) {
    // With a null parent the dialog opens as a top-level window, starting in the program folder.
    QFileDialog dialog(nullptr, QString(), apppaths::ProgramFolder(), filter);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setDefaultSuffix(suffix);
    // Cancelling, or accepting with no file selected, gives an empty name.
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return {};
    return dialog.selectedFiles().first();
}

void TGsmHost::ShowError(const QString& text) {
    QMessageBox::critical(nullptr, QApplication::applicationDisplayName(), text);
}

TGsmForm::TGsmForm(const QString& name, const QString& caption, TGsmHost& host, QWidget* parent)
    : QWidget(parent), m_caption(caption), m_host(host), m_scroll(new QScrollArea(this)),
      m_body(new QWidget) {
    setObjectName(name);
    setWindowTitle(caption);
    setProperty("form", true);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    // Resizable, so the body follows the viewport's size, and scroll bars appear only when the
    // body needs more room than the viewport has.
    m_scroll->setWidgetResizable(true);
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setWidget(m_body);
    layout->addWidget(m_scroll);
}

void SetDefault(QWidget* control, const QString& hint) {
    // The hint is stored even when it cannot be shown, because RestoreDefaults reads it back from
    // this property.
    control->setProperty(kHintProperty, hint);
    if (IsButtonBox(control)) {
        // A check box or radio box takes only a hint that BoolOf can read.
        if (const std::optional<bool> b = BoolOf(hint))
            SetValueText(control, *b ? QStringLiteral("true") : QStringLiteral("false"));
    } else if (auto* combo = qobject_cast<QComboBox*>(control)) {
        // findText gives -1 when the hint names no item, which leaves the combo with nothing
        // selected.
        combo->setCurrentIndex(combo->findText(hint));
    } else {
        SetValueText(control, hint);
    }
}

void FilterKeys(QLineEdit* edit, const QString& allowed) {
    // allowed is the body of a character class. For example, "0-9A-F" accepts any run of hex
    // digits, including an empty one. The caller must escape any character that is special inside
    // brackets.
    edit->setValidator(new QRegularExpressionValidator(
        QRegularExpression(QLatin1Char('[') + allowed + QLatin1String("]*")), edit));
}

bool HoldsValue(const QWidget* control) {
    return qobject_cast<const QLineEdit*>(control) || qobject_cast<const QSpinBox*>(control) ||
           qobject_cast<const QComboBox*>(control) || IsButtonBox(control);
}

QString ValueText(const QWidget* control) {
    if (auto* edit = qobject_cast<const QLineEdit*>(control))
        return edit->text();
    if (auto* spin = qobject_cast<const QSpinBox*>(control))
        return QString::number(spin->value());
    // QCheckBox and QRadioButton are both QAbstractButton. A push button fails IsButtonBox and
    // falls through to an empty text.
    if (auto* box = qobject_cast<const QAbstractButton*>(control); box && IsButtonBox(control))
        return box->isChecked() ? QStringLiteral("true") : QStringLiteral("false");
    if (auto* combo = qobject_cast<const QComboBox*>(control)) {
        const QVariant unlisted = combo->property(kUnlistedIndex);
        // While nothing is selected, an index past the items that SetValueText kept is reported.
        // This lets such an index carry through to the settings file and the write.
        if (combo->currentIndex() < 0 && unlisted.isValid())
            return QString::number(unlisted.toInt());
        return QString::number(combo->currentIndex());
    }
    return {};
}

void ShowUncut(QLineEdit* edit, const QString& text) {
    // The typing limit is recorded only once, on first use. Later calls keep it even after a
    // longer text has widened maxLength.
    if (!edit->property(kTypingLength).isValid()) {
        edit->setProperty(kTypingLength, edit->maxLength());
        // Once the text fits again, the limit holds for typing again.
        QObject::connect(edit, &QLineEdit::textChanged, edit, [edit](const QString& now) {
            const int limit = edit->property(kTypingLength).toInt();
            // For example, with a limit of 4, showing "ABCDEFG" sets maxLength to 7. Once the text
            // is down to 4 characters or fewer, the limit of 4 applies again.
            if (now.size() <= limit && edit->maxLength() != limit)
                edit->setMaxLength(limit);
        });
    }
    const int limit = edit->property(kTypingLength).toInt();
    // Never set below the typing limit, so showing a short text does not shrink what can be typed.
    edit->setMaxLength(std::max<int>(limit, int(text.size())));
    edit->setText(text);
}

void ShowUncut(QSpinBox* spin, int value) {
    if (!spin->property(kTypingMin).isValid()) {
        // The original minimum and maximum are recorded once, before any widening.
        spin->setProperty(kTypingMin, spin->minimum());
        spin->setProperty(kTypingMax, spin->maximum());
    }
    const int low = spin->property(kTypingMin).toInt(), high = spin->property(kTypingMax).toInt();
    // Each call starts again from the typing range. For example, with a typing range of 1 to 60,
    // value 90 gives 1 to 90, and a later value of 30 brings the range back to 1 to 60.
    spin->setRange(std::min(low, value), std::max(high, value));
    // The inner edit's length limit would cut the number's text as well.
    QLineEdit* edit = spin->findChild<QLineEdit*>();
    // The edit's limit is only ever lengthened here, never shortened.
    if (edit && edit->maxLength() < int(QString::number(value).size()))
        edit->setMaxLength(int(QString::number(value).size()));
    spin->setValue(value);
}

// Falls back to the spin's own minimum when ShowUncut has never been called on it. TypingMax does
// the same for the maximum.
int TypingMin(const QSpinBox* spin) {
    const QVariant v = spin->property(kTypingMin);
    return v.isValid() ? v.toInt() : spin->minimum();
}

int TypingMax(const QSpinBox* spin) {
    const QVariant v = spin->property(kTypingMax);
    return v.isValid() ? v.toInt() : spin->maximum();
}

bool SetValueText(QWidget* control, const QString& text) {
    if (auto* edit = qobject_cast<QLineEdit*>(control)) {
        ShowUncut(edit, text);
        return true;
    }
    bool ok = false;
    // Parsed once for both spin boxes and combo boxes. A line edit takes the text without parsing.
    const int n = text.trimmed().toInt(&ok);
    if (auto* spin = qobject_cast<QSpinBox*>(control)) {
        if (ok)
            ShowUncut(spin, n);
        // Text that is no number leaves the spin unchanged and returns false.
        return ok;
    }
    if (auto* box = qobject_cast<QAbstractButton*>(control); box && IsButtonBox(control)) {
        // Only exactly "true" ticks the box, and "TRUE" or "1" untick it. SetDefault and
        // RestoreDefaults convert hints through BoolOf first.
        box->setChecked(text == QLatin1String("true"));
        return true;
    }
    if (auto* combo = qobject_cast<QComboBox*>(control)) {
        if (!ok)
            return false;
        // For example, with 3 items, 2 selects the third item, 5 selects nothing and keeps 5 in
        // the property, and -1 clears both.
        const bool listed = n >= 0 && n < combo->count();
        combo->setCurrentIndex(listed ? n : -1);
        // An index past the items is kept for the write, whose check refuses
        // what the wire cannot carry; picking an item replaces it.
        combo->setProperty(kUnlistedIndex, listed || n == -1 ? QVariant() : QVariant(n));
        return true;
    }
    // Labels and other widgets take no value and return false.
    return false;
}

void PrepareForRead(QWidget* page) {
    Prepare(page, true);
}

void PrepareForWrite(QWidget* page) {
    Prepare(page, false);
}

void RestoreDefaults(QWidget* page) {
    for (QWidget* w : Controls(page)) {
        // A control that was never given a default keeps its current value.
        const QVariant hint = w->property(kHintProperty);
        if (!hint.isValid())
            continue;
        const QString text = hint.toString();
        if (IsButtonBox(w)) {
            // A box without a boolean hint keeps its state.
            if (const std::optional<bool> b = BoolOf(text))
                SetValueText(w, *b ? QStringLiteral("true") : QStringLiteral("false"));
        } else if (auto* combo = qobject_cast<QComboBox*>(w)) {
            // A combo's hint is item text, looked up with findText, not an index as in
            // SetValueText.
            combo->setCurrentIndex(combo->findText(text));
        } else if (qobject_cast<QLineEdit*>(w) || qobject_cast<QSpinBox*>(w)) {
            // A spin whose hint is no number keeps its current value.
            SetValueText(w, text);
        }
    }
}

void SaveFormSection(QWidget* page, IniFile& ini) {
    const QString section = page->objectName();
    for (QWidget* w : Controls(page)) {
        const QString key = w->objectName();
        // Keys are control names. Edits and spins store their text, check and radio boxes a bool,
        // and combos the index from ValueText, which may be a kept unlisted index or -1 when
        // nothing is selected.
        if (qobject_cast<QLineEdit*>(w) || qobject_cast<QSpinBox*>(w))
            ini.WriteString(section, key, ValueText(w));
        else if (auto* box = qobject_cast<QAbstractButton*>(w); box && IsButtonBox(w))
            ini.WriteBool(section, key, box->isChecked());
        else if (qobject_cast<QComboBox*>(w))
            ini.WriteInteger(section, key, ValueText(w).toInt());
    }
}

void LoadFormSection(QWidget* page, const IniFile& ini) {
    const QString section = page->objectName();
    for (QWidget* w : Controls(page)) {
        const QString key = w->objectName();
        // For most control types, a missing key leaves the control as it is.
        const bool present = ini.ValueExists(section, key);
        if (qobject_cast<QLineEdit*>(w)) {
            if (present)
                SetValueText(w, ini.ReadString(section, key));
        } else if (qobject_cast<QSpinBox*>(w)) {
            // A spin takes any stored text, and an empty or missing value keeps its current
            // number.
            const QString text = ini.ReadString(section, key);
            if (!text.isEmpty())
                SetValueText(w, text);
        } else if (qobject_cast<QCheckBox*>(w)) {
            // A check box is set even when its key is missing, which unticks it. A radio box is
            // set only when its key exists.
            SetValueText(w, ini.ReadBool(section, key, false) ? QStringLiteral("true")
                                                              : QStringLiteral("false"));
        } else if (qobject_cast<QRadioButton*>(w)) {
            if (present)
                SetValueText(w, ini.ReadBool(section, key, false) ? QStringLiteral("true")
                                                                  : QStringLiteral("false"));
        } else if (qobject_cast<QComboBox*>(w)) {
            // Goes through SetValueText, so a stored -1 clears the selection and an index past the
            // items is kept as unlisted.
            if (present)
                SetValueText(w, QString::number(ini.ReadInteger(section, key, -1)));
        }
    }
}

void PublishValues(QWidget* page, TPageValues& values) {
    // Only controls that HoldsValue accepts are published, each under its Target key. Labels, push
    // buttons and group boxes are skipped.
    for (QWidget* w : Controls(page))
        if (HoldsValue(w))
            values.Set(Target(page, w), ValueText(w));
}

void ShowValues(const TPageValues& values, QWidget* page) {
    // A control with no entry keeps its value. A stored text that a spin or combo cannot parse is
    // ignored.
    for (QWidget* w : Controls(page))
        if (const std::optional<QString> v = values.Find(Target(page, w)))
            SetValueText(w, *v);
}

} // namespace gsm
