/*
 * Runs the loader dialogue on a worker thread while the starting thread keeps the view. Each view
 * change is handed over as a pointer under m_mutex and run by Serve, which a 1 ms timer on the
 * starting thread drives; meanwhile the worker waits on m_served. The worker blocks until Start
 * has moved the link to it or failed to. It then runs the loader, moves the link back and only
 * then sets m_ended, which Serve reports once through m_onEnded.
 */
#include "q9/update/UpdateThread.h"

#include "common/Clock.h"
#include "q9/protocol/DeviceController.h"

#include <cmath>

TUpdateThread::TUpdateThread(QStringList image, TDeviceController& controller, QDateTime start,
                             TUpdateView& view, Clock& clock)
    : m_image(std::move(image)), m_controller(controller), m_start(std::move(start)), m_view(view),
      m_clock(clock), m_total(ProgressTotal(m_image.size())) {}

TUpdateThread::~TUpdateThread() {
    requestInterruption();
    // Cleared first, so the Serve calls below never report the end to an owner during destruction.
    m_onEnded = nullptr;
    // The run may be waiting for the view's thread: serve it while waiting.
    do
        Serve();
    while (!wait(kJoinSliceMs));
    Serve();
}

int TUpdateThread::ProgressTotal(qsizetype imageLines) {
    // Example: 801 lines, a header and 800 data lines, give 100 blocks plus the 104 fixed parts,
    // 204 in all.
    return static_cast<int>((imageLines - 1) / firmware::kLinesPerBlock) + kFixedParts;
}

bool TUpdateThread::Start() {
    m_home = QThread::currentThread();
    // The thread first: a link handed to a thread that never ran could not
    // be taken back.
    start();
    if (!isRunning() && !isFinished())
        return false;
    bool handed = true;
    try {
        m_controller.MoveLinkToThread(this);
    } catch (const std::exception&) {
        handed = false;
    }
    {
        std::lock_guard lock(m_mutex);
        m_handover = handed ? Handover::Done : Handover::Refused;
        m_served.notify_all();
    }
    if (!handed) {
        wait();
        return false;
    }
    m_poll = std::make_unique<QTimer>();
    m_poll->setTimerType(Qt::PreciseTimer);
    m_poll->setInterval(kPollMs);
    // The timer lives on the starting thread, so Serve runs there; Serve stops it once the end is
    // reported.
    QObject::connect(m_poll.get(), &QTimer::timeout, m_poll.get(), [this] { Serve(); });
    m_poll->start();
    return true;
}

void TUpdateThread::Serve() {
    const std::function<void()>* change = nullptr;
    bool ended = false;
    {
        std::lock_guard lock(m_mutex);
        change = m_pending;
        ended = m_ended && !m_endReported;
        m_endReported = m_endReported || ended;
    }
    if (change) {
        (*change)();
        std::lock_guard lock(m_mutex);
        m_pending = nullptr;
        m_served.notify_all();
    }
    if (ended) {
        if (m_poll)
            m_poll->stop();
        // Called last, since the owner may destroy this object from there.
        if (m_onEnded)
            m_onEnded();
    }
}

void TUpdateThread::run() {
    {
        std::unique_lock lock(m_mutex);
        // Runs nothing until Start has either handed the link over or failed to.
        m_served.wait(lock, [this] { return m_handover != Handover::Pending; });
        if (m_handover == Handover::Refused)
            return;
    }
    Execute();
    m_controller.MoveLinkToThread(m_home);
    // Everything of the run is gone before the starting thread hears of its end.
    std::lock_guard lock(m_mutex);
    m_ended = true;
}

void TUpdateThread::Execute() {
    const QString startText = firmware::FormatDuration(ElapsedSeconds());
    try {
        // The state is Failed before anything runs, so the final check reports failure unless a
        // view call has since moved it off Failed.
        Ui([this] { m_view.SetUpdateState(TUpdateView::Failed); });
        Ui([this, startText] {
            m_view.StopPollTimer();
            m_view.SetProgressTotal(m_total);
            m_view.ShowTimes(startText, startText);
        });
        const std::vector<firmware::Block> blocks = firmware::ImageBlocks(m_image);
        LoaderSettings settings;
        m_result = RunLoader(m_controller, blocks, *this, m_clock, settings);
        if (m_result == LoaderResult::Done) {
            const QString elapsed = firmware::FormatDuration(ElapsedSeconds());
            Ui([this, elapsed] {
                m_view.FillProgress();
                m_view.ShowTimes(elapsed, firmware::FormatDuration(0));
                m_view.ShowSuccess();
            });
        }
    } catch (...) {
        // A lost line or anything else: the update failed.
        m_result = LoaderResult::LinkLost;
        Ui([this] { m_view.SetUpdateState(TUpdateView::Failed); });
    }
    Ui([this] {
        // After a stop request Ui skips this, so m_failed stays false and no failure message
        // shows.
        m_failed = m_view.UpdateState() == TUpdateView::Failed;
        if (m_failed)
            m_view.ShowFailure();
    });
}

void TUpdateThread::Ui(const std::function<void()>& change) {
    if (isInterruptionRequested())
        return;
    // The user-interface thread picks the change up at its next poll and runs
    // it while this thread waits. The hand-over goes through a standard mutex
    // rather than a queued call, so the thread checker sees every edge of it.
    std::unique_lock lock(m_mutex);
    // Points at the caller's own argument, which stays valid because this thread does not return
    // until Serve has run it and cleared m_pending.
    m_pending = &change;
    m_served.wait(lock, [this] { return m_pending == nullptr; });
}

qint64 TUpdateThread::ElapsedSeconds() const {
    return m_start.secsTo(m_clock.Now());
}

QString TUpdateThread::RemainingText() const {
    const qint64 elapsed = ElapsedSeconds();
    if (m_done <= 0)
        return firmware::FormatDuration(elapsed);
    // Elapsed time per finished part times the parts left: 60 s after 20 of 204 parts gives 3 ×
    // 184 = 552 s, shown as "9 мин 12 сек ".
    const double remaining = double(elapsed) / m_done * std::max(0, m_total - m_done);
    return firmware::FormatDuration(std::llround(remaining));
}

void TUpdateThread::ShowStatus(const QString& text) {
    Ui([this, text] { m_view.ShowStatus(text); });
}

void TUpdateThread::StepProgress() {
    ++m_done;
    const QString elapsed = firmware::FormatDuration(ElapsedSeconds());
    const QString remaining = RemainingText();
    Ui([this, elapsed, remaining] {
        m_view.StepProgress();
        m_view.ShowTimes(elapsed, remaining);
    });
}

void TUpdateThread::ShowElapsed() {
    const QString elapsed = firmware::FormatDuration(ElapsedSeconds());
    Ui([this, elapsed] { m_view.ShowElapsed(elapsed); });
}

void TUpdateThread::DisableExit() {
    Ui([this] { m_view.DisableExit(); });
}
