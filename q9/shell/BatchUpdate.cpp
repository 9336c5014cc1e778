/*
 * Carries out the batch update command on a device that is already connected, with progress on
 * standard error. Given a HEX file, it reads the rows, refuses a damaged file, and passes the rows
 * with a PrintingBar to the controller's UpdateFromRows. Otherwise it picks a carried image from
 * the device's processor, flash and ADC, checks against the window's version text that an update
 * is offered, and runs a TUpdateThread with a PrintingView inside a local event loop until the
 * worker ends. Both adapters feed one ProgressPrinter, and the exit status comes from the loader
 * result or from the view's final state.
 */
#include "q9/shell/BatchRun.h"

#include "q9/shell/VQ9FormsController.h"
#include "q9/shell/fMain.h"
#include "q9/update/HexFile.h"
#include "q9/update/UpdateThread.h"

#include <QEventLoop>
#include <QTextStream>

#include <cstdio>
#ifdef Q_OS_WIN
#include <io.h> // isatty
#else
#include <unistd.h>
#endif

namespace batch {
namespace {

// Percentage and time left on standard error: rewritten in place on a
// terminal, one line per change of the percentage otherwise.
class ProgressPrinter {
public:
    // The start time is taken here, not in SetTotal, so the time-left estimate counts from
    // construction; whether stderr is a terminal is decided once.
    ProgressPrinter(QTextStream& err, Clock& clock)
        : m_err(err), m_clock(clock), m_start(clock.ElapsedMs()),
          m_terminal(isatty(fileno(stderr)) != 0) {}

    // Clamping to at least one part keeps Show from dividing by zero, and resetting m_percent to
    // -1 makes the next Show print even at 0%.
    void SetTotal(int parts) {
        m_total = std::max(1, parts);
        m_done = 0;
        m_percent = -1;
    }
    // Counts one part but never past the total: with a total of 4, a fifth Step still shows 100%.
    void Step() { Show(std::min(m_done + 1, m_total)); }
    void Fill() { Show(m_total); }
    // An unfinished terminal progress line is ended first, so the status text starts on its own
    // line.
    void Status(const QString& text) {
        EndLine();
        m_err << text << Qt::endl;
    }
    void EndLine() {
        if (m_open)
            m_err << Qt::endl;
        m_open = false;
    }

private:
    // Prints only when the whole percentage changes: with 300 parts, steps 1 and 2 give 0% and
    // stay silent, and step 3 prints 1%.
    void Show(int done) {
        m_done = done;
        const int percent = m_done * 100 / m_total;
        if (percent == m_percent)
            return;
        m_percent = percent;
        const qint64 elapsed = (m_clock.ElapsedMs() - m_start) / 1000;
        // Remaining parts scale the elapsed whole seconds: 20 s after 50 of 200 parts gives 20 *
        // 150 / 50 = 60 s left.
        const qint64 left = m_done > 0 ? elapsed * (m_total - m_done) / m_done : 0;
        const QString line = QStringLiteral("update: %1% done, %2 s left").arg(percent).arg(left);
        // A carriage return rewrites the same line, and m_open records that the line still lacks
        // its end for EndLine.
        if (m_terminal) {
            m_err << '\r' << line << Qt::flush;
            m_open = true;
        } else {
            m_err << line << Qt::endl;
        }
    }

