// velkor-sim: a simulated communicator on a pseudo-terminal, for trying the
// configurator or a terminal program without the device.

#include "sim/SimCommandLine.h"
#include "sim/Simulator.h"
#include "sim/TcpBridge.h"

#include <QFile>
#include <QFileInfo>
#include <QStringList>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <pthread.h>
#include <unistd.h>

namespace {

// Flushes after every text, so messages appear at once even when the output goes to a pipe.
void Print(FILE* to, const QString& text) {
    std::fputs(text.toLocal8Bit().constData(), to);
    std::fflush(to);
}

// A symlink already at the path is ours from an earlier run; a file is not.
bool MakeLink(const QString& target, const QString& path, QString* error) {
    // Only a symlink is removed. A regular file at the path makes symlink fail with the reason
    // reported, so the file is never replaced; error must not be null.
    const QByteArray p = QFile::encodeName(path);
    if (QFileInfo(path).isSymLink())
        ::unlink(p.constData());
    if (::symlink(QFile::encodeName(target).constData(), p.constData()) != 0) {
        *error = path + QStringLiteral(": ") + QString::fromLocal8Bit(std::strerror(errno));
        return false;
    }
    return true;
}

} // namespace

int main(int argc, char** argv) {
    QStringList args;
    // Every word is passed to Parse, the program name included.
    for (int i = 0; i < argc; ++i)
        args << QString::fromLocal8Bit(argv[i]);
    const SimCommandLine cl = SimCommandLine::Parse(args);
    // A usage error exits with 2, a start-up failure with 1, and help, version or a normal stop
    // with 0.
    if (!cl.error.isEmpty()) {
        Print(stderr, QStringLiteral("velkor-sim: ") + cl.error + QStringLiteral("\n\n") +
                          SimCommandLine::Usage());
        return 2;
    }
    if (cl.help || cl.version) {
        Print(stdout, SimCommandLine::NameAndVersion() +
                          (cl.help ? QLatin1Char('\n') + SimCommandLine::Usage() : QString()));
        return 0;
    }

    // Blocked before the serving thread starts, so only sigwait below sees them.
    sigset_t stopSignals;
    sigemptyset(&stopSignals);
    sigaddset(&stopSignals, SIGINT);
    sigaddset(&stopSignals, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);

    Simulator sim(cl.options);
    QString error;
    if (!sim.Start(&error)) {
        Print(stderr, QStringLiteral("velkor-sim: ") + error + QLatin1Char('\n'));
        return 1;
    }
    // The link and the TCP bridge both use the simulator's port name, so they can only be set up
    // after Start succeeds; a TCP port of zero or less means no bridge.
    if (!cl.linkPath.isEmpty() && !MakeLink(sim.PortName(), cl.linkPath, &error)) {
        Print(stderr, QStringLiteral("velkor-sim: ") + error + QLatin1Char('\n'));
        return 1;
    }
    TcpBridge tcp;
    if (cl.tcpPort > 0 && !tcp.Start(sim.PortName(), quint16(cl.tcpPort), &error)) {
        Print(stderr, QStringLiteral("velkor-sim: ") + error + QLatin1Char('\n'));
        return 1;
    }
    // The port name is the only line written to stdout; every notice goes to stderr.
    Print(stdout, sim.PortName() + QLatin1Char('\n'));
    if (cl.tcpPort > 0)
        Print(stderr, QStringLiteral("velkor-sim: also on tcp://127.0.0.1:%1\n").arg(tcp.Port()));
    if (!cl.linkPath.isEmpty())
        Print(stderr, QStringLiteral("velkor-sim: %1 -> %2\n").arg(cl.linkPath, sim.PortName()));
    // For the older device, the firmware text comes from the options rather than from the running
    // simulator.
    const QString firmware =
        cl.options.legacy ? cl.options.legacyDevice.firmware + QStringLiteral(" (older device)")
                          : sim.Firmware();
    Print(stderr,
          QStringLiteral("velkor-sim: %1%2 on %3, stop with Ctrl+C\n")
              .arg(firmware,
                   cl.options.modem ? QStringLiteral(" behind a modem (ATD to call)") : QString(),
                   sim.PortName()));

    int signal = 0;
    // Blocks until SIGINT or SIGTERM arrives. Then the bridge, which holds the simulator's line
    // open, is stopped before the simulator, and the link is removed last.
    sigwait(&stopSignals, &signal);
    tcp.Stop();
    sim.Stop();
    if (!cl.linkPath.isEmpty())
        ::unlink(QFile::encodeName(cl.linkPath).constData());
    return 0;
}
