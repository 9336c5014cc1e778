/*
 * Tests TComPortWorker over a FakeSerialPort and a FakeClock: opening, sending, RTS and DTR
 * control, and the waits WaitReply, WaitFor and WaitAny with their Check forms, along with
 * replywords::Holds, which decides whether an answer word occurs in a reply. Time moves only
 * through the fake clock, and QueueInput can hold input back until a given millisecond, so elapsed
 * times and the order of reads are exact. Link gives the port to the worker and keeps a plain
 * pointer to inspect it.
 */
#include "q9/link/ComPortWorker.h"
#include "q9/link/Exceptions.h"
#include "q9/link/ReplyWords.h"

#include "support/FakeSerialPort.h"

#include <gtest/gtest.h>

namespace {

// The clock is declared first, so it exists before the port and the worker are built with it. The
// worker owns the port through its unique_ptr, so the pointer stays valid only as long as the
// worker does.
struct Link {
    FakeClock clock;
    FakeSerialPort* port;
    TComPortWorker worker;

    explicit Link(bool rtsControl = true)
        : port(new FakeSerialPort(clock)),
          worker(rtsControl, std::unique_ptr<SerialPort>(port), clock) {
        worker.OpenPort("ttyFAKE");
    }
};

} // namespace

// Without arguments the port opens at 19200 with a 2000 ms time-out; opening again with explicit
// values replaces the time-out.
TEST(ComPortWorker, OpensAt19200WithTheDefaultTimeout) {
    Link link;
    EXPECT_TRUE(link.worker.IsOpen());
    EXPECT_EQ(link.port->baudRate, 19200);
    EXPECT_EQ(link.worker.GetTimeout(), 2000);
    link.worker.OpenPort("ttyFAKE", 9600, 777);
    EXPECT_EQ(link.worker.GetTimeout(), 777);
}

// The exception carries both the port's reason and the path, and the worker is left closed.
TEST(ComPortWorker, OpenFailureRaisesWithTheReason) {
    FakeClock clock;
    auto port = std::make_unique<FakeSerialPort>(clock);
    port->FailOpenWith("Device or resource busy");
    TComPortWorker worker(true, std::move(port), clock);
    try {
        worker.OpenPort("/dev/ttyS9");
        FAIL() << "no exception";
    } catch (const TCommException& e) {
        EXPECT_TRUE(e.Message().contains("Device or resource busy"));
        EXPECT_TRUE(e.Message().contains("/dev/ttyS9"));
    }
    EXPECT_FALSE(worker.IsOpen());
}

// NOK never counts as OK, so the wait runs past the whole time-out, but the reply is still filled
// in.
TEST(ComPortWorker, ExpectedOkIsNeverMatchedByNok) {
    Link link;
    link.port->QueueInput(">NOK\r\n");
    QString reply;
    EXPECT_FALSE(link.worker.WaitReply(reply, "OK", 2000));
    EXPECT_EQ(reply, ">NOK\r\n");  // the caller still sees the negative answer
    EXPECT_GT(link.clock.ElapsedMs(), 2000);
}

// For the answer words checked here (OK, ERROR, IGN, NOK), the device text must hold the word in
// upper case with no letter or digit joined to it, while the expected text may be in any case. Any
// other expected text is found case-insensitively anywhere in the reply.
TEST(ReplyWords, CountOnlyAsWholeUpperCaseWords) {
    struct Case {
        const char* reply;
        const char* expected;
        bool holds;
    };
    const Case cases[] = {
        {"\r\nOK\r\n", "OK", true},
        {">0050\r\nOK", "ok", true},  // the caller's spelling does not matter, the device's does
        {"NOK", "OK", false},
        {"NOK\r\nNOK", "OK", false},
        {"NOK OK", "OK", true},
        {"(OK)", "OK", true},
        {"ok", "OK", false},
        {">book.ru\r\n", "OK", false},
        {">BOOK\r\n", "OK", false},
        {">OK1\r\n", "OK", false},
        {">design.net\r\n", "IGN", false},
        {">terror\r\n", "ERROR", false},
        {"\r\nERROR\r\n", "ERROR", true},
        {"\r\nNOK\r\n", "NOK", true},
        // Other texts keep the case-insensitive search.
        {"BootLdr v1.0", "BOOTLDR V1.0", true},
        {"CONNECT 9600", "connect", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.reply) + " / " + c.expected);
        EXPECT_EQ(replywords::Holds(QString::fromLatin1(c.reply), QString::fromLatin1(c.expected)),
                  c.holds);
    }
}

