// The main window's files: the log file, the settings file with the
// connection and debug state, and the window state.
#include "gsm/shell/fMain.h"

#include "common/Cp1251.h"
#include "common/IniFile.h"
#include "gsm/forms/GsmControls.h"
#include "gsm/shell/GsmSettings.h"
#include "gsm/shell/fConnect.h"

#include <QApplication>
#include <QDir>
#include <QPlainTextEdit>
#include <QScreen>
#include <QSplitter>
#include <QStackedWidget>
#include <QToolBar>
#include <QTreeWidget>

namespace gsm {

namespace {

// Forms the 81-character row of '=' that LogOn and LogOff write before and after their stamped
// line, so each logging session is framed in log.txt.
const QString kSeparator = QString(81, QLatin1Char('='));
const QString kWindowsIni = QStringLiteral("Windows.ini");
const QString kDebugSection = QStringLiteral("fDebug");
// ForEachDebugEdit tries the names Edit1 to Edit30 on the debug page; a name with no control is
// skipped, so fewer edits are fine.
constexpr int kDebugEdits = 30;

} // namespace

// The memo gets the text only when show is set, but the log gets it whenever the log is open. A
// failed log write closes the file and unchecks the Log menu item, so Logging() and the menu stay
// in step.
void TForm1::Memo(const QString& text, bool show) {
    if (show)
        m_memo->appendPlainText(text);
    if (m_log.isOpen() && !LogWrite(text)) {
        m_log.close();
        m_mnuLog->setChecked(false);
    }
}

// Each line is CP1251-encoded with CRLF appended: "abc" becomes 5 bytes. It counts as written only
// if every byte went out and the flush succeeded, so each line is on disk before the next is
// written.
bool TForm1::LogWrite(const QString& line) {
    const QByteArray bytes = cp1251::encode(line) + "\r\n";
    return m_log.write(bytes) == bytes.size() && m_log.flush();
}

// Opens log.txt in the program's folder for appending, so earlier sessions stay. The header is a
// blank line, a separator, a stamped start line and a separator. If any of them fails, the file is
// closed and false is returned, so Logging() stays false.
bool TForm1::LogOn() {
    m_log.setFileName(FolderFile(QStringLiteral("log.txt")));
    if (!m_log.open(QIODevice::WriteOnly | QIODevice::Append))
        return false;
    if (!LogWrite(QString()) || !LogWrite(kSeparator) ||
        !LogWrite(m_out.Stamp() + QStringLiteral(" Начали процесс протоколирования")) ||
        !LogWrite(kSeparator)) {
        m_log.close();
        return false;
    }
    return true;
}

void TForm1::LogOff() {
    if (!m_log.isOpen())
        return;
    // The && chain stops at the first failed write, but the file is closed in every case.
    LogWrite(QString()) && LogWrite(kSeparator) &&
        LogWrite(m_out.Stamp() + QStringLiteral(" Окончили процесс протоколирования")) &&
        LogWrite(kSeparator);
    m_log.close();
}

void TForm1::ForEachDebugEdit(const std::function<void(QWidget*, const QString&)>& visit) const {
    for (int n = 1; n <= kDebugEdits; ++n) {
        const QString name = QStringLiteral("Edit%1").arg(n);
        if (QWidget* edit = PageControl(TPage::Debug, qPrintable(name)))
            visit(edit, name);
    }
}

// Order matters: the numbered phone list is filled before Phone picks the current one, and Memo
// and Log act through their actions so their handlers run.
void TForm1::LoadSettings(const QString& path) {
    IniFile ini(path);
    const QString connect = QStringLiteral("Connect");
    const QString port = ini.ReadString(connect, QStringLiteral("ComPort"));
    if (!port.isEmpty())
        m_connect->SetPort(port);
    // Every number the save wrote, which may be more than the dialog keeps itself.
    for (int n = 1;; ++n) {
        // Reading stops at the first empty or missing PhoneN. SaveSettings pads unused slots with
        // empty strings, and those end the list here.
        const QString phone = ini.ReadString(connect, QStringLiteral("Phone%1").arg(n));
        if (phone.isEmpty())
            break;
        m_connect->AddPhone(phone);
    }
    const QString phone = ini.ReadString(connect, QStringLiteral("Phone"));
    if (!phone.isEmpty())
        m_connect->SetPhone(phone);
    // RegGSM counts as true when the key is absent.
    m_connect->SetWaitForRegistration(ini.ReadBool(connect, QStringLiteral("RegGSM"), true));

    const QString debug = QStringLiteral("Debug");
    // These settings can only switch memo and log on. A false value leaves an item that is already
    // checked as it is.
    if (ini.ReadBool(debug, QStringLiteral("Memo"), false) && !m_mnuMemo->isChecked())
        m_mnuMemo->trigger();
    if (ini.ReadBool(debug, QStringLiteral("Log"), false) && !m_mnuLog->isChecked())
        m_mnuLog->trigger();

    // Page values are read into a fresh set and shown on the four settings pages. The Sh page has
    // its own section, and a missing debug edit key reads as a single space.
    TPageValues values;
    gsmsettings::Load(ini, values);
    for (TPage page : kSettingsPages)
        ShowValues(values, Page(page));
    LoadFormSection(Page(TPage::Sh), ini);
    ForEachDebugEdit([&ini](QWidget* edit, const QString& key) {
        SetValueText(edit, ini.ReadString(kDebugSection, key, QStringLiteral(" ")));
    });
}

void TForm1::SaveSettings(const QString& path) {
    IniFile ini(path);
    const QString connect = QStringLiteral("Connect");
    ini.WriteString(connect, QStringLiteral("ComPort"), m_connect->Port());
    const QStringList phones = m_connect->Phones();
    // Writes max(kPhones, phones.size()) slots. With 3 phones and a capacity of 5, Phone1..Phone3
    // hold numbers and Phone4..Phone5 are empty.
    for (int n = 1; n <= std::max<int>(TdlgConnect::kPhones, phones.size()); ++n)
        ini.WriteString(connect, QStringLiteral("Phone%1").arg(n),
                        n <= phones.size() ? phones[n - 1] : QString());
    ini.WriteString(connect, QStringLiteral("Phone"), m_connect->Phone());
    ini.WriteBool(connect, QStringLiteral("RegGSM"), m_connect->WaitForRegistration());
    ini.WriteBool(QStringLiteral("Debug"), QStringLiteral("Memo"), m_mnuMemo->isChecked());
    ini.WriteBool(QStringLiteral("Debug"), QStringLiteral("Log"), m_mnuLog->isChecked());

    TPageValues values;
    // Collects from five pages, Sh included, while LoadSettings shows values on only four; Sh is
    // also written through its own form section.
    for (TPage page : kDefaultsPages)
        PublishValues(Page(page), values);
    gsmsettings::Save(values, ini);
    SaveFormSection(Page(TPage::Sh), ini);
    ForEachDebugEdit([&ini](QWidget* edit, const QString& key) {
        ini.WriteString(kDebugSection, key, ValueText(edit));
    });
    // Also at exit: the user would find the pages' last values lost next time.
    QString error;
    // The file is written only here, after every key is set. A failure reaches the user with the
    // path in native form and the reason.
    if (!ini.Save(&error))
        ShowError(QStringLiteral("Не удалось сохранить настройки в файл ") +
                  QDir::toNativeSeparators(path) + QStringLiteral(": ") + error);
}

// Geometry keys apply only when present. Height and width are set first, so centring on the
// primary screen's free area (used when Left is absent) uses the stored size. A missing
// WindowState key means maximized.
void TForm1::LoadWindowState() {
    const IniFile ini(FolderFile(kWindowsIni));
    const QString s = objectName();
    const auto has = [&](const char* key) { return ini.ValueExists(s, QLatin1String(key)); };
    const auto number = [&](const QString& key, int fallback) {
        return ini.ReadInteger(s, key, fallback);
    };
    QRect r = geometry();
    if (has("xForm.Height"))
        r.setHeight(number(QStringLiteral("xForm.Height"), r.height()));
    if (has("xForm.Width"))
        r.setWidth(number(QStringLiteral("xForm.Width"), r.width()));
    if (has("xForm.Left"))
        r.moveLeft(number(QStringLiteral("xForm.Left"), r.left()));
    else if (const QScreen* screen = QApplication::primaryScreen())
        r.moveCenter(screen->availableGeometry().center());
    if (has("xForm.Top"))
        r.moveTop(number(QStringLiteral("xForm.Top"), r.top()));
    setGeometry(r);
    if (ini.ReadBool(s, QStringLiteral("xForm.WindowState"), true))
        setWindowState(windowState() | Qt::WindowMaximized);
    // A stored tree width of 250 in a window 1000 wide splits {250, 750}. The second part is at
    // least 1, and a missing or non-positive key leaves the splitter alone.
    const int tree = number(QStringLiteral("tv1.Width"), -1);
    if (tree > 0)
        m_split->setSizes({tree, qMax(1, r.width() - tree)});
    const int memo = number(QStringLiteral("Panel1.Height"), -1);
    if (memo > 0)
        m_memoSplit->setSizes({qMax(1, r.height() - memo), memo});
}

// Uses normalGeometry when it is valid, so a maximized window stores its restored rectangle and
// keeps maximization as a separate flag.
void TForm1::SaveWindowState() {
    IniFile ini(FolderFile(kWindowsIni));
    const QString s = objectName();
    const QRect r = normalGeometry().isValid() ? normalGeometry() : geometry();
    ini.WriteInteger(s, QStringLiteral("xForm.Left"), r.left());
    ini.WriteInteger(s, QStringLiteral("xForm.Top"), r.top());
    ini.WriteInteger(s, QStringLiteral("xForm.Height"), r.height());
    ini.WriteInteger(s, QStringLiteral("xForm.Width"), r.width());
    ini.WriteBool(s, QStringLiteral("xForm.WindowState"), isMaximized());
    // Writes width and height under each widget's object name. LoadWindowState reads back only
    // tv1.Width and Panel1.Height.
    for (QWidget* w : std::initializer_list<QWidget*>{m_tree, m_client, m_memoPanel}) {
        ini.WriteInteger(s, w->objectName() + QStringLiteral(".Width"), w->width());
        ini.WriteInteger(s, w->objectName() + QStringLiteral(".Height"), w->height());
    }
    if (auto* bar = findChild<QToolBar*>(QStringLiteral("ToolBar1")))
        ini.WriteInteger(s, QStringLiteral("ToolBar1.Width"), bar->width());
    // The save result is not checked here, unlike SaveSettings.
    ini.Save();
}

} // namespace gsm
