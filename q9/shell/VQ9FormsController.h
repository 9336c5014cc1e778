#pragma once

#include "q9/shell/FormsController.h"
#include "q9/shell/fConnect.h"
#include "q9/update/fUpdateInsertion.h"

#include <memory>
#include <optional>
#include <vector>

struct SettingsDifference;

class TComPortWorker;
class TFormMain;
class TModemWorker;
class TMsgFile;
class TformIncl;

// The page controller of VelkorQ9: which pages exist, the device connection
// and its release, the keep-alive of a modem connection, the firmware-
// dependent set-up of the pages and the device-wide commands.
class TVQ9FormsController : public TFormAppMainController {
public:
    // Page indexes, in tree and read-all order.
    enum PageIndex { Common, ATests, Gprs, Ways, Loops, EnNumber, History, PageCount };

    TVQ9FormsController(TFormMain& window, TUserDialogs& dialogs, const QString& programFolder,
                        TFormConnect::Environment environment = {});
    ~TVQ9FormsController() override;

    void CreatePages() override;
    void SetConnected(bool connected) override;
    bool DoConnect() override;
    void ReleaseDevice() override;
    void BeforeDisconnect() override;
    void ReportLinkFailure(const QString& message) override;

    struct ConnectionRequest {
        QString port;
        bool modem = false;
        QString phone; // dialled when a modem is used and it is not empty
        QString masterKey;
        bool adcBoard = false;
        bool dialWindow = true; // false: dial without showing the dial window
    };
    // The connection flow after the dialog: open, dial, identify.
    bool ConnectTo(const ConnectionRequest& request);
    // Opens the named port on the link (the demo device is started first when
    // it is the one named); reports
    // a failure in an error box and frees the link.
    bool OpenLink(std::unique_ptr<TComPortWorker>& link, const QString& portName);
    // Runs the dial window on the modem link; true once the call is up.
    bool Dial(TModemWorker& link, const QString& number);
    // Takes an opened link, identifies the device on it and, on success, keeps
    // both. On failure the link is closed and freed.
    bool AttachDevice(std::unique_ptr<TComPortWorker> link, const QString& masterKey,
                      bool adcBoard);
    // A new link of the chosen kind, not yet open.
    std::unique_ptr<TComPortWorker> MakeLink(bool modem);
    void LoadConnectSettings(TFormConnect& dialog);
    // A port the connection dialog offers first, whatever it chose last time.
    void SetPreferredPort(const QString& port) { m_preferredPort = port; }
    void SaveConnectSettings(const TFormConnect& dialog);
    // One tick of the main window's poll timer.
    void PollConnection();

    // Firmware update from a HEX file chosen in its dialog, on this thread.
    void UpdateFromFile();
    // The rows through the boot loader with the main window's bar; the log
    // says why it failed. A link failure disconnects.
    LoaderResult UpdateFromRows(const std::vector<firmware::HexRow>& rows,
                                TFileUpdateProgress& progress);
    Clock& GetClock() { return *m_environment.clock; }

    // Device-wide commands: a link failure disconnects, anything else is swallowed.
    void Reboot();
    void DeleteHistory();
    void SyncTime();
    void TestOutputsOn();
    void TestOutputsOff();

    // The history page's device commands, one at a time like every other.
    // Paging: older or newer page; a lost link disconnects.
    void HistoryPage(bool older);
    // After the page's questions: erase with the waiting window, and give a
    // device with the slower flash its minute to finish.
    // False when the device did not confirm the erase.
    bool EraseHistoryWithWaiting();
    void DumpHistory();
    void StopHistory();

    // Comparison with a settings file. The device is read into scratch pages
    // set up for its firmware, so the user's pages stay as they are; nullopt
    // when the file or the read failed (the user has been told why).
    std::optional<std::vector<SettingsDifference>> CompareWithFile(const QString& fileName);
    // The menu command: the file, the comparison, its dialog, then the normal
    // write of the pages the user chose, loaded from the file.
    void CompareWithFileCommand();

    TformIncl* Page(PageIndex index) const;
    TComPortWorker* Link() const { return m_link.get(); }
    bool ModemConnection() const { return m_modemConnection; }
    const QString& ProgramFolder() const { return m_programFolder; }
    QString SettingsFile() const { return m_programFolder + QStringLiteral("current.ini"); }

private:
    void RunDeviceCommand(const std::function<void(TDeviceController&)>& command);
    // Drops a connection that failed without the courtesies of Disconnect.
    void DropConnection();
    void CloseLink();
    void SetUpTree(const Firmware& firmware);
    // Groups and layouts of the system events, loops and engineering numbers
    // pages for the connected firmware.
    void SetUpEventPages(const Firmware& firmware, const std::vector<TformIncl*>& pages);
    void CreateGprsAndWaysPages(QWidget* host);
    // Set-up of the two pages while a device controller exists.
    void SetUpGprsAndWays(const Firmware& firmware, bool connected);
    void CreateHistoryPage(QWidget* host);
    void SetUpHistory(bool connected);

    TFormMain& m_main;
    QString m_programFolder;
    TFormConnect::Environment m_environment;
    QString m_preferredPort;
    std::unique_ptr<TMsgFile> m_msgFile;
    std::unique_ptr<TComPortWorker> m_link;
    bool m_modemConnection = false;
};