// The pieces arrive at 5, 45 and 85 ms: the value without its last character, then that character
// with CRLF, then OK.
TEST(ComPortWorker, ValueWithTheLettersOfAnAnswerWordWaitsForTheRealAnswer) {
    // Read piece by piece as a slow line delivers it: neither "ok" in "book"
    // nor "IGN" in "design" ends the wait.
    for (const char* value : {"book.ru", "design.net", "terror", "ignition"}) {
        SCOPED_TRACE(value);
        Link link;
        const QByteArray head = QByteArray(">") + value;
        link.port->QueueInput(head.left(head.size() - 1), 5);
        link.port->QueueInput(head.right(1) + "\r\n", 45);
        link.port->QueueInput("OK\r\n", 85);
        QString reply;
        EXPECT_TRUE(link.worker.WaitReply(reply, "OK", 2000));
        EXPECT_EQ(reply, QString::fromLatin1(head + "\r\nOK\r\n"));
    }
}

// The "O" comes at 5 ms and the "K" at 45 ms, and the wait ends with the second read, well before
// 100 ms.
TEST(ComPortWorker, ReplySplitOverTwoReadsIsFoundOnTheSecond) {
    Link link;
    link.port->QueueInput(">0050\r\nO", 5);
    link.port->QueueInput("K\r\n", 45);
    QString reply;
    EXPECT_TRUE(link.worker.WaitReply(reply, "ok", 2000));
    EXPECT_EQ(reply, ">0050\r\nOK\r\n");
    EXPECT_LT(link.clock.ElapsedMs(), 100);
}

// With ERROR or IGN in the same read as OK, WaitReply fails at once, and the reply keeps all the
// input. WaitFor only looks for the expected text, so the same input passes.
TEST(ComPortWorker, ErrorAndOkInOneReadFailWaitReplyButPassWaitFor) {
    for (const char* failure : {"ERROR", "IGN", ">1\r\nIGN"}) {
        SCOPED_TRACE(failure);
        Link link;
        const QByteArray input = QByteArray(failure) + "\r\nOK\r\n";
        link.port->QueueInput(input);
        QString reply;
        EXPECT_FALSE(link.worker.WaitReply(reply, "OK", 2000));
        EXPECT_EQ(reply, QString::fromLatin1(input));
        EXPECT_LT(link.clock.ElapsedMs(), 2000);  // fails early, not at the time-out

        link.port->QueueInput(input);
        EXPECT_TRUE(link.worker.WaitFor(reply, "OK", 2000));
    }
}

// OK in the first read ends the wait before ERROR arrives at 30 ms.
TEST(ComPortWorker, OkBeforeErrorInAnEarlierReadSucceeds) {
    Link link;
    link.port->QueueInput("OK\r\n");
    link.port->QueueInput("ERROR\r\n", 30);
    QString reply;
    EXPECT_TRUE(link.worker.WaitReply(reply, "OK", 2000));
}

// With a time-out of 20 the wait fails once more than 20 ms have passed, and by at most one poll
// beyond that; even a zero time-out is past only after a poll.
TEST(ComPortWorker, TimeoutGivesUpJustPastTheLimit) {
    // Elapsed time is whole ms; the wait fails once more than the time-out has passed.
    for (int ms : {0, 20, 1000, 2000}) {
        SCOPED_TRACE(ms);
        Link link;
        QString reply;
        EXPECT_FALSE(link.worker.WaitReply(reply, "OK", ms));
        EXPECT_GT(link.clock.ElapsedMs(), ms);
        EXPECT_LE(link.clock.ElapsedMs(), ms + TComPortWorker::kPollMs);
    }
}

// Input that arrives at exactly the time-out is still read by the last poll.
TEST(ComPortWorker, InputArrivingAtTheLastPollStillCounts) {
    Link link;
    link.port->QueueInput("OK", 2000);
    QString reply;
    EXPECT_TRUE(link.worker.WaitFor(reply, "OK", 2000));
}

// WaitAny checks each read on its own: "CONN" and "ECT 9600" are never joined, and the reply ends
// empty.
TEST(ComPortWorker, WaitAnyMissesATextSplitOverTwoReads) {
    Link link;
    link.port->QueueInput("CONN");
    link.port->QueueInput("ECT 9600", 30);
    QString reply;
    EXPECT_FALSE(link.worker.WaitAny(reply, {"CONNECT", "BUSY"}, 200));
    EXPECT_TRUE(reply.isEmpty());  // only the newest input is kept, and later polls read nothing
}

