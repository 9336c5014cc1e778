#pragma once

#include <QMessageBox>
#include <QString>
#include <QWidget>

class IniFile;
class QLineEdit;
class QScrollArea;
class QSpinBox;
class TPageValues;

// What VelkorGSM's windows share: the page form, the host a page asks for
// device requests and user answers, and the walks over a page's controls
// (marking, defaults, the settings-file section, the values the link reads).
namespace gsm {

// Property of a control holding its default text ("По умолчанию").
inline constexpr char kHintProperty[] = "hint";

// The main window as a page sees it.
class TGsmHost {
public:
    virtual ~TGsmHost() = default;
    virtual bool Connected() const = 0;
    // The request the link thread is carrying out; 0 when idle.
    virtual quint8 CurrentRequest() const = 0;
    // Publishes the pages' values for the link thread, then queues the request.
    virtual void Request(quint8 code, int arg = 0) = 0;
    // A value for the link thread that no control shows ("formCommon/SyncText").
    virtual void SetValue(const QString& target, const QString& text) = 0;

    // The user's answers, replaceable in tests.
    virtual QMessageBox::StandardButton Ask(QMessageBox::Icon icon, const QString& text,
                                            QMessageBox::StandardButtons buttons);
    // Empty when the user cancels.
    virtual QString SaveFileName(const QString& filter, const QString& suffix);
    virtual void ShowError(const QString& text);
};

// A borderless page of the main window's client area, on a scroll box.
class TGsmForm : public QWidget {
public:
    TGsmForm(const QString& name, const QString& caption, TGsmHost& host,
             QWidget* parent = nullptr);

    // The read handler's clearing before a page is read.
    virtual void ClearPage() {}
    QString Caption() const { return m_caption; }

protected:
    // The widget the page's controls go into.
    QWidget* Body() const { return m_body; }
    TGsmHost& Host() const { return m_host; }

private:
    QString m_caption;
    TGsmHost& m_host;
    QScrollArea* m_scroll;
    QWidget* m_body;
};

// Sets a control's default and shows it.
void SetDefault(QWidget* control, const QString& hint);
// Keys other than these characters (one regular-expression class body,
// e.g. "0-9A-F") are dropped while typing; set texts are not checked.
void FilterKeys(QLineEdit* edit, const QString& allowed);

// An edit, spin edit, check box, radio button or combo box: a control with a value.
bool HoldsValue(const QWidget* control);
// The value a control holds as the output queue and the settings carry it:
// edits their text, spin edits their number, check and radio boxes
// "true"/"false", combo boxes the item index. Empty for other classes.
QString ValueText(const QWidget* control);
// False when the text does not suit the control (a spin edit given a word).
// A typing limit (maximum length, spin range) never cuts a value set here:
// what the device or a file holds is shown whole and so written back whole.
bool SetValueText(QWidget* control, const QString& text);
// A spin edit's range and an edit's maximum length as the user types them,
// before any value set from outside widened them.
inline constexpr char kTypingLength[] = "typingLength";
inline constexpr char kTypingMin[] = "typingMin";
inline constexpr char kTypingMax[] = "typingMax";
// A combo box's item index from outside that names no item.
inline constexpr char kUnlistedIndex[] = "unlistedIndex";
void ShowUncut(QLineEdit* edit, const QString& text);
void ShowUncut(QSpinBox* spin, int value);
int TypingMin(const QSpinBox* spin);
int TypingMax(const QSpinBox* spin);

void PrepareForRead(QWidget* page);
void PrepareForWrite(QWidget* page);
void RestoreDefaults(QWidget* page);

// The page's own section (its name), one key per named control.
void SaveFormSection(QWidget* page, IniFile& ini);
void LoadFormSection(QWidget* page, const IniFile& ini);

// Every named control's value as "form/control", for the link thread.
void PublishValues(QWidget* page, TPageValues& values);
// The values held for this page put back on its controls.
void ShowValues(const TPageValues& values, QWidget* page);

} // namespace gsm
