/*
 * Runs the built simulator program as a child process and talks to it through the real link and
 * protocol classes, then checks its command-line parser directly. Each process test calls
 * StartProgram to get the device path the program prints first. It then opens a link to that path,
 * a symlink or a TCP port, asks for the version with "v", and terminates the program. The first
 * test runs the program twice on the same state and log files, so a parameter written in the first
 * run must be read back in the second, and the log must hold one version exchange per run.
 */
#include "q9/link/ComPortWorker.h"
#include "q9/protocol/DevVelkorQ9.h"
#include "sim/SimCommandLine.h"

#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTcpServer>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// Upper bound for the child process to start, to print its first line and to finish.
constexpr int kProcessWaitMs = 5000;
constexpr int kVersionWaitMs = 3000;

// Starts the program and gives the port name it prints.
QString StartProgram(QProcess& p, const QStringList& args) {
    p.start(QStringLiteral(VELKOR_SIM_PROGRAM), args);
    if (!p.waitForStarted(kProcessWaitMs))
        return {};
    // Stops on a complete line or when a wait times out; readLine then returns whatever is
    // buffered, possibly nothing, which fails the caller's "/dev/" check.
    while (!p.canReadLine() && p.waitForReadyRead(kProcessWaitMs)) {
    }
    // Trimmed so the trailing newline does not spoil the comparisons with "/dev/" and with the
    // symlink target.
    return QString::fromLocal8Bit(p.readLine()).trimmed();
}

} // namespace

