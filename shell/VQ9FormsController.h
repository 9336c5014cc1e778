#pragma once

#include "shell/FormsController.h"

#include <memory>

class TComPortWorker;
class TFormMain;
class TMsgFile;
class TformIncl;

// The page controller of VelkorQ9: which pages exist, the device connection
// and its release, the keep-alive of a modem connection, the firmware-
// dependent set-up of the pages and the device-wide commands.
class TVQ9FormsController : public TFormAppMainController {
public:
    // Page indexes, in tree and read-all order.
    enum PageIndex { Common, ATests, Gprs, Ways, Loops, EnNumber, History, PageCount };

    TVQ9FormsController(TFormMain& window, TUserDialogs& dialogs, const QString& programFolder);
    ~TVQ9FormsController() override;

    void CreatePages() override;
    void SetConnected(bool connected) override;
    bool DoConnect() override;
    void ReleaseDevice() override;
    void BeforeDisconnect() override;

    // Takes an opened link, identifies the device on it and, on success, keeps
    // both. On failure the link is closed and freed.
    bool AttachDevice(std::unique_ptr<TComPortWorker> link, const QString& masterKey,
                      bool adcBoard);
    // One tick of the main window's poll timer.
    void PollConnection();

    // Device-wide commands: a link failure disconnects, anything else is swallowed.
    void Reboot();
    void DeleteHistory();
    void SyncTime();
    void TestOutputsOn();
    void TestOutputsOff();

    TformIncl* Page(PageIndex index) const;
    TComPortWorker* Link() const { return m_link.get(); }
    bool ModemConnection() const { return m_modemConnection; }
    const QString& ProgramFolder() const { return m_programFolder; }

private:
    void RunDeviceCommand(const std::function<void(TDeviceController&)>& command);
    // Drops a connection that failed without the courtesies of Disconnect.
    void DropConnection();
    void CloseLink();
    void SetUpTree(const Firmware& firmware);

    TFormMain& m_main;
    QString m_programFolder;
    std::unique_ptr<TMsgFile> m_msgFile;
    std::unique_ptr<TComPortWorker> m_link;
    bool m_modemConnection = false;
};
