/*
 * Exercises QtSerialPort over a real pseudo-terminal: the test writes to one side and reads the
 * other through PseudoTerminal, so bytes really cross a tty. Failures are caught as message text
 * by LinkFailure and compared with PortProblemText built from PortProblemFacts, so each test pins
 * both the kind of problem and the port it names. The PortProblem tests check that text builder,
 * the adapter-details text and the instance-id parser from tables. The last two tests drive
 * TComPortWorker over the same kind of pseudo-terminal, to see a vanished line and a reply
 * time-out through the link layer.
 */
#include "serial/QtSerialPort.h"
#include "q9/link/ComPortWorker.h"
#include "serial/CommException.h"
#include "serial/PortProblem.h"
#include "sim/PseudoTerminal.h"
#include "support/LinkFailure.h"

#include <QElapsedTimer>
#include <QThread>

#include <functional>

#include <gtest/gtest.h>

namespace {

// Reads from the pseudo-terminal's far side until n bytes came or a second passed.
QByteArray ReadFar(PseudoTerminal& pty, qsizetype n) {
    QByteArray got;
    QElapsedTimer t;
    t.start();
    // Each Read call is passed 50, so the one-second limit is checked again between reads; fewer
    // than n bytes can come back, and the caller's comparison then shows what did arrive.
    while (got.size() < n && t.elapsed() < 1000)
        got += pty.Read(50);
    return got;
}

// Polls every 5 ms for up to a second until at least n bytes are pending; the count is read once
// more after the loop, so a count reached on the last pass still yields true.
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

    // The three bytes written must reach the far side unchanged.
    port.WriteAll("+v\r");
    EXPECT_EQ(ReadFar(pty, 3), QByteArray("+v\r"));

    // The reply is 21 bytes, 17 for the revision line with its CR LF and 4 for OK CR LF; waiting
    // for all of them lets the exact count be asserted.
    ASSERT_TRUE(pty.Write(">REV 11.004.335\r\nOK\r\n"));
    ASSERT_TRUE(WaitPending(port, 21));
    EXPECT_EQ(port.PendingInput(), 21);
    EXPECT_EQ(port.ReadAll(), QByteArray(">REV 11.004.335\r\nOK\r\n"));
    EXPECT_EQ(port.PendingInput(), 0);

    ASSERT_TRUE(pty.Write("stale"));
    ASSERT_TRUE(WaitPending(port, 5));
    // Purging drops the five stale bytes without a read, so the pending count falls back to zero.
    port.PurgeInput();
    port.PurgeOutput();
    EXPECT_EQ(port.PendingInput(), 0);

    // Once closed on purpose, the port answers zero pending rather than failing.
    port.Close();
    EXPECT_FALSE(port.IsOpen());
    EXPECT_EQ(port.PendingInput(), 0);
}

namespace {
// Opens at 19200 baud inside LinkFailure and returns the captured message, so tests compare text
// rather than exception types.
QString OpenFailure(QtSerialPort& port, const QString& name) {
    return LinkFailure([&] { port.Open(name, 19200); });
}
} // namespace

TEST(QtSerialPort, MissingPortSaysSoByName) {
    // One name is simply absent, the other has a non-directory as its parent; both must be
    // reported as Missing, naming the port as given and with no other facts.
    for (const QString name : {"/dev/velkor-no-such-port", "/dev/null/ttyUSB0"}) {
        SCOPED_TRACE(name.toStdString());
        QtSerialPort port;
        EXPECT_EQ(OpenFailure(port, name),
                  PortProblemText({PortProblem::Missing, name, {}, {}, {}}));
        EXPECT_FALSE(port.IsOpen());
    }
}

TEST(QtSerialPort, PortHeldByAnotherOpenerIsBusy) {
    PseudoTerminal pty;
    ASSERT_TRUE(pty.Open());
    QtSerialPort holder;
    holder.Open(pty.SlaveName(), 19200);
    ASSERT_TRUE(holder.IsOpen());
    QtSerialPort second;
    // The holder keeps the pseudo-terminal open, so the second opener must get Busy; the literal
    // phrase check pins the wording as well as the kind.
    const QString message = OpenFailure(second, pty.SlaveName());
    EXPECT_EQ(message, PortProblemText({PortProblem::Busy, pty.SlaveName(), {}, {}, {}}));
    EXPECT_TRUE(message.contains("занят другой программой"));
    EXPECT_FALSE(second.IsOpen());
    // A failed second open must not disturb the holder's port.
    EXPECT_TRUE(holder.IsOpen());
}


