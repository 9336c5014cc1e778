/*
 * Tests the system serial port against in-memory lines. A line offered by name through memorylines
 * opens like a port of that name, while the test plays the device on the line's Device side. The
 * checks cover data in both directions, input arriving in parts, open failures for a missing,
 * closed or busy line, and a line the device closes. LinkFailure turns each failure into text that
 * must match PortProblemText for the expected problem. Timing cases act from a second thread after
 * kLateActionMs while the port waits.
 */
#include "common/MemoryLine.h"
#include "serial/CommException.h"
#include "serial/PortProblem.h"
#include "serial/SerialPort.h"
#include "support/LinkFailure.h"

#include <QElapsedTimer>

#include <gtest/gtest.h>

#include <thread>

namespace {

using Side = MemoryLine::Side;
// kLongWaitMs bounds each wait so a fault shows as a slow test rather than a hang; kPromptMs is
// the most an early-failing wait may take; kLateActionMs delays the device thread so the port is
// already waiting.
constexpr int kLongWaitMs = 5000;
constexpr int kPromptMs = 1000;
constexpr int kLateActionMs = 50;

// A line offered under a name for the test's lifetime, as the simulator offers it.
struct OfferedLine {
    // Offered in the constructor and withdrawn in the destructor, so the name stays valid for the
    // whole test on every exit path.
    OfferedLine() : line(std::make_shared<MemoryLine>()), name(memorylines::Offer(line)) {}
    ~OfferedLine() { memorylines::Withdraw(name); }
    std::shared_ptr<MemoryLine> line;
    QString name;
};

// Builds the expected message for a problem on a port, with the remaining fields left empty.
QString Text(PortProblem problem, const QString& port) {
    return PortProblemText({problem, port, {}, {}, {}});
}

} // namespace

TEST(MemorySerialPort, TheSystemPortOpensAMemoryLineByNameAndTalksBothWays) {
    OfferedLine offered;
    const std::unique_ptr<SerialPort> port = MakeSystemSerialPort();
    port->Open(offered.name, 19200);
    ASSERT_TRUE(port->IsOpen());
    EXPECT_EQ(port->Name(), offered.name);
    port->SetDtr(true); // no modem lines: taken and ignored
    port->SetRts(false);

    port->WriteAll("+v\r");
    EXPECT_EQ(offered.line->Read(Side::Device, 0), QByteArray("+v\r"));

    ASSERT_TRUE(offered.line->Write(Side::Device, ">REV 11.004.335\r\n"));
    ASSERT_TRUE(offered.line->Write(Side::Device, "OK\r\n"));
    EXPECT_TRUE(port->WaitForInput(0));
    // 21 bytes: ">REV 11.004.335\r\n" is 17 and "OK\r\n" is 4.
    EXPECT_EQ(port->PendingInput(), 21);
    EXPECT_EQ(port->ReadAll(), QByteArray(">REV 11.004.335\r\nOK\r\n"));
    EXPECT_EQ(port->PendingInput(), 0);

    offered.line->Write(Side::Device, "stale");
    port->PurgeInput();
    port->PurgeOutput();
    EXPECT_EQ(port->PendingInput(), 0);

    port->Close();
    EXPECT_FALSE(port->IsOpen());
    EXPECT_EQ(port->PendingInput(), 0);
    EXPECT_FALSE(offered.line->IsClosed()) << "the program closing its port leaves the device's line";
}

TEST(MemorySerialPort, WaitsUntilTheReplyComesInParts) {
    OfferedLine offered;
    const std::unique_ptr<SerialPort> port = MakeSystemSerialPort();
    port->Open(offered.name, 19200);
    std::thread device([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(kLateActionMs));
        offered.line->Write(Side::Device, "O");
        std::this_thread::sleep_for(std::chrono::milliseconds(kLateActionMs));
        offered.line->Write(Side::Device, "K\r\n");
    });
    QByteArray got;
    // Up to ten waits of 5 s each, adding what arrived, until the terminator is in. The two writes
    // 50 ms apart may come in one read or in two.
    for (int i = 0; i < 10 && !got.endsWith("\r\n"); ++i)
        if (port->WaitForInput(kLongWaitMs))
            got += port->ReadAll();
    device.join();
    EXPECT_EQ(got, QByteArray("OK\r\n"));
}

TEST(MemorySerialPort, OpenFailsWithTheReasonForAMissingOrTakenLine) {
    OfferedLine taken;
    const std::unique_ptr<SerialPort> first = MakeSystemSerialPort();
    first->Open(taken.name, 19200);
    OfferedLine closed;
    closed.line->Close();
    const QString gone = QStringLiteral("memory://999999");
    struct Case {
        QString name;
        QString message;
    };
    // A name never offered and a line the device closed both count as Missing; a line another port
    // holds counts as Busy.
    const Case cases[] = {
        {gone, Text(PortProblem::Missing, gone)},
        {closed.name, Text(PortProblem::Missing, closed.name)},
        {taken.name, Text(PortProblem::Busy, taken.name)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name.toStdString());
        const std::unique_ptr<SerialPort> port = MakeSystemSerialPort();
        EXPECT_EQ(LinkFailure([&] { port->Open(c.name, 19200); }), c.message);
        EXPECT_FALSE(port->IsOpen());
    }
    first->Close();
    const std::unique_ptr<SerialPort> again = MakeSystemSerialPort();
    // LinkFailure yields an empty string when the call does not fail, so this shows the line is
    // free once the first port has closed.
    EXPECT_EQ(LinkFailure([&] { again->Open(taken.name, 19200); }), QString()) << "free once closed";
}

TEST(MemorySerialPort, ALineClosedByTheDeviceFailsOnceItsLastBytesAreRead) {
    OfferedLine offered;
    const std::unique_ptr<SerialPort> port = MakeSystemSerialPort();
    port->Open(offered.name, 19200);
    offered.line->Write(Side::Device, "OK\r\n");
    offered.line->Close();
    const QString vanished = Text(PortProblem::Vanished, offered.name);

    EXPECT_EQ(port->PendingInput(), 4);
    // Bytes written before the close are still delivered; only the next use fails, and that
    // failure closes the port.
    EXPECT_EQ(port->ReadAll(), QByteArray("OK\r\n"));
    EXPECT_EQ(LinkFailure([&] { port->PendingInput(); }), vanished);
    EXPECT_FALSE(port->IsOpen());
    // Every later use says so too, until the port is opened again.
    EXPECT_EQ(LinkFailure([&] { port->WaitForInput(0); }), vanished);
    EXPECT_EQ(LinkFailure([&] { port->WriteAll("+v\r"); }), vanished);

    // A write to the dead line fails the same way.
    OfferedLine other;
    port->Open(other.name, 19200);
    other.line->Close();
    EXPECT_EQ(LinkFailure([&] { port->WriteAll("+v\r"); }), Text(PortProblem::Vanished, other.name));
}

TEST(MemorySerialPort, AWaitOnALineThatGoesAwayFailsAtOnce) {
    OfferedLine offered;
    const std::unique_ptr<SerialPort> port = MakeSystemSerialPort();
    port->Open(offered.name, 19200);
    std::thread device([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(kLateActionMs));
        offered.line->Close();
    });
    QElapsedTimer t;
    t.start();
    EXPECT_EQ(LinkFailure([&] { port->WaitForInput(kLongWaitMs); }),
              Text(PortProblem::Vanished, offered.name));
    // The wait allows 5 s but must end within 1 s, because the close wakes it.
    EXPECT_LT(t.elapsed(), kPromptMs);
    device.join();
}
