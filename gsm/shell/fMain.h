#pragma once

#include "gsm/forms/GsmForm.h"
#include "gsm/forms/OutApply.h"
#include "gsm/link/Modem.h"
#include "gsm/link/OutArray.h"
#include "gsm/link/PageValues.h"
#include "gsm/protocol/DevRetranslator.h"

#include <QFile>
#include <QMainWindow>
#include <QTimer>

#include <functional>
#include <map>
#include <memory>

class Clock;
class QAction;
class QFrame;
class QLabel;
class QPlainTextEdit;
class QSplitter;
class QStackedWidget;
class QToolButton;
class QTreeWidget;
class QTreeWidgetItem;

namespace gsm {

class TdlgConnect;
class TdlgSplash;

// Creates one page form of the main window's client area.
using PageFactory = std::function<TGsmForm*(TPage page, TGsmHost& host, QWidget* parent)>;
// The program's own pages.
PageFactory StandardPages();

struct TMainOptions {
    // The program's folder (current.ini, Windows.ini, log.txt); the usual one when empty.
    QString folder;
    Clock* clock = nullptr; // the system clock when none
    TModem::PortFactory makePort = MakeSystemSerialPort;
    std::function<QStringList()> listPorts; // the system's ports when empty
    // Starts the in-process demo device and gives its port; empty: no demo offered.
    std::function<QString(QString* error)> startDemo;
    bool selectDemo = false;
    // Ask for a connection when the window is first activated.
    bool connectOnStart = true;
    PageFactory makePage; // StandardPages() when empty
};

// VelkorGSM's main window: page tree, tool bar, status bar, debug memo, log
// file, and the one connection's link thread whose posts the timer applies.
class TForm1 : public QMainWindow, public TGsmHost {
public:
    static constexpr int kTimerMs = 50;
    static constexpr int kStatusPanels = 8;
    static constexpr int kIndicatorPanel = 6;
    static const QString kCaption;

    explicit TForm1(TMainOptions options);
    ~TForm1() override;

    // TGsmHost
    bool Connected() const override { return m_connected; }
    quint8 CurrentRequest() const override;
    void Request(quint8 code, int arg = 0) override;
    void SetValue(const QString& target, const QString& text) override;

    // Handlers, public so the tests drive what a click does.
    void mnuConnectClick();
    void tbtnDisconnectClick();
    void tbtnReadClick();
    void tbtnWriteClick();
    void tbtnReadAllClick();
    void tbtnWriteAllClick();
    void mnuMemoClick();
    void mnuLogClick();
    // "Загрузить" of the file the user chose.
    void mnuLoadClick(const QString& path);
    void N1Click();
    void N2Click();
    void Timer1Timer();
    // The user's choice of page: shown, and the device object's current page.
    void SelectPage(TPage page);
    // A request of the link thread's is running.
    bool Busy() const;

    virtual void LoadSettings(const QString& path);
    virtual void SaveSettings(const QString& path);
    void LoadWindowState();
    void SaveWindowState();
    // What closing the window does before it goes; once.
    void FormDestroy();

    TGsmForm* Page(TPage page) const;
    TdlgConnect& ConnectDialog() const { return *m_connect; }
    TdlgSplash& SplashDialog() const { return *m_splash; }
    TDevRetranslator& Device() { return m_dev; }
    // The output queue the link thread posts into.
    TOutArray& OutQueue() { return m_out; }
    TModem* Link() const { return m_modem.get(); }
    bool Logging() const { return m_log.isOpen(); }
    QString StatusText(int panel) const;
    QColor IndicatorColour() const;
    QString FolderFile(const QString& name) const { return m_options.folder + name; }

protected:
    // Modal steps, replaced in tests.
    virtual int ExecConnectDialog();
    virtual int ExecSplash();
    virtual void ShowMessage(const QString& text);
    virtual QString OpenSettingsName();
    virtual QString SaveSettingsName();

    void changeEvent(QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    // The pages a settings operation covers, in their order.
    static constexpr TPage kSettingsPages[] = {TPage::Common, TPage::Channels, TPage::GPRS,
                                               TPage::Phones};
    static constexpr TPage kDefaultsPages[] = {TPage::Common, TPage::Channels, TPage::GPRS,
                                               TPage::Phones, TPage::Sh};

    void CreateActions();
    void CreateToolBar();
    void CreateStatusBar();
    void CreatePages();
    QToolButton* ToolButton(const char* name, const QString& hint, QAction* action);
    void SetConnectedUi(bool connected);
    void ApplyVersionGates();
    void EndLink();
    void RefreshIndicator();
    void PublishAll();
    QWidget* PageControl(TPage page, const char* name) const;
    void PrepareDeviceCommand();
    void ResetHistory();
    void ShowPageForm(TPage page);
    void ForEachDebugEdit(const std::function<void(QWidget*, const QString&)>& visit) const;

    void Memo(const QString& text, bool show);
    bool LogOn();
    void LogOff();
    bool LogWrite(const QString& line);

    TMainOptions m_options;
    std::unique_ptr<Clock> m_ownClock;
    Clock& m_clock;
    TOutArray m_out;
    TPageValues m_values;
    TDevRetranslator m_dev;
    TOutApplier m_applier;
    std::unique_ptr<TModem> m_modem;
    bool m_connected = false;
    bool m_ending = false;
    bool m_destroyed = false;
    bool m_activated = false;
    bool m_showingMessage = false;
    QStringList m_messages; // posted while a message box is open

    QTimer m_timer;
    QFile m_log;

    QTreeWidget* m_tree = nullptr;
    QStackedWidget* m_client = nullptr;
    QSplitter* m_split = nullptr;
    QSplitter* m_memoSplit = nullptr;
    QWidget* m_memoPanel = nullptr;
    QPlainTextEdit* m_memo = nullptr;
    QLabel* m_panels[kStatusPanels] = {};
    QFrame* m_indicator = nullptr;
    std::map<TPage, TGsmForm*> m_pages;
    TdlgConnect* m_connect = nullptr;
    TdlgSplash* m_splash = nullptr;

    QAction* m_mnuConnect = nullptr;
    QAction* m_mnuDisconnect = nullptr;
    QAction* m_mnuMemo = nullptr;
    QAction* m_mnuLog = nullptr;
    QToolButton* m_tbtnConnect = nullptr;
    QToolButton* m_tbtnDisconnect = nullptr;
    QToolButton* m_tbtnRead = nullptr;
    QToolButton* m_tbtnWrite = nullptr;
    QToolButton* m_tbtnReadAll = nullptr;
    QToolButton* m_tbtnWriteAll = nullptr;
};

} // namespace gsm
