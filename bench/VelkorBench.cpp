// How long the program's common work takes: the settings file, the code page,
// and reading the common page from a device on a 19200 baud line.

#include "common/Cp1251.h"
#include "common/IniFile.h"
#include "q9/link/ComPortWorker.h"
#include "q9/pages/fCommon.h"
#include "q9/protocol/DeviceController.h"
#include "sim/Simulator.h"
#include "q9/update/FirmwareImage.h"
#include "q9/update/LoaderRun.h"

#include <QElapsedTimer>
#include <QThread>

#include <QApplication>

#include <benchmark/benchmark.h>

namespace {

QByteArray LargeSettingsFile() {
    QByteArray bytes;
    for (int s = 0; s < 20; ++s) {
        bytes += "[Form" + QByteArray::number(s) + "]\r\n";
        for (int k = 0; k < 200; ++k)
            bytes += "\xFD\xF2\xCE" + QByteArray::number(k) + "=" + QByteArray::number(k * 7) + "\r\n";
    }
    return bytes;
}

void IniLoadAndSave(benchmark::State& state) {
    const QByteArray bytes = LargeSettingsFile();
    for (auto _ : state) {
        IniFile ini;
        ini.LoadFromBytes(bytes);
        ini.WriteString("Form7", "etO", "1234");
        benchmark::DoNotOptimize(ini.ToBytes());
    }
    state.SetBytesProcessed(state.iterations() * bytes.size());
}
BENCHMARK(IniLoadAndSave);

void Cp1251RoundTrip(benchmark::State& state) {
    const QString text = QString("Ошибка при чтении параметра \"Номер объекта\" ").repeated(100);
    for (auto _ : state)
        benchmark::DoNotOptimize(cp1251::decode(cp1251::encode(text)));
    state.SetBytesProcessed(state.iterations() * text.size());
}
BENCHMARK(Cp1251RoundTrip);

class NullHost final : public TControllerHost {
public:
    void SetPollTimer(bool) override {}
    void SetStatusText(int, const QString&) override {}
    void SetBatteryMode(int) override {}
    void SetBusyCursor(bool) override {}
    void ShowWarning(const QString&) override {}
    std::unique_ptr<TProgress> CreateProgress() override { return nullptr; }
};

// A device controller identified on a simulator over its pseudo-terminal.
struct SimDevice {
    Simulator sim;
    TComPortWorker link{true};
    NullHost host;
    TPageOperations operations;
    std::unique_ptr<TDeviceController> controller;

    explicit SimDevice(const SimOptions& options) : sim(options) {}
    // False, with the reason on the state, when there is no device to time.
    bool Connect(benchmark::State& state) {
        if (!sim.Start()) {
            state.SkipWithError("no simulator");
            return false;
        }
        link.OpenPort(sim.PortName());
        controller = std::make_unique<TDeviceController>(link, nullptr, host, operations);
        if (!controller->IdentifyDevice(QStringLiteral("1234"))) {
            state.SkipWithError("not identified");
            return false;
        }
        return true;
    }
};

// Real time: most of it is the line at 19200 baud and the device's latency.
void ReadCommonPageFromDevice(benchmark::State& state) {
    SimDevice device{SimOptions()};
    RegisterCommonPage(device.operations);
    if (!device.Connect(state))
        return;
    TFormCommon page;
    for (auto _ : state)
        device.controller->ReadPage(page);
}
BENCHMARK(ReadCommonPageFromDevice)->Unit(benchmark::kMillisecond)->UseRealTime();

class QuietLoaderHost final : public TLoaderHost {
public:
    void ShowStatus(const QString&) override {}
    void StepProgress() override {}
    void ShowElapsed() override {}
};

// The carried image through the boot loader at 19200 baud. The fixed
// programming wait after "EE" is left out: it is a constant the device sets.
// budget_ms: wire time of every byte both ways (10 bits a byte) plus the
// device's latency per reply and its erase time; the goal is ratio <= 1.1.
void TransferCarriedImage(benchmark::State& state) {
    SimOptions options;
    options.firmware = QStringLiteral("REV 11.004.300");
    SimDevice device(options);
    if (!device.Connect(state))
        return;
    Simulator& sim = device.sim;
    TDeviceController& controller = *device.controller;
    const std::vector<firmware::Block> blocks = firmware::ImageBlocks(firmware::LoadCarriedImage(9));
    QuietLoaderHost quiet;
    LoaderSettings settings;
    settings.programmingWaitMs = 0;
    double budgetMs = 0;
    double tookMs = 0;
    for (auto _ : state) {
        state.PauseTiming();
        sim.ClearLog();
        // The device restarts into its new firmware before the next round.
        QThread::msleep(static_cast<unsigned long>(options.flashWriteMs + 200));
        state.ResumeTiming();
        QElapsedTimer took;
        took.start();
        if (RunLoader(controller, blocks, quiet, SystemClock(), settings) != LoaderResult::Done) {
            state.SkipWithError("update failed");
            return;
        }
        tookMs += took.elapsed();
        qint64 bytes = 0;
        int replies = 0;
        for (const FrameLogEntry& e : sim.Log()) {
            if (e.kind != FrameLogEntry::Kind::Note)
                bytes += e.bytes.size();
            replies += e.kind == FrameLogEntry::Kind::Sent;
        }
        budgetMs = bytes * 10 * 1000.0 / options.baud + replies * options.latencyMs +
                   options.flashEraseMs;
    }
    state.counters["budget_ms"] = budgetMs;
    state.counters["ratio"] = budgetMs > 0 ? tookMs / double(state.iterations()) / budgetMs : 0;
}
BENCHMARK(TransferCarriedImage)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);

} // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    return 0;
}