TEST(SimProgram, PrintsItsPortAndServesUntilTerminated) {
    QTemporaryDir dir;
    const QString linkPath = dir.filePath("ttyVelkor");
    const QString state = dir.filePath("state.ini");
    const QString logFile = dir.filePath("frames.log");
    // Both runs use these same arguments, so the second run finds the state and log files left by
    // the first.
    const QStringList args{"--firmware", "REV 11.002.041", "--latency", "0",     "--baud",  "0",
                           "--link",     linkPath,         "--log",     logFile, "--state", state};

    // Run 0 writes parameter G and run 1 only reads it, so in run 1 the value can only come from
    // the state file kept in dir between the two processes.
    for (int run = 0; run < 2; ++run) {
        QProcess p;
        const QString port = StartProgram(p, args);
        ASSERT_TRUE(port.startsWith("/dev/")) << port.toStdString();
        // The --link path must resolve to the very device the program printed.
        EXPECT_EQ(QFileInfo(linkPath).symLinkTarget(), port);
        {
            // The inner scope destroys link and dev before the program is terminated.
            TComPortWorker link(true);
            link.OpenPort(linkPath);
            TDevVelkorQ9 dev(link, nullptr);
            QString value;
            ASSERT_TRUE(dev.Execute("v", value, kVersionWaitMs, true));
            EXPECT_EQ(value, "REV 11.002.041");
            if (run == 0) {
                // The frame is the parameter letter followed by its value; ReadParam("G") below
                // expects only the value.
                EXPECT_TRUE(dev.WriteParam("Gapn.test"));
            }
            ASSERT_TRUE(dev.ReadParam("G", value));
            EXPECT_EQ(value, "apn.test") << "run " << run;
        }
        p.terminate();
        ASSERT_TRUE(p.waitForFinished(kProcessWaitMs));
        EXPECT_EQ(p.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(p.exitCode(), 0);
        // The symlink must be gone after termination, because the next run creates it again at the
        // same path.
        EXPECT_FALSE(QFileInfo(linkPath).isSymLink()) << "the link goes with the program";
    }
    QFile f(logFile);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray log = f.readAll();
    // The log escapes CR and LF inside a frame and ends each entry with a real newline; two runs
    // give exactly two version requests and two replies.
    EXPECT_EQ(log.count(" RX +v\\r\n"), 2);
    EXPECT_EQ(log.count(" TX >REV 11.002.041\\r\\nOK\\r\\n\n"), 2);
}

TEST(SimProgram, PutsAModemInFrontOfTheDevice) {
    QProcess p;
    const QString port =
        StartProgram(p, {"--modem", "--dial-delay", "0", "--latency", "0", "--baud", "0"});
    ASSERT_TRUE(port.startsWith("/dev/")) << port.toStdString();
    {
        TComPortWorker link(false);
        link.OpenPort(port);
        TDevVelkorQ9 dev(link, nullptr);
        // Dials before any device command and expects CONNECT 9600 in reply.
        link.Send("ATD 123\r\n");
        EXPECT_TRUE(link.CheckReply("CONNECT 9600", kVersionWaitMs));
        QString value;
        ASSERT_TRUE(dev.Execute("v", value, kVersionWaitMs, true));
        // No --firmware was given, so the reply must equal the default firmware of SimOptions.
        EXPECT_EQ(value, SimOptions().firmware);
    }
    p.terminate();
    ASSERT_TRUE(p.waitForFinished(kProcessWaitMs));
}

TEST(SimProgram, ServesTheLineOnTcpToo) {
    QTcpServer probe;  // a free port for the program
    ASSERT_TRUE(probe.listen(QHostAddress::LocalHost));
    const QString tcp = QString::number(probe.serverPort());
    // Closed again so the program can listen on this number, which is kept in tcp.
    probe.close();
    QProcess p;
    const QString port = StartProgram(p, {"--tcp", tcp, "--latency", "0", "--baud", "0"});
    // The program prints a device path even when it also serves TCP.
    ASSERT_TRUE(port.startsWith("/dev/")) << port.toStdString();
    {
        TComPortWorker link(true);
        link.OpenPort("tcp://127.0.0.1:" + tcp);
        TDevVelkorQ9 dev(link, nullptr);
        QString value;
        ASSERT_TRUE(dev.Execute("v", value, kVersionWaitMs, true));
        EXPECT_EQ(value, SimOptions().firmware);
    }
    p.terminate();
    ASSERT_TRUE(p.waitForFinished(kProcessWaitMs));
}

TEST(SimProgram, RefusesBadOptions) {
    QProcess p;
    p.start(QStringLiteral(VELKOR_SIM_PROGRAM), {"--firmware", "11.4"});
    ASSERT_TRUE(p.waitForFinished(kProcessWaitMs));
    // Rejected options give exit code 2, and the offending option is named on stderr.
    EXPECT_EQ(p.exitCode(), 2);
    EXPECT_TRUE(p.readAllStandardError().contains("--firmware"));
}

TEST(SimCommandLine, ParsesEveryOption) {
    const SimCommandLine cl =
        SimCommandLine::Parse({"velkor-sim", "--firmware",     "REV 11.002.035", "--panel-type",
                               "c7",         "--master-key",   "0042",           "--history",
                               "500",        "--wrapped",      "--latency",      "5",
                               "--baud",     "9600",           "--link",         "/tmp/q9",
                               "--log",      "f.log",          "--state",        "s.ini",
                               "--modem",    "--registration", "0, 5",           "--dial-delay",
                               "10"});
    ASSERT_TRUE(cl.error.isEmpty()) << cl.error.toStdString();
    EXPECT_FALSE(cl.help);
    EXPECT_EQ(cl.options.firmware, "REV 11.002.035");
    // "c7" is read as hexadecimal, giving 0xC7.
    EXPECT_EQ(cl.options.panelType, 0xC7);
    EXPECT_EQ(cl.options.masterKey, "0042");
    EXPECT_EQ(cl.options.historySize, 500);
    EXPECT_TRUE(cl.options.wrapped);
    EXPECT_EQ(cl.options.latencyMs, 5);
    EXPECT_EQ(cl.options.baud, 9600);
    EXPECT_EQ(cl.linkPath, "/tmp/q9");
    EXPECT_EQ(cl.options.logFile, "f.log");
    EXPECT_EQ(cl.options.stateFile, "s.ini");
    EXPECT_TRUE(cl.options.modem);
    EXPECT_EQ(cl.options.registration, "0, 5");
    EXPECT_EQ(cl.options.dialDelayMs, 10);

    // With no options, the parsed values equal a default SimOptions and both flags stay off.
    const SimCommandLine defaults = SimCommandLine::Parse({"velkor-sim"});
    EXPECT_TRUE(defaults.error.isEmpty());
    EXPECT_EQ(defaults.options.firmware, SimOptions().firmware);
    EXPECT_FALSE(defaults.options.wrapped);
    EXPECT_FALSE(defaults.options.modem);
    EXPECT_TRUE(SimCommandLine::Parse({"velkor-sim", "--help"}).help);
}

TEST(SimCommandLine, RefusesBadValues) {
    // Each entry must fail on its own: a negative or non-numeric number, a master key of five
    // digits or with a letter ("0042" passes), a registration with a semicolon or only one value
    // ("0, 5" passes), an unknown option and a stray word.
    const QStringList bad[] = {
        {"--firmware", "REV 11.004"},
        {"--panel-type", "100"},
        {"--panel-type", "xy"},
        {"--master-key", "12345"},
        {"--master-key", "12a4"},
        {"--history", "-1"},
        {"--latency", "soon"},
        {"--baud", "-9600"},
        {"--registration", "0;5"},
        {"--registration", "1"},
        {"--dial-delay", "-1"},
        {"--frobnicate"},
        {"stray"},
    };
    for (const QStringList& args : bad) {
        // The program name is put first as in the valid cases, so only the bad arguments can cause
        // the error.
        const SimCommandLine cl = SimCommandLine::Parse(QStringList{"velkor-sim"} + args);
        EXPECT_FALSE(cl.error.isEmpty()) << args.join(' ').toStdString();
    }
}