    QTextStream& m_err;
    Clock& m_clock;
    const qint64 m_start;
    const bool m_terminal;
    int m_total = 1;
    int m_done = 0;
    int m_percent = -1;
    bool m_open = false;
};

// The update window's part, printed; runs on this thread for the worker.
class PrintingView final : public QObject, public TUpdateView {
public:
    explicit PrintingView(ProgressPrinter& printer) : m_printer(printer) {}
    // The state is kept here because the worker reads it back through UpdateState, and RunUpdate
    // takes its exit status from it.
    void SetUpdateState(int state) override { m_state = state; }
    int UpdateState() const override { return m_state; }
    void StopPollTimer() override {}
    void SetProgressTotal(int parts) override { m_printer.SetTotal(parts); }
    void StepProgress() override { m_printer.Step(); }
    void FillProgress() override { m_printer.Fill(); }
    void ShowTimes(const QString&, const QString&) override {}
    void ShowElapsed(const QString&) override {}
    // A status repeated with the same text prints only once.
    void ShowStatus(const QString& text) override {
        if (text != m_lastStatus)
            m_printer.Status(text);
        m_lastStatus = text;
    }
    void DisableExit() override {}
    // ShowSuccess sets Done itself; ShowFailure leaves the state untouched.
    void ShowSuccess() override {
        m_state = Done;
        m_printer.Status(QStringLiteral("Перепрошивка успешно завершена!"));
    }
    void ShowFailure() override {
        m_printer.Status(QStringLiteral("В процессе перепрошивки возникли ошибки!"));
    }

private:
    ProgressPrinter& m_printer;
    int m_state = Idle;
    QString m_lastStatus;
};

// Passes the HEX-row loader's progress to the same printer as the worker path.
class PrintingBar final : public TFileUpdateProgress {
public:
    explicit PrintingBar(ProgressPrinter& printer) : m_printer(printer) {}
    void SetTotal(int parts) override { m_printer.SetTotal(parts); }
    void Step() override { m_printer.Step(); }
    void Fill() override { m_printer.Fill(); }

private:
    ProgressPrinter& m_printer;
};

} // namespace

// Needs a connected device: the controller's device is dereferenced without a check.
int RunUpdate(TFormMain& window, TVQ9FormsController& c, const Options& o, QTextStream& err) {
    TDeviceController& device = *c.DeviceController();
    ProgressPrinter printer(err, c.GetClock());

    if (!o.hexFile.isEmpty()) {
        const firmware::HexRows file = firmware::ReadHexFile(o.hexFile);
        err << "read " << file.rows.size() << " rows of 16 bytes from " << o.hexFile;
        if (!file.stopReason.isEmpty())
            err << " (reading stopped at line " << file.stopLine << ": " << file.stopReason << ")";
        err << Qt::endl;
        // A damaged file returns kUsage before anything is sent. A file that only stopped early is
        // still written with the rows read up to that point.
        if (file.damaged) {
            err << "the file is damaged: nothing written" << Qt::endl;
            return kUsage;
        }
        PrintingBar bar(printer);
        const LoaderResult result = c.UpdateFromRows(file.rows, bar);
        // Ends an open terminal progress line before the final messages.
        printer.EndLine();
        if (result != LoaderResult::Done) {
            err << "firmware update failed" << Qt::endl;
            return kParametersFailed;
        }
        err << "firmware written from " << o.hexFile << Qt::endl;
        return kOk;
    }

    const QString version = window.StatusPanelText(TControllerHost::VersionPanel);
    // Zero means no image fits this hardware. Otherwise the image's first entry is what gets
    // compared with the version and printed.
    const int n =
        firmware::ChooseImage(device.ProcessorKind(), device.FlashKind(), device.HasAdc());
    const QStringList image = n > 0 ? firmware::LoadCarriedImage(n) : QStringList();
    if (n == 0 || !firmware::UpdateOffered(version, image.value(0))) {
        err << "no firmware update offered for " << version << " on " << device.HardwareText()
            << (n == 0 ? QStringLiteral(": no image for this hardware")
                       : QStringLiteral(": the carried image is ") + image.value(0))
            << Qt::endl;
        return kNoUpdateOffered;
    }
    err << "updating " << version << " to " << image.value(0) << Qt::endl;
    PrintingView view(printer);
    {
        // The braces end the worker's lifetime before the progress line is closed and the state is
        // read. The end callback is set before Start, and the worker's calls to the view are
        // handled while loop.exec runs on this thread.
        TUpdateThread worker(image, device, c.GetClock().Now(), view, c.GetClock());
        QEventLoop loop;
        worker.SetOnEnded([&loop] { loop.quit(); });
        worker.Start();
        loop.exec();
    }
    printer.EndLine();
    // Success only when the view reached Done.
    return view.UpdateState() == TUpdateView::Done ? kOk : kParametersFailed;
}

} // namespace batch
