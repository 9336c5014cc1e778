#pragma once

#include "q9/protocol/ControllerHost.h"
#include "q9/shell/fAppMain.h"

#include "q9/shell/FormsController.h"

#include <QTimer>

#include <memory>
#include <optional>

class QProgressBar;
class TFormAbout;
class TMsgFile;
class TTerminalForm;
class TUserDialogs;
class TVQ9FormsController;
class TformUpdateIns;

// VelkorQ9's main window: the frame plus the poll timer, the reboot and
// firmware-update menu items, the update progress bar in the status bar and the
// battery mode. Every command goes to the page controller.
class TFormMain final : public TFormAppMain, public TControllerHost {
    Q_OBJECT
public:
    static constexpr int kPollIntervalMs = 8000;

    // updateKey: the word in current.ini's "Update" section that shows the
    // firmware-update-from-file menu.
    TFormMain(TUserDialogs& dialogs, const QString& programFolder, const QString& updateKey);
    ~TFormMain() override;

    // Takes the page controller and wires every command to it.
    void SetController(std::unique_ptr<TVQ9FormsController> controller);
    TVQ9FormsController* Controller() const { return m_controller.get(); }
    // A run without a window (batch mode): no progress or waiting window shows.
    void SetWindowless(bool on) { m_windowless = on; }
    bool Windowless() const { return m_windowless; }

    // TControllerHost
    void SetPollTimer(bool on) override;
    void SetStatusText(int panel, const QString& text) override { SetStatusPanelText(panel, text); }
    void SetBatteryMode(int mode) override;
    void SetBusyCursor(bool busy) override;
    void ShowWarning(const QString& text) override;
    std::unique_ptr<TProgress> CreateProgress() override;

    int BatteryMode() const { return m_batteryMode; }
    void SetMsgFile(TMsgFile* file) { m_msgFile = file; }
    TMsgFile* MsgFile() const { return m_msgFile; }
    bool UpdateMenuUnlocked() const { return m_updateUnlocked; }
    // The device's exchange behind the terminal window; a link failure
    // disconnects.
    bool SendTerminalCommand(const QString& text);
    void OperationFinished() override;
    void SaveLog();

    // Firmware update (fMainUpdate.cpp). The connect command: connect, then
    // offer a carried image that suits the device and is newer.
    void ConnectCommand();
    void OfferUpdate();
    // The update window asks the next connect command to skip its dialog.
    bool UpdateReconnectRequested() const;
    TformUpdateIns* UpdateWindow() const { return m_updateIns.get(); }

    QTimer Timer1;
    QAction* sepReboot;
    QAction* mnuReboot;
    QAction* mnuUpdateFromFile;
    QAction* mnuCompare;
    QAction* tbCompare;
    QProgressBar* progressBar;
    TTerminalForm* terminal;

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    // A new log line is scrolled into view once the window next handles its
    // events, not line by line: each scroll lays out the whole log, which
    // grows all session, between a device's reply and the next command.
    void ScrollToNewLine(const QModelIndex& parent, int row);
    void ScrollLog();
    void CreateUpdateWindows(Clock& clock);

    TUserDialogs& m_dialogs;
    std::unique_ptr<TVQ9FormsController> m_controller;
    std::unique_ptr<QObject> m_commands;
    TMsgFile* m_msgFile = nullptr;
    int m_batteryMode = 0;
    bool m_updateUnlocked = false;
    bool m_windowless = false;
    bool m_closePending = false;
    QTimer m_logScroll;
    int m_logScrollRow = -1;
    // The update window stands apart from this window, which it disables.
    std::unique_ptr<TformUpdateIns> m_updateIns;
    // Held while the update window shows: no other command reaches the device.
    std::optional<TFormAppMainController::BusyScope> m_updateBusy;
};
