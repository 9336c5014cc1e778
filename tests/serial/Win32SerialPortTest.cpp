/*
 * Tests Win32SerialPort: how port names map to device paths, the Missing message for an absent
 * port, the numeric order of SystemSerialPorts, and a round trip with a simulated device through
 * MakeSystemSerialPort, once from the test thread and once from a thread of its own. The two
 * round-trip tests skip unless VELKOR_TEST_PORT names the port to use.
 */
#include "serial/CommException.h"
#include "serial/PortProblem.h"
#include "serial/Win32SerialPort.h"
#include "support/LinkFailure.h"

#include <QElapsedTimer>
#include <QThread>

#include <gtest/gtest.h>

// Run by scripts/windows.sh under Wine, with VELKOR_TEST_PORT naming a COM
// port that velkor-sim serves.

namespace {

QString TestPort() {
    return qEnvironmentVariable("VELKOR_TEST_PORT");
}

} // namespace

TEST(Win32SerialPort, EveryPortOpensByItsDevicePath) {
    const struct {
        const char* name;
        const char* path;
    } cases[] = {{"COM1", "\\\\.\\COM1"}, {"COM12", "\\\\.\\COM12"}, {"\\\\.\\COM3", "\\\\.\\COM3"}, {" COM5 ", "\\\\.\\COM5"}};
    for (const auto& c : cases)
        EXPECT_EQ(Win32SerialPort::DevicePath(QString::fromLatin1(c.name)), QString::fromLatin1(c.path)) << c.name;
}

TEST(Win32SerialPort, AMissingPortSaysSoByName) {
    // COM231 is taken to be absent; the failed open must leave the port closed, with zero pending
    // and a wait that returns false.
    const QString name = QStringLiteral("COM231");
    Win32SerialPort port;
    EXPECT_EQ(LinkFailure([&] { port.Open(name, 19200); }),
              PortProblemText({PortProblem::Missing, name, {}, {}, {}}));
    EXPECT_FALSE(port.IsOpen());
    EXPECT_EQ(port.PendingInput(), 0);
    EXPECT_FALSE(port.WaitForInput(10));
}

TEST(Win32SerialPort, PortsAreListedByNumber) {
    const QStringList ports = SystemSerialPorts();
    for (qsizetype i = 1; i < ports.size(); ++i) {
        // mid(3) drops the COM prefix so names compare as integers: COM2 must come before COM10,
        // which a text sort would reverse.
        const int a = ports[i - 1].mid(3).toInt(), b = ports[i].mid(3).toInt();
        EXPECT_LT(a, b) << ports.join(QLatin1Char(' ')).toStdString();
    }
    // Wine's dosdevices links are no DOS devices to list: COM5 opens, unlisted.
}

TEST(Win32SerialPort, TalksToTheSimulatedDevice) {
    if (TestPort().isEmpty())
        GTEST_SKIP() << "VELKOR_TEST_PORT names no simulated device";
    const std::unique_ptr<SerialPort> port = MakeSystemSerialPort();
    port->Open(TestPort(), 19200);
    ASSERT_TRUE(port->IsOpen());
    port->SetDtr(true); // a pseudo-terminal has no modem lines: ignored
    port->SetRts(true);
    // Purging first drops anything left from an earlier session, so the bytes read next answer
    // this command.
    port->PurgeInput();
    port->PurgeOutput();
    port->WriteAll("+v\r");
    QByteArray reply;
    QElapsedTimer t;
    t.start();
    // Accumulates input in waits of up to 100 ms until the reply ends with OK or three seconds
    // pass.
    while (!reply.endsWith("OK\r\n") && t.elapsed() < 3000)
        if (port->WaitForInput(100))
            reply += port->ReadAll();
    EXPECT_TRUE(reply.startsWith(">REV ")) << reply.toStdString();
    EXPECT_TRUE(reply.endsWith("\r\nOK\r\n")) << reply.toStdString();
    EXPECT_EQ(port->PendingInput(), 0);
    port->Close();
    EXPECT_FALSE(port->IsOpen());
}

// VelkorGSM's link thread makes, uses and closes its port in a thread of its own.
TEST(Win32SerialPort, ServesALinkThreadOfItsOwn) {
    if (TestPort().isEmpty())
        GTEST_SKIP() << "VELKOR_TEST_PORT names no simulated device";
    QByteArray reply;
    QString failure;
    // The port is made, used and closed inside the thread, and any link failure leaves it as text
    // in failure; reply and failure are read only after wait returns.
    std::unique_ptr<QThread> link(QThread::create([&] {
        failure = LinkFailure([&] {
            const std::unique_ptr<SerialPort> port = MakeSystemSerialPort();
            port->Open(TestPort(), 19200);
            port->WriteAll("+v\r");
            QElapsedTimer t;
            t.start();
            while (!reply.endsWith("OK\r\n") && t.elapsed() < 3000)
                if (port->WaitForInput(100))
                    reply += port->ReadAll();
            port->Close();
        });
    }));
    link->start();
    // wait returns false if the thread still runs after ten seconds, failing the test instead of
    // hanging it.
    ASSERT_TRUE(link->wait(10000));
    EXPECT_EQ(failure, QString());
    EXPECT_TRUE(reply.startsWith(">REV ")) << reply.toStdString();
}