// The list is matched case-insensitively; the matched input is used up, so a later CheckAny finds
// nothing.
TEST(ComPortWorker, WaitAnyFindsAnyTextOfTheListInOneRead) {
    Link link;
    link.port->QueueInput("\r\nno carrier\r\n", 60);
    QString reply;
    EXPECT_TRUE(link.worker.WaitAny(reply, {"CONNECT", "NO CARRIER"}, 5000));
    EXPECT_EQ(reply, "\r\nno carrier\r\n");
    EXPECT_FALSE(link.worker.CheckAny({"CONNECT"}, 100));
}

// The fake clock closes the port at 100 ms, and each kind of wait returns false within one poll
// after that.
TEST(ComPortWorker, PortClosedDuringAWaitEndsItAtTheNextPoll) {
    using Wait = std::function<bool(TComPortWorker&)>;
    const std::vector<std::pair<const char*, Wait>> waits = {
        {"WaitFor", [](TComPortWorker& w) { return w.CheckFor("OK", 5000); }},
        {"WaitReply", [](TComPortWorker& w) { return w.CheckReply("OK", 5000); }},
        {"WaitAny", [](TComPortWorker& w) { return w.CheckAny({"OK"}, 5000); }},
    };
    for (const auto& [name, wait] : waits) {
        SCOPED_TRACE(name);
        Link link;
        link.clock.SetOnAdvance([&](qint64 t) {
            if (t >= 100)
                link.port->Close();
        });
        EXPECT_FALSE(wait(link.worker));
        EXPECT_LE(link.clock.ElapsedMs(), 100 + TComPortWorker::kPollMs);
    }
}

// On a closed port, Send reports true but writes nothing and keeps the send tick at 0, and a wait
// fails without letting any time pass.
TEST(ComPortWorker, SendOnAClosedPortReportsTrueAndWritesNothing) {
    Link link;
    link.worker.ClosePort();
    EXPECT_TRUE(link.worker.Send("+v\r"));
    EXPECT_TRUE(link.port->writes.isEmpty());
    EXPECT_EQ(link.worker.LastSendTick(), 0u);
    QString reply;
    EXPECT_FALSE(link.worker.WaitReply(reply, "OK", 2000));
    EXPECT_EQ(link.clock.ElapsedMs(), 0);
}

// Send drops the stale input, purges input and output once each, writes the text in the
// single-byte code page, and takes the clock's time as the send tick.
TEST(ComPortWorker, SendPurgesThenWritesInCodePageAndTakesTheTick) {
    Link link;
    link.port->QueueInput("stale");
    link.clock.Advance(1234);
    EXPECT_TRUE(link.worker.Send(QStringLiteral("+ps Пароль\r")));
    EXPECT_EQ(link.port->writes, QByteArrayList{"+ps \xCF\xE0\xF0\xEE\xEB\xFC\r"});
    EXPECT_EQ(link.port->PendingInput(), 0);
    EXPECT_EQ(link.port->purgeInputCount, 1);
    EXPECT_EQ(link.port->purgeOutputCount, 1);
    EXPECT_EQ(link.worker.LastSendTick(), 1234u);
}

// With RTS control on, RTS is dropped around a send and raised first only when RTS on send is set,
// and a wait adds one more line event. With RTS control off, no line events happen.
TEST(ComPortWorker, RtsHandlingPerLinkKind) {
    struct Case {
        bool rtsControl;
        bool rtsOnSend;
        std::vector<QByteArray> events;  // around one Send
    };
    const Case cases[] = {
        {true, false, {"RTS-"}},
        {true, true, {"RTS+", "RTS-"}},
        {false, true, {}},
    };
    for (const Case& c : cases) {
        Link link(c.rtsControl);
        link.worker.SetRtsOnSend(c.rtsOnSend);
        link.worker.Send("+v\r");
        EXPECT_EQ(link.port->lineEvents, c.events);
        link.port->lineEvents.clear();
        link.worker.CheckReply("OK", 0);
        EXPECT_EQ(link.port->lineEvents.size(), c.rtsControl ? 1u : 0u);
    }
}

// Even with RTS control off, explicit DTR and RTS calls reach the port.
TEST(ComPortWorker, LineControlsForTheModemReset) {
    Link link(false);
    link.worker.DtrOff();
    link.worker.DtrOn();
    link.worker.RtsOff();
    link.worker.RtsOn();  // not raised: RTS on send is off
    link.worker.SetRtsOnSend(true);
    link.worker.RtsOn();
    EXPECT_EQ(link.port->lineEvents, (std::vector<QByteArray>{"DTR-", "DTR+", "RTS-", "RTS+"}));
}
