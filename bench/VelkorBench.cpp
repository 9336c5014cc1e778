// How long the program's common work takes: the settings file, the code page,
// and reading the common page from a device on a 19200 baud line.

#include "common/Cp1251.h"
#include "common/IniFile.h"
#include "link/ComPortWorker.h"
#include "pages/fCommon.h"
#include "protocol/DeviceController.h"
#include "sim/Simulator.h"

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

// Real time: most of it is the line at 19200 baud and the device's latency.
void ReadCommonPageFromDevice(benchmark::State& state) {
    Simulator sim;
    if (!sim.Start()) {
        state.SkipWithError("no simulator");
        return;
    }
    TComPortWorker link(true);
    link.OpenPort(sim.PortName());
    NullHost host;
    TPageOperations operations;
    RegisterCommonPage(operations);
    TDeviceController controller(link, nullptr, host, operations);
    if (!controller.IdentifyDevice(QStringLiteral("1234"))) {
        state.SkipWithError("not identified");
        return;
    }
    TFormCommon page;
    for (auto _ : state)
        controller.ReadPage(page);
}
BENCHMARK(ReadCommonPageFromDevice)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    return 0;
}
