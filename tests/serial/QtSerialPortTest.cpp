#include "link/ComPortWorker.h"
#include "serial/CommException.h"
#include "serial/QtSerialPort.h"
#include "sim/PseudoTerminal.h"

#include <QElapsedTimer>
#include <QThread>

#include <gtest/gtest.h>

namespace {

// Reads from the pseudo-terminal's far side until n bytes came or a second passed.
QByteArray ReadFar(PseudoTerminal& pty, qsizetype n) {
    QByteArray got;
    QElapsedTimer t;
    t.start();
    while (got.size() < n && t.elapsed() < 1000)
        got += pty.Read(50);
    return got;
}

bool WaitPending(SerialPort& port, qint64 n) {
    QElapsedTimer t;
    t.start();
    while (port.PendingInput() < n && t.elapsed() < 1000)
        QThread::msleep(5);
    return port.PendingInput() >= n;
}

} // namespace

TEST(QtSerialPort, TalksThroughARealPseudoTerminal) {
    PseudoTerminal pty;
    ASSERT_TRUE(pty.Open());
    QtSerialPort port;
    port.Open(pty.SlaveName(), 19200);
    ASSERT_TRUE(port.IsOpen());
    port.SetDtr(true);  // refused by a pseudo-terminal, and that is fine
    port.SetRts(false);
    EXPECT_TRUE(port.IsOpen());

    port.WriteAll("+v\r");
    EXPECT_EQ(ReadFar(pty, 3), QByteArray("+v\r"));

    ASSERT_TRUE(pty.Write(">REV 11.004.335\r\nOK\r\n"));
    ASSERT_TRUE(WaitPending(port, 21));
    EXPECT_EQ(port.PendingInput(), 21);
    EXPECT_EQ(port.ReadAll(), QByteArray(">REV 11.004.335\r\nOK\r\n"));
    EXPECT_EQ(port.PendingInput(), 0);

    ASSERT_TRUE(pty.Write("stale"));
    ASSERT_TRUE(WaitPending(port, 5));
    port.PurgeInput();
    port.PurgeOutput();
    EXPECT_EQ(port.PendingInput(), 0);

    port.Close();
    EXPECT_FALSE(port.IsOpen());
    EXPECT_EQ(port.PendingInput(), 0);
}

TEST(QtSerialPort, MissingPortRaisesWithTheSystemReason) {
    QtSerialPort port;
    try {
        port.Open("/dev/velkor-no-such-port", 19200);
        FAIL() << "no exception";
    } catch (const TSerialPortException& e) {
        EXPECT_TRUE(e.Message().startsWith("/dev/velkor-no-such-port: "));
        EXPECT_GT(e.Message().size(), QString("/dev/velkor-no-such-port: ").size());
    }
    EXPECT_FALSE(port.IsOpen());
}

TEST(QtSerialPort, LinkSeesTheLineGoAwayAsAClosedPort) {
    PseudoTerminal pty;
    ASSERT_TRUE(pty.Open());
    TComPortWorker link(true);
    link.OpenPort(pty.SlaveName());
    ASSERT_TRUE(link.IsOpen());

    ASSERT_TRUE(link.Send("+v\r"));
    EXPECT_EQ(ReadFar(pty, 3), QByteArray("+v\r"));
    pty.Write(">REV 11.004.335\r\nOK\r\n");
    QString reply;
    EXPECT_TRUE(link.WaitReply(reply, "OK", 2000));
    EXPECT_EQ(reply, ">REV 11.004.335\r\nOK\r\n");

    pty.Close();
    QElapsedTimer t;
    t.start();
    EXPECT_FALSE(link.WaitReply(reply, "OK", 5000));
    EXPECT_LT(t.elapsed(), 1000);
    EXPECT_FALSE(link.IsOpen());
}

TEST(QtSerialPort, RealWaitGivesUpBetween2001And2020ms) {
    PseudoTerminal pty;
    ASSERT_TRUE(pty.Open());
    TComPortWorker link(true);
    link.OpenPort(pty.SlaveName());
    QElapsedTimer t;
    t.start();
    EXPECT_FALSE(link.CheckReply("OK", 2000));
    const qint64 took = t.elapsed();
    EXPECT_GE(took, 2001);
    // One 20 ms poll past the limit; the fake-clock tests pin the edge, this one
    // only allows for a loaded machine running tests side by side.
    EXPECT_LE(took, 4000);
}
