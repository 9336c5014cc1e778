// How close the program's exchanges come to the line: every command against the
// simulated device paced at 19200 baud, measured against the time its bytes and
// the device's answers need. Also cold start and memory of the whole program,
// and decoding and exporting a full extended history ring without a device.
// Prints a table; run by bench/run.sh.

#include "common/Exception.h"
#include "q9/forms/Dialogs.h"
#include "q9/forms/fIncl.h"
#include "q9/history/HistoryDecode.h"
#include "q9/history/HistoryExport.h"
#include "q9/protocol/DeviceController.h"
#include "q9/shell/VQ9FormsController.h"
#include "q9/shell/fMain.h"
#include "sim/HistoryRecord.h"
#include "sim/HistoryRing.h"
#include "sim/Simulator.h"
#include "q9/update/FirmwareImage.h"
#include "q9/update/LoaderRun.h"

#include "WireTable.h"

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

using wire::Row;

// Enough written events for ten pages back and more.
constexpr int kHistoryEvents = 1000;
constexpr int kPagesBack = 10;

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

// The program connected by cable to a device of the given firmware on a paced line.
class Bench {
public:
    explicit Bench(const char* firmware)
        : m_options(Options(firmware)), m_sim(m_options), m_window(m_dialogs, Folder(), {}) {
        m_window.SetController(std::make_unique<TVQ9FormsController>(m_window, m_dialogs, Folder(),
                                                                     TFormConnect::Environment{}));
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
    const SimOptions& Line() const { return m_options; }

    // Runs the command and measures it against what crossed the line.
    Row Measure(const std::string& name, const std::function<void()>& command, double fixedMs = 0) {
        return wire::Measure(m_sim, name, command, fixedMs);
    }

private:
    static SimOptions Options(const char* firmware) {
        SimOptions o;
        o.firmware = firmware;
        o.latencyMs = wire::kLatencyMs;
        o.baud = wire::kBaud;
        o.historySize = kHistoryEvents;
        o.wrapped = true;
        return o;
    }
    QString Folder() const { return m_dir.path() + "/"; }

    QTemporaryDir m_dir;
    SimOptions m_options;
    Simulator m_sim;
    SilentDialogs m_dialogs;
    TFormMain m_window;
    bool m_ok = false;
};

class QuietLoaderHost final : public TLoaderHost {
public:
    void ShowStatus(const QString&) override {}
    void StepProgress() override {}
    void ShowElapsed() override {}
};

// The carried image through the boot loader. The programming wait after "EE"
// is a constant the device sets, so it is left out; the flash erase after
// "BE" is the device's own fixed wait and counts in the bound.
void TransferRow(Bench& b, const char* label, std::vector<Row>& rows) {
    const std::vector<firmware::Block> blocks =
        firmware::ImageBlocks(firmware::LoadCarriedImage(9));
    QuietLoaderHost quiet;
    LoaderSettings settings;
    settings.programmingWaitMs = 0;
    LoaderResult result = LoaderResult::Stopped;
    TDeviceController& controller = *b.Controller().DeviceController();
    const std::string name =
        std::string(label) + " firmware transfer, " + std::to_string(blocks.size()) + " blocks";
    Row row = b.Measure(
        name,
        [&] {
            try {
                result = RunLoader(controller, blocks, quiet, SystemClock(), settings);
            } catch (const TException&) {
                result = LoaderResult::LinkLost;
            }
        },
        b.Line().flashEraseMs);
    if (result != LoaderResult::Done) {
        std::fprintf(stderr, "%s: the transfer failed\n", name.c_str());
        return;
    }
    rows.push_back(row);
}

void PageRows(const char* label, const char* firmware, std::vector<Row>& rows) {
    Bench b(firmware);
    if (!b.Ok()) {
        std::fprintf(stderr, "%s: no device\n", label);
        return;
    }
    TVQ9FormsController& c = b.Controller();
    for (int i = 0; i < int(c.Pages().size()); ++i) {
        if (i == TVQ9FormsController::History)
            continue; // its own rows
        c.SelectPage(i);
        const std::string page = c.Pages()[i]->Caption().toStdString();
        rows.push_back(
            b.Measure(std::string(label) + " read " + page, [&] { c.ReadCurrentPage(); }));
        rows.push_back(
            b.Measure(std::string(label) + " write " + page, [&] { c.WriteCurrentPage(); }));
    }
    rows.push_back(b.Measure(std::string(label) + " read all", [&] { c.ReadAllPages(); }));
    rows.push_back(b.Measure(std::string(label) + " write all", [&] { c.WriteAllPages(); }));

    c.SelectPage(TVQ9FormsController::History);
    rows.push_back(
        b.Measure(std::string(label) + " history first page", [&] { c.ReadCurrentPage(); }));
    const Firmware& fw = c.DeviceController()->GetFirmware();
    if (fw.IsExtended()) {
        rows.push_back(b.Measure(
            std::string(label) + " history " + std::to_string(kPagesBack) + " pages back", [&] {
                for (int n = 0; n < kPagesBack; ++n)
                    c.HistoryPage(true);
            }));
        // Last: the device restarts into the new firmware afterwards.
        TransferRow(b, label, rows);
    }
}

// A full extended ring as the device answers it, decoded into the page's
// cells and written as both exports. No device: the records are recorded
// replies, built as the simulated device builds them.
double DecodeAndExportRing(int& records) {
    const HistoryRing ring(HistoryRecord::kExtendedSlots,
                           ContactIdGen(QStringLiteral("0050"), QDateTime::currentDateTime(),
                                        HistoryRecord::kExtendedSlots));
    QStringList replies;
    replies.reserve(HistoryRecord::kExtendedSlots);
    for (int i = 0; i < HistoryRecord::kExtendedSlots; ++i)
        replies << HistoryRecord::Extended(i, ring.At(i));
    records = int(replies.size());
    ChannelLayout ways;
    ways.used = {true, true, true, false, false, false, false, false};
    QTemporaryDir dir;
    QElapsedTimer t;
    t.start();
    QList<QStringList> cells{history::ExtendedTitles()};
    cells.reserve(replies.size() + 1);
    for (int i = int(replies.size()) - 1; i >= 0; --i) {
        const QString& raw = replies[i];
        QString phones;
        if (history::DeliveryKind(raw) == QLatin1String("00"))
            phones = history::BuildDeliveryTexts(raw, ways).phones;
        cells << history::DecodeExtendedRecord(i, raw, phones);
    }
    QString error;
    const bool ok = history::WriteGridAsXls(cells, dir.path() + "/ring.xls", &error) &&
                    history::WriteGridAsCsv(cells, dir.path() + "/ring.csv", &error);
    const double ms = double(t.nsecsElapsed()) / 1e6;
    if (!ok) {
        std::fprintf(stderr, "export failed: %s\n", error.toStdString().c_str());
        return -1;
    }
    return ms;
}

// Wall time and peak resident memory of the program run with the arguments.
std::optional<std::pair<double, long>> RunProgram(const char* program,
                                                  std::vector<const char*> args) {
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

    wire::PrintTable(rows);
    wire::PrintGaps(rows, wire::IsAllRow);

    int records = 0;
    const double ringMs = DecodeAndExportRing(records);
    if (ringMs >= 0)
        std::printf(
            "decode and export of a full extended ring (%d records): %.0f ms (target 1000 ms, "
            "ratio %.3f)\n",
            records, ringMs, ringMs / 1000.0);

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
        std::printf("peak resident memory after reading the demo device: %.1f MB\n",
                    demo->second / 1024.0);
    return 0;
}