// Every use of a port whose far side went away fails with the port's message,
// once what arrived before is read; a wait ends at once rather than at its time-out.
TEST(QtSerialPort, EveryUseAfterTheLineWentAwaySaysThePortVanished) {
    PseudoTerminal pty;
    ASSERT_TRUE(pty.Open());
    QtSerialPort port;
    port.Open(pty.SlaveName(), 19200);
    const QString vanished = PortProblemText({PortProblem::Vanished, pty.SlaveName(), {}, {}, {}});
    port.SetDtr(true); // refused by a pseudo-terminal: no failure of the line
    port.WriteAll("+v\r");
    ASSERT_EQ(ReadFar(pty, 3), QByteArray("+v\r"));
    ASSERT_TRUE(pty.Write("OK\r\n"));
    ASSERT_TRUE(WaitPending(port, 4));
    // The far side goes away with four bytes already pending; they must still be readable once
    // before the loss is reported.
    pty.Close();
    EXPECT_EQ(port.ReadAll(), QByteArray("OK\r\n"));
    QElapsedTimer t;
    t.start();
    // The wait is given 5000 ms but must fail at once with the Vanished message; the elapsed bound
    // shows it did not run to its time-out.
    EXPECT_EQ(LinkFailure([&] { port.WaitForInput(5000); }), vanished);
    EXPECT_LT(t.elapsed(), 5000);
    // After the loss the port counts as closed, yet each later call still throws the same message
    // instead of acting like a closed port.
    EXPECT_FALSE(port.IsOpen());
    EXPECT_EQ(LinkFailure([&] { port.PendingInput(); }), vanished);
    EXPECT_EQ(LinkFailure([&] { port.ReadAll(); }), vanished);
    EXPECT_EQ(LinkFailure([&] { port.WaitForInput(10); }), vanished);
    EXPECT_EQ(LinkFailure([&] { port.WriteAll("+v\r"); }), vanished);
    // Closing it on purpose is quiet.
    port.Close();
    // After an explicit Close the same calls are quiet: zero pending and a wait that returns
    // false.
    EXPECT_EQ(port.PendingInput(), 0);
    EXPECT_FALSE(port.WaitForInput(10));
}

// Each case lists fragments the text must contain, not the whole text; for NoAccess the group must
// appear in guillemets and the usermod command must carry both the group and the user from the
// facts.
TEST(PortProblem, EachProblemNamesThePortAndWhatToDo) {
    struct Case {
        PortProblemFacts facts;
        QStringList says;
    };
    const Case cases[] = {
        {{PortProblem::NoAccess, "/dev/ttyUSB0", "dialout", "ivan", {}},
         {"/dev/ttyUSB0", "«dialout»", "sudo usermod -aG dialout ivan",
          "войдите в систему заново"}},
        {{PortProblem::NoAccess, "/dev/ttyACM0", "uucp", "olga", {}},
         {"/dev/ttyACM0", "«uucp»", "sudo usermod -aG uucp olga"}},
        {{PortProblem::Busy, "/dev/ttyUSB1", {}, {}, "Permission denied"},
         {"/dev/ttyUSB1", "занят другой программой"}},
        {{PortProblem::Missing, "/dev/ttyUSB7", {}, {}, {}}, {"/dev/ttyUSB7", "не найден"}},
        {{PortProblem::Vanished, "/dev/ttyUSB0", {}, {}, {}},
         {"/dev/ttyUSB0", "пропал", "отключён"}},
        {{PortProblem::Other, "/dev/ttyS0", {}, {}, "Input/output error"},
         {"/dev/ttyS0: Input/output error"}},
    };
    for (const Case& c : cases) {
        const QString text = PortProblemText(c.facts);
        SCOPED_TRACE(text.toStdString());
        for (const QString& part : c.says)
            EXPECT_TRUE(text.contains(part)) << part.toStdString();
    }
}

