#pragma once

#include "q9/update/UpdateThread.h"

#include <QDialog>

#include <functional>
#include <memory>
#include <vector>

class Clock;
class QLabel;
class QProgressBar;
class QPushButton;
class TDeviceController;

// What the update window asks of the main window and its page controller.
struct TUpdateHooks {
    std::function<void(bool)> setPollTimer;
    std::function<void(const QString&)> setVersionPanel;
    // Ends the main window's busy state and enables it again.
    std::function<void()> leave;
    std::function<void()> disconnect;
    std::function<void(const QString&)> information;
    // Runs the connect command again, with its offer check.
    std::function<void()> reconnect;
};

// "Перепрошивка панели": offers a carried firmware image newer than the
// device's and runs the update worker. Created once at start-up with no
// parent, because the main window it stands over is disabled while it shows.
class TformUpdateIns final : public QDialog, public TUpdateView {
    Q_OBJECT
public:
    static constexpr int kExitCountdownS = 20;

    explicit TformUpdateIns(QWidget* mainWindow, Clock& clock,
                            std::vector<QStringList> images = LoadCarriedImages());
    ~TformUpdateIns() override;

    static std::vector<QStringList> LoadCarriedImages();

    void SetHooks(TUpdateHooks hooks) { m_hooks = std::move(hooks); }
    // Chooses the image for the hardware; true when it is newer firmware of
    // the device's line.
    bool UpdateApplies(int processorKind, int flashKind, const QString& deviceVersion, int hasAdc);
    // Shows the offer for the image UpdateApplies chose.
    void ShowUpdate(TDeviceController& controller, const QString& deviceVersion);
    // The connect command that follows a finished update skips its dialog.
    bool ReconnectRequested() const { return m_reconnectRequest; }
    void ResetRequest() { m_reconnectRequest = false; }
    QString CaptionAddition() const;
    int ChosenImage() const { return m_chosen; }
    const QStringList& Image(int n) const { return m_images[static_cast<size_t>(n - 1)]; }
    bool WorkerRunning() const { return m_worker != nullptr; }

    void StartUpdate();
    void ExitClicked();

    // TUpdateView
    void SetUpdateState(int state) override { m_state = state; }
    int UpdateState() const override { return m_state; }
    void StopPollTimer() override;
    void SetProgressTotal(int parts) override;
    void StepProgress() override;
    void FillProgress() override;
    void ShowTimes(const QString& elapsed, const QString& remaining) override;
    void ShowElapsed(const QString& elapsed) override;
    void ShowStatus(const QString& text) override;
    void DisableExit() override;
    void ShowSuccess() override;
    void ShowFailure() override;

    QLabel* lbOldName;
    QLabel* Label1;
    QLabel* lbNewName;
    QLabel* lbError;
    QLabel* lbTimeAfterCaption;
    QLabel* lbTimeAfter;
    QLabel* lbTimeLostCaption;
    QLabel* lbTimeLost;
    QProgressBar* RzProgressBar1;
    QPushButton* btnUpdateVer;
    QPushButton* btnExit;

protected:
    // Esc and the window manager's close act as the exit button: the main
    // window stays disabled until this window has ended its work.
    void reject() override;
    void closeEvent(QCloseEvent* event) override;

private:
    void SetErrorText(const QString& text, const QColor& color);
    void SetTimesVisible(bool visible);
    // Closes as the idle window does: the main window takes over again.
    void Leave();
    void WaitForWorker();
    void Wait(int ms);

    QWidget* m_mainWindow;
    Clock& m_clock;
    std::vector<QStringList> m_images;
    TUpdateHooks m_hooks;
    TDeviceController* m_controller = nullptr;
    std::unique_ptr<TUpdateThread> m_worker;
    int m_chosen = 0;
    int m_state = Idle;
    bool m_reconnectRequest = false;
    bool m_leaving = false;
};
