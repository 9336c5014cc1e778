#pragma once

#include "q9/update/LoaderRun.h"

#include <QDateTime>
#include <QStringList>
#include <QThread>

#include <QTimer>

#include <atomic>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>

class Clock;
class TDeviceController;

// The update window as the worker sees it. Every call runs on the
// user-interface thread, the worker waiting for it.
class TUpdateView {
public:
    enum State { Idle = 0, Started = 1, Failed = 2, Done = 3 };

    virtual ~TUpdateView() = default;
    virtual void SetUpdateState(int state) = 0;
    virtual int UpdateState() const = 0;
    virtual void StopPollTimer() = 0;
    virtual void SetProgressTotal(int parts) = 0;
    virtual void StepProgress() = 0;
    virtual void FillProgress() = 0;
    virtual void ShowTimes(const QString& elapsed, const QString& remaining) = 0;
    virtual void ShowElapsed(const QString& elapsed) = 0;
    virtual void ShowStatus(const QString& text) = 0;
    virtual void DisableExit() = 0;
    virtual void ShowSuccess() = 0;
    virtual void ShowFailure() = 0;
};

// Writes a firmware image through the device's boot loader on a thread of its
// own. The device link belongs to this thread from Start until the run ends,
// when it goes back to the thread that started it; meanwhile nothing else may
// use the controller. The view lives on the thread that calls Start, which
// must keep processing events while this runs: it serves the view's changes.
class TUpdateThread final : public QThread, private TLoaderHost {
public:
    static constexpr int kFixedParts = 104;
    static constexpr int kJoinSliceMs = 10;
    // How often the starting thread looks for a change to run.
    static constexpr int kPollMs = 1;

    TUpdateThread(QStringList image, TDeviceController& controller, QDateTime start,
                  TUpdateView& view, Clock& clock);
    ~TUpdateThread() override;

    static int ProgressTotal(qsizetype imageLines);
    // Starts and hands the link over; call from the thread that uses the link.
    // False when the thread could not start or the link could not be handed
    // over: nothing ran, and the link stays with the caller.
    bool Start();
    // The exit button: ends the run at its next check, without a failure message.
    void RequestStop() { requestInterruption(); }
    // How the loader dialogue ended; valid once the thread finished.
    LoaderResult Result() const { return m_result.load(); }
    bool Failed() const { return m_failed.load(); }
    // Called on the starting thread once the run has ended and given the
    // link back; the object may be destroyed from there.
    void SetOnEnded(std::function<void()> onEnded) { m_onEnded = std::move(onEnded); }

protected:
    void run() override;

private:
    // TLoaderHost, on this thread
    bool StopRequested() const override { return isInterruptionRequested(); }
    void ShowStatus(const QString& text) override;
    void StepProgress() override;
    void ShowElapsed() override;
    void DisableExit() override;

    // Runs on the user-interface thread and waits for it; skipped after a stop request.
    void Ui(const std::function<void()>& change);
    void Execute();
    // On the starting thread: runs a waiting change, reports the end.
    void Serve();
    qint64 ElapsedSeconds() const;
    QString RemainingText() const;

    const QStringList m_image;
    TDeviceController& m_controller;
    const QDateTime m_start;
    TUpdateView& m_view;
    Clock& m_clock;
    QThread* m_home = nullptr;
    int m_total = 0;
    int m_done = 0;
    std::atomic<LoaderResult> m_result{LoaderResult::Stopped};
    std::atomic<bool> m_failed{false};

    std::unique_ptr<QTimer> m_poll;
    std::function<void()> m_onEnded;
    std::mutex m_mutex; // guards the four below
    std::condition_variable m_served;
    const std::function<void()>* m_pending = nullptr;
    enum class Handover { Pending, Done, Refused } m_handover = Handover::Pending;
    bool m_ended = false;
    bool m_endReported = false; // starting thread only
};
