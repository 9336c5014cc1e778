/*
 * Runs a firmware update on a worker thread and reports to a view that lives on another thread.
 * Start records the calling thread, moves the controller's link onto this thread and starts run.
 * run hands the image blocks to RunLoader, which calls back into ShowStatus, StepProgress,
 * ShowElapsed and DisableExit. Each of these makes a blocking call on the view's thread through
 * Ui. The view state is set to Failed first, and m_failed is read from the view at the end, so the
 * run counts as failed unless that state changed meanwhile.
 */
#include "update/UpdateThread.h"

#include "common/Clock.h"
#include "protocol/DeviceController.h"

#include <QCoreApplication>
#include <QMetaObject>

#include <cmath>

TUpdateThread::TUpdateThread(QStringList image, TDeviceController& controller, QDateTime start,
                             TUpdateView& view, QObject& viewContext, Clock& clock)
    : m_image(std::move(image)), m_controller(controller), m_start(std::move(start)), m_view(view),
      m_viewContext(viewContext), m_clock(clock), m_total(ProgressTotal(m_image.size())) {}

TUpdateThread::~TUpdateThread() {
    // Once interruption is requested, Ui skips every further view call.
    requestInterruption();
    // The run may be waiting for the view's thread: serve it while waiting.
    const bool onViewThread = QThread::currentThread() == m_viewContext.thread();
    // Waits in slices; on the view's thread it delivers run's pending blocking calls, since run
    // would otherwise wait on a thread that is itself waiting here.
    while (!wait(kJoinSliceMs))
        if (onViewThread)
            QCoreApplication::sendPostedEvents(&m_viewContext, QEvent::MetaCall);
}

int TUpdateThread::ProgressTotal(qsizetype imageLines) {
    // Image lines minus one, divided by lines per block, plus the fixed parts: an image of
    // 2·kLinesPerBlock+1 lines gives 2 + kFixedParts.
    return static_cast<int>((imageLines - 1) / firmware::kLinesPerBlock) + kFixedParts;
}

void TUpdateThread::Start() {
    m_home = QThread::currentThread();
    // The link is moved before start so that run uses it from its own thread.
    m_controller.MoveLinkToThread(this);
    start();
}

void TUpdateThread::run() {
    const QString startText = firmware::FormatDuration(ElapsedSeconds());
    try {
        Ui([this] { m_view.SetUpdateState(TUpdateView::Failed); });
        Ui([this, startText] {
            m_view.StopPollTimer();
            m_view.SetProgressTotal(m_total);
            m_view.ShowTimes(startText, startText);
        });
        const std::vector<firmware::Block> blocks = firmware::ImageBlocks(m_image);
        LoaderSettings settings;
        m_result = RunLoader(m_controller, blocks, *this, m_clock, settings);
        // Only Done fills the bar and shows success; any other result leaves the Failed state set
        // at the start.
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
        m_failed = m_view.UpdateState() == TUpdateView::Failed;
        if (m_failed)
            m_view.ShowFailure();
    });
    // The link goes back to the thread that called Start, after a failure too.
    m_controller.MoveLinkToThread(m_home);
}

void TUpdateThread::Ui(const std::function<void()>& change) {
    if (isInterruptionRequested())
        return;
    QMetaObject::invokeMethod(&m_viewContext, change, Qt::BlockingQueuedConnection);
}

qint64 TUpdateThread::ElapsedSeconds() const {
    return m_start.secsTo(m_clock.Now());
}

QString TUpdateThread::RemainingText() const {
    const qint64 elapsed = ElapsedSeconds();
    // Before the first step there is no rate yet, so the elapsed time is shown instead.
    if (m_done <= 0)
        return firmware::FormatDuration(elapsed);
    // Elapsed time per finished step times the steps left, clamped at zero: 60 s after 3 of 10
    // steps gives 20 × 7 = 140 s.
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
