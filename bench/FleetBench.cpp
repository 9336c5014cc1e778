// How fleet mode scales: read-all and write-all of VelkorQ9 through --fleet on
// 1, 2, 4, 8 and 16 simulated devices paced at 19200 baud with 20 ms latency.
// The device work is waiting on lines, so sixteen devices should take little
// longer than one. Prints a table; run by bench/run.sh.

#include "sim/Simulator.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

#include <cstdio>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>

extern char** environ;

namespace {

constexpr int kSizes[] = {1, 2, 4, 8, 16};

struct Run {
    double wallMs = 0;
    long peakKb = 0; // the largest process of the run: a device's or the parent's
};

// The program once, with the rusage of it and every device process it waited for.
std::optional<Run> RunProgram(const QString& program, const QStringList& args) {
    std::vector<std::string> words{program.toStdString()};
    for (const QString& a : args)
        words.push_back(a.toStdString());
    std::vector<char*> argv;
    for (std::string& w : words)
        argv.push_back(w.data());
    argv.push_back(nullptr);
    QElapsedTimer t;
    t.start();
    // The devices' lines and the runs' messages would bury the table.
    posix_spawn_file_actions_t quiet;
    posix_spawn_file_actions_init(&quiet);
    posix_spawn_file_actions_addopen(&quiet, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&quiet, 2, "/dev/null", O_WRONLY, 0);
    pid_t pid = 0;
    const int spawned = posix_spawn(&pid, argv[0], &quiet, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&quiet);
    if (spawned != 0)
        return std::nullopt;
    int status = 0;
    rusage usage{};
    if (wait4(pid, &status, 0, &usage) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
        return std::nullopt;
    return Run{double(t.nsecsElapsed()) / 1e6, usage.ru_maxrss};
}

} // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QCoreApplication app(argc, argv);
    const QString program = QCoreApplication::applicationDirPath() + "/../app/VelkorQ9";
    QTemporaryDir dir;

    std::vector<std::unique_ptr<Simulator>> devices;
    for (int i = 0; i < kSizes[std::size(kSizes) - 1]; ++i) {
        auto sim = std::make_unique<Simulator>(); // 19200 baud, 20 ms: the defaults
        QString error;
        if (!sim->Start(&error)) {
            std::fprintf(stderr, "simulator: %s\n", qPrintable(error));
            return 1;
        }
        devices.push_back(std::move(sim));
    }
    const QString templateFile = dir.filePath("template.ini");
    if (!RunProgram(program,
                    {"--batch", "--port", devices[0]->PortName(), "read-all", templateFile})) {
        std::fprintf(stderr, "cannot read the template from a simulator\n");
        return 1;
    }

    std::printf("Fleet mode of VelkorQ9, devices paced at 19200 baud with 20 ms latency, "
                "each in a process of its own\n\n");
    std::printf("%-10s %8s %12s %10s %16s\n", "command", "devices", "wall (ms)", "ratio",
                "peak RSS (MiB)");
    int failures = 0;
    for (const char* command : {"read-all", "write-all"}) {
        double single = 0;
        for (const int n : kSizes) {
            const QString plan = dir.filePath(QString("plan%1.csv").arg(n));
            QFile f(plan);
            f.open(QIODevice::WriteOnly);
            f.write("port\n");
            for (int i = 0; i < n; ++i)
                f.write(devices[i]->PortName().toUtf8() + "\n");
            f.close();
            const QString file =
                QString(command) == "read-all" ? dir.filePath("read-{port}.ini") : templateFile;
            const std::optional<Run> run =
                RunProgram(program, {"--batch", "--fleet", plan, command, file});
            if (!run) {
                std::printf("%-10s %8d %12s\n", command, n, "failed");
                ++failures;
                continue;
            }
            if (n == 1)
                single = run->wallMs;
            std::printf("%-10s %8d %12.0f %10.2f %16.1f\n", command, n, run->wallMs,
                        single > 0 ? run->wallMs / single : 0.0, double(run->peakKb) / 1024.0);
            std::fflush(stdout);
        }
    }
    return failures == 0 ? 0 : 1;
}
