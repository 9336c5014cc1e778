// How close the program's exchanges come to the line: every command against the
// simulated device paced at 19200 baud, measured against the time its bytes and
// the device's answers need. Also cold start and memory of the whole program.
// Prints a table; run by bench/run.sh.

#include "forms/Dialogs.h"
#include "forms/fIncl.h"
#include "shell/VQ9FormsController.h"
#include "shell/fMain.h"
#include "sim/Simulator.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>

#include <cstdio>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>

namespace {

constexpr int kBaud = 19200;
constexpr int kBitsPerByte = 10;
constexpr int kLatencyMs = 20;

// Answers nothing and shows nothing: the benchmark has no one at the screen.
class SilentDialogs final : public TUserDialogs {
public:
    void Information(QWidget*, const QString&) override {}
    void Warning(QWidget*, const QString&) override {}
    void Error(QWidget*, const QString&) override {}
    int Exec(QDialog&) override { return 0; }
    QString SaveFileName(QWidget*) override { return {}; }
    QString OpenFileName(QWidget*) override { return {}; }
    void ShowErrors(QWidget*, const QStringList&) override {}
};

struct Row {
    std::string name;
    double measuredMs;
    double boundMs;
};

// The program connected by cable to a device of the given firmware on a paced line.
class Bench {
public:
    explicit Bench(const char* firmware) : m_sim(Options(firmware)), m_window(m_dialogs, Folder(), {}) {
        m_window.SetController(
            std::make_unique<TVQ9FormsController>(m_window, m_dialogs, Folder(), TFormConnect::Environment{}));
        m_ok = m_sim.Start();
        if (!m_ok)
            return;
        TVQ9FormsController::ConnectionRequest request;
        request.port = m_sim.PortName();
        request.masterKey = QStringLiteral("1234");
        m_ok = Controller().ConnectTo(request);
        Controller().SetConnected(m_ok);
    }
    bool Ok() const { return m_ok; }
    TVQ9FormsController& Controller() { return *m_window.Controller(); }

    // Runs the command and measures it against what crossed the line.
    Row Measure(const std::string& name, const std::function<void()>& command, double fixedMs = 0) {
        m_sim.ClearLog();
        QElapsedTimer t;
        t.start();
        command();
        const double measured = double(t.nsecsElapsed()) / 1e6;
        qint64 bytes = 0;
        int replies = 0;
        for (const FrameLogEntry& e : m_sim.Log()) {
            if (e.kind == FrameLogEntry::Kind::Note)
                continue;
            bytes += e.bytes.size();
            if (e.kind == FrameLogEntry::Kind::Sent)
                ++replies;
        }
        const double bound = 1000.0 * double(bytes) * kBitsPerByte / kBaud + kLatencyMs * replies + fixedMs;
        return Row{name, measured, bound};
    }

private:
    static SimOptions Options(const char* firmware) {
        SimOptions o;
        o.firmware = firmware;
        o.latencyMs = kLatencyMs;
        o.baud = kBaud;
        return o;
    }
    QString Folder() const { return m_dir.path() + "/"; }

    QTemporaryDir m_dir;
    Simulator m_sim;
    SilentDialogs m_dialogs;
    TFormMain m_window;
    bool m_ok = false;
};

void PageRows(const char* label, const char* firmware, std::vector<Row>& rows) {
    Bench b(firmware);
    if (!b.Ok()) {
        std::fprintf(stderr, "%s: no device\n", label);
        return;
    }
    TVQ9FormsController& c = b.Controller();
    for (int i = 0; i < int(c.Pages().size()); ++i) {
        if (i == TVQ9FormsController::History)
            continue;  // its own rows
        c.SelectPage(i);
        const std::string page = c.Pages()[i]->Caption().toStdString();
        rows.push_back(b.Measure(std::string(label) + " read " + page, [&] { c.ReadCurrentPage(); }));
        rows.push_back(b.Measure(std::string(label) + " write " + page, [&] { c.WriteCurrentPage(); }));
    }
    rows.push_back(b.Measure(std::string(label) + " read all", [&] { c.ReadAllPages(); }));
    rows.push_back(b.Measure(std::string(label) + " write all", [&] { c.WriteAllPages(); }));
}

// Wall time and peak resident memory of the program run with the arguments.
std::optional<std::pair<double, long>> RunProgram(const char* program, std::vector<const char*> args) {
    std::vector<char*> argv;
    argv.push_back(const_cast<char*>(program));
    for (const char* a : args)
        argv.push_back(const_cast<char*>(a));
    argv.push_back(nullptr);
    QElapsedTimer t;
    t.start();
    pid_t pid = 0;
    if (posix_spawn(&pid, program, nullptr, nullptr, argv.data(), environ) != 0)
        return std::nullopt;
    int status = 0;
    rusage usage{};
    if (wait4(pid, &status, 0, &usage) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
        return std::nullopt;
    return std::pair{double(t.nsecsElapsed()) / 1e6, usage.ru_maxrss};
}

} // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const QString self = QCoreApplication::applicationDirPath();
    std::vector<Row> rows;
    PageRows("extended", "REV 11.004.335", rows);
    PageRows("compact", "REV 11.002.041", rows);

    // Padded by characters, not bytes: the page names are Cyrillic.
    auto padded = [](const std::string& text, int width) {
        return QString::fromStdString(text).leftJustified(width).toStdString();
    };
    std::printf("%s %12s %12s %7s\n", padded("exchange", 44).c_str(), "measured ms", "bound ms", "ratio");
    for (const Row& r : rows)
        std::printf("%s %12.1f %12.1f %7.3f\n", padded(r.name, 44).c_str(), r.measuredMs, r.boundMs,
                    r.measuredMs / r.boundMs);

    // The program itself: from start to its main window on the screen, and its
    // memory after reading every page of the demo device.
    const QByteArray q9 = (self + "/../app/VelkorQ9").toLocal8Bit();
    QTemporaryDir dir;
    const QByteArray shot = (dir.path() + "/shot.png").toLocal8Bit();
    if (auto start = RunProgram(q9.constData(), {"--screenshot", shot.constData()}))
        std::printf("cold start to the main window shown: %.0f ms\n", start->first);
    else
        std::printf("cold start: %s did not run\n", q9.constData());
    if (auto demo = RunProgram(q9.constData(), {"--demo", "--screenshot", shot.constData()}))
        std::printf("peak resident memory after reading the demo device: %.1f MB\n", demo->second / 1024.0);
    return 0;
}