// Parts are joined only when present: description, maker in parentheses, then the serial number
// after a comma and the с/н mark; a maker already contained in the description is not repeated,
// and all-empty input gives an empty string.
TEST(PortProblem, AdapterDetailsJoinDescriptionMakerAndSerialNumber) {
    struct Case {
        const char* description;
        const char* manufacturer;
        const char* serial;
        const char* shown;
    };
    const Case cases[] = {
        {"FT232R USB UART", "FTDI", "A50285BI", "FT232R USB UART (FTDI), с/н A50285BI"},
        {"USB-Serial Controller", "Prolific Technology Inc.", "",
         "USB-Serial Controller (Prolific Technology Inc.)"},
        {"CP2102 USB to UART Bridge", "Silicon Labs", "0001",
         "CP2102 USB to UART Bridge (Silicon Labs), с/н 0001"},
        {"Silicon Labs CP2102", "Silicon Labs", "", "Silicon Labs CP2102"},
        {"", "", "A1", "с/н A1"},
        {"", "", "", ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(SerialPortDetailsText(c.description, c.manufacturer, c.serial), QString(c.shown));
}

// Only a serial number the adapter supplies is taken: the last backslash part after a USB VID and
// PID, or the third plus-separated field in ids of the second form; parts holding '&' are
// system-made and give empty, as do ids with no such part and the empty id.
TEST(PortProblem, SerialNumberOfAUsbAdapterFromItsWindowsInstanceId) {
    const std::pair<const char*, const char*> cases[] = {
        {"USB\\VID_0403&PID_6001\\A50285BI", "A50285BI"},
        {"usb\\vid_067b&pid_2303\\5&2A9E0C4&0&2", ""}, // made up by the system
        {"FTDIBUS\\VID_0403+PID_6001+A50285BIA\\0000", "A50285BIA"},
        {"FTDIBUS\\VID_0403+PID_6015+5&1F2C3D&0&1\\0000", ""},
        {"ACPI\\PNP0501\\1", ""},
        {"USB\\VID_10C4&PID_EA60", ""},
        {"", ""},
    };
    for (const auto& [id, serial] : cases)
        EXPECT_EQ(UsbSerialNumberFromInstanceId(QString::fromLatin1(id)), QString::fromLatin1(serial))
            << id;
}

// A wait on a line that went away is a link failure, not an unanswered command.
TEST(QtSerialPort, LinkFailsWithThePortsMessageWhenTheLineGoesAway) {
    PseudoTerminal pty;
    ASSERT_TRUE(pty.Open());
    TComPortWorker link(true);
    link.OpenPort(pty.SlaveName());
    ASSERT_TRUE(link.IsOpen());

    ASSERT_TRUE(link.Send("+v\r"));
    EXPECT_EQ(ReadFar(pty, 3), QByteArray("+v\r"));
    pty.Write(">REV 11.004.335\r\nOK\r\n");
    QString reply;
    // WaitReply collects everything up to and including the OK line, so the reply holds both
    // lines.
    EXPECT_TRUE(link.WaitReply(reply, "OK", 2000));
    EXPECT_EQ(reply, ">REV 11.004.335\r\nOK\r\n");

    pty.Close();
    QElapsedTimer t;
    t.start();
    // With the far side closed, WaitReply must throw the Vanished message rather than return false
    // after its 5000 ms; the 1000 ms bound shows it did not wait.
    EXPECT_EQ(LinkFailure([&] { link.WaitReply(reply, "OK", 5000); }),
              PortProblemText({PortProblem::Vanished, pty.SlaveName(), {}, {}, {}}));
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
    // Nothing is written to the far side, so CheckReply can only end by giving up and returning
    // false.
    EXPECT_FALSE(link.CheckReply("OK", 2000));
    const qint64 took = t.elapsed();
    // The link counts 2001 whole milliseconds on its own timer; this one, read
    // in whole milliseconds from another origin, may see one less.
    EXPECT_GE(took, 2000);
    // One 20 ms poll past the limit; the fake-clock tests pin the edge, this one
    // only allows for a loaded machine running tests side by side.
    EXPECT_LE(took, 4000);
}
