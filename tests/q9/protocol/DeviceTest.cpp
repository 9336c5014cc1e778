/*
 * Checks TDevVelkorQ9, which turns parameter words into framed commands, sends them with retries
 * and extracts the value from each reply. Bench runs the device over a TComPortWorker whose
 * FakeSerialPort answers each written frame with queued, delayed input, so partial and late
 * replies can be staged. ScriptedLink and ThrowingLink replace the whole link instead: they record
 * the frames sent and the wait given for each, or raise on every send.
 */
#include "q9/link/ComPortWorker.h"
#include "q9/link/Exceptions.h"
#include "q9/protocol/DevVelkorQ9.h"

#include "support/FakeSerialPort.h"
#include "support/RecordingLog.h"
#include "support/ScriptedLink.h"

#include <gtest/gtest.h>

namespace {

// A device on a fake cable link whose replies a test scripts per frame.
struct Bench {
    FakeClock clock;
    // Kept as a raw pointer for scripting; ownership passes to link in the constructor, so the
    // pointer stays valid as long as link does.
    FakeSerialPort* port;
    TComPortWorker link;
    RecordingLog log;
    TDevVelkorQ9 device;

    Bench()
        : port(new FakeSerialPort(clock)), link(true, std::unique_ptr<SerialPort>(port), clock),
          device(link, &log) {
        // The port is opened here, before any test sends.
        link.OpenPort("ttyFAKE");
    }
    // Every frame gets this reply.
    void AnswerAll(const QByteArray& reply) {
        // Each written frame queues one copy of reply on the port's input after a delay of 10 on
        // the fake clock.
        port->SetResponder([this, reply](const QByteArray&) { port->QueueInput(reply, 10); });
    }
};

// A link that raises on every send, as the modem link does when the call drops.
class ThrowingLink final : public TCommunication {
public:
    int GetTimeout() const override { return 2000; }
    // Send raises instead of returning, so every exchange ends in the exception before any wait.
    bool Send(const QString&) override { throw TModemException("NO CARRIER"); }
    bool WaitFor(QString&, const QString&, int) override { return false; }
    bool WaitReply(QString&, const QString&, int) override { return false; }
    bool WaitAny(QString&, const QStringList&, int) override { return false; }
};

} // namespace

TEST(Device, BuildFrameAddsPrefixOnlyWhenMissing) {
    Bench b;
    // The + is added unless the word already starts with it; a + inside the word does not count.
    EXPECT_EQ(b.device.BuildFrame("v"), "+v\r");
    EXPECT_EQ(b.device.BuildFrame("+reg3g01"), "+reg3g01\r");
    EXPECT_EQ(b.device.BuildFrame("a+b"), "+a+b\r");

    b.AnswerAll("OK\r\n");
    // WriteParam sends the built frame as is, with no second prefix.
    EXPECT_TRUE(b.device.WriteParam("+reg3g01"));
    EXPECT_EQ(b.port->writes, QByteArrayList{"+reg3g01\r"});
}

TEST(Device, ExtractValueTakesTheTextBetweenGreaterThanAndOk) {
    Bench b;
    // The value is the text after the first > up to OK, trimmed. OK must be upper case and stand
    // as its own word, so NOK, BOOK or ok do not end the value. A reply with no OK yields empty
    // text.
    const std::pair<const char*, const char*> cases[] = {
        {"+objnum\r\n>0050\r\nOK\r\n", "0050"},
        {"  1234 \r\nOK", "1234"},              // no ">": everything before "OK"
        {">a>b OK", "a>b"},                     // the first ">" counts
        {">REV 11.004.335\r\n", ""},             // no "OK": empty
        {">ok OK", "ok"},                       // "OK" is matched with its case
        {">book.ru\r\nOK\r\n", "book.ru"},       // and as a word of its own
        {">NOK\r\n", ""},
        {">BOOK\r\nOK", "BOOK"},
        {"garbage\x01\x02", ""},
        {"", ""},
    };
    for (const auto& [reply, value] : cases) {
        SCOPED_TRACE(reply);
        EXPECT_EQ(b.device.ExtractValue(QString::fromLatin1(reply)), QString::fromLatin1(value));
    }
}

TEST(Device, ValuesHoldingAnswerLettersAreReadWholeAndConfirmedAtOnce) {
    Bench b;
    b.port->SetResponder([&](const QByteArray&) {
        // The reply arrives in two pieces, queued at 10 and 40; the read waits for the closing OK
        // rather than stopping at the first piece.
        b.port->QueueInput(">book.r", 10);
        b.port->QueueInput("u\r\nOK\r\n", 40);
    });
    QString value;
    EXPECT_TRUE(b.device.ReadParam("apn1", value));
    EXPECT_EQ(value, "book.ru");

    b.port->writes.clear();
    b.AnswerAll(">design.net\r\nOK\r\n");
    EXPECT_TRUE(b.device.WriteParam("serv1design.net"));
    // A reply echoing the value with OK confirms the write on the first frame.
    EXPECT_EQ(b.port->writes.size(), 1);  // no retry
}

TEST(Device, ReadParamSendsTheBareWordAndExtracts) {
    Bench b;
    b.AnswerAll(">F0\r\nOK\r\n");
    QString value;
    EXPECT_TRUE(b.device.ReadParam("gprsena", value));
    EXPECT_EQ(value, "F0");
    EXPECT_TRUE(b.device.WriteParam("gprsenaF0"));
    // ReadParam sends the bare word; WriteParam sends word and value joined with no separator.
    EXPECT_EQ(b.port->writes, (QByteArrayList{"+gprsena\r", "+gprsenaF0\r"}));
}

TEST(Device, FailedReadsAreFalseAfterThreeLoggedAttempts) {
    // Silence, a reply without OK, NOK, ERROR and IGN each count as a failed attempt.
    for (const char* bad : {"", ">garbage\r\n", ">NOK\r\n", "ERROR\r\n", "IGN\r\n"}) {
        SCOPED_TRACE(bad);
        Bench b;
        if (*bad)
            b.AnswerAll(bad);
        QString value;
        EXPECT_FALSE(b.device.ReadParam("objnum", value));
        // On failure the out value holds the raw text of the last attempt, not an extracted value.
        EXPECT_EQ(value, QString::fromLatin1(bad));  // the last attempt's raw text
        EXPECT_EQ(b.port->writes.size(), 3);
        // Each attempt logs the sent frame and the reply; the reply entry appears even for
        // silence.
        EXPECT_EQ(b.log.Captions(),
                  (QStringList{"<<<<", ">>>>", "<<<<", ">>>>", "<<<<", ">>>>"}));
        // Sent frames are logged in blue with the frame text, replies in magenta.
        EXPECT_EQ(b.log.Entries()[0].color, logcolor::Blue);
        EXPECT_EQ(b.log.Entries()[0].texts, QStringList{"+objnum\r"});
        EXPECT_EQ(b.log.Entries()[1].color, logcolor::Magenta);
    }
}

TEST(Device, SecondAttemptSucceedsAfterASilentFirst) {
    Bench b;
    int frames = 0;
    b.port->SetResponder([&](const QByteArray&) {
        // Only the second frame gets an answer, so success takes exactly two sends.
        if (++frames == 2)
            b.port->QueueInput(">7\r\nOK\r\n", 50);
    });
    int value = 0;
    EXPECT_TRUE(b.device.ReadIntParam("signal", value, false));
    EXPECT_EQ(value, 7);
    EXPECT_EQ(frames, 2);
}

TEST(Device, AttemptWhoseSendFailsLogsTheFrameOnly) {
    ScriptedLink link;
    // With Send reporting failure, each of the three attempts logs only its frame and never waits
    // for a reply.
    link.sendResult = false;
    RecordingLog log;
    TDevVelkorQ9 device(link, &log);
    QString reply;
    EXPECT_FALSE(device.Execute("v", reply, 1000, true));
    EXPECT_EQ(log.Captions(), (QStringList{"<<<<", "<<<<", "<<<<"}));
    EXPECT_TRUE(link.waits.empty());
}

TEST(Device, ExecuteExWaitsThreeTimesItsTimeout) {
    ScriptedLink link;
    RecordingLog log;
    TDevVelkorQ9 device(link, &log);
    QString reply;
    // A timeout of 1000 with two attempts gives two waits of 3000; with the flags false, nothing
    // is logged.
    EXPECT_FALSE(device.ExecuteEx("BE", reply, 1000, false, 2, false));
    EXPECT_EQ(link.waits, (std::vector<int>{3000, 3000}));
    EXPECT_TRUE(log.Entries().empty());  // not logged without the flag
}

TEST(Device, OperationsUseTheirAttemptsAndWaits) {
    struct Case {
        const char* name;
        std::function<bool(TDevice&)> call;
        const char* frame;
        int attempts;
        int waitMs;
    };
    QString reply;
    // Against a link that never answers, each operation fails, and the recorded frames and waits
    // show its attempt count and fixed wait.
    const Case cases[] = {
        {"QueryPanelType", [&](TDevice& d) { return d.QueryPanelType(reply); }, "+typepan\r", 3, 9000},
        {"ExecOnce", [&](TDevice& d) { return d.ExecOnce("BL", reply, true); }, "+BL\r", 1, 7500},
        {"ExecLongRetry", [&](TDevice& d) { return d.ExecLongRetry("BE", reply, true); }, "+BE\r", 3, 45000},
        {"ExecLongOnce", [&](TDevice& d) { return d.ExecLongOnce("EE", reply, false); }, "+EE\r", 1, 45000},
        {"RebootDevice", [](TDevice& d) { return d.RebootDevice(); }, "+reset\r", 3, 5000},
        {"EraseHistory", [](TDevice& d) { return d.EraseHistory(); }, "+erase\r", 3, 120000},
        {"EraseHistoryCompact", [](TDevice& d) { return d.EraseHistoryCompact(); }, "+ERASE\r", 3, 120000},
        {"OutputsOn", [](TDevice& d) { return d.OutputsOn(); }, "+OUTS03\r", 3, 2500},
        {"OutputsOff", [](TDevice& d) { return d.OutputsOff(); }, "+OUTS00\r", 3, 2500},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ScriptedLink link;
        // A null log is accepted.
        TDevVelkorQ9 device(link, nullptr);
        EXPECT_FALSE(c.call(device));
        EXPECT_EQ(link.sent, QStringList(c.attempts, c.frame));
        EXPECT_EQ(link.waits, std::vector<int>(c.attempts, c.waitMs));
    }
}

TEST(Device, LoaderExchangesKeepTheRawReply) {
    ScriptedLink link;
    link.AnswerAll("\r\n>0001\r\nOK\r\n");
    TDevVelkorQ9 device(link, nullptr);
    QString reply;
    // ExecOnce hands back the raw reply untouched, while QueryPanelType returns the extracted
    // value.
    EXPECT_TRUE(device.ExecOnce("W0001", reply, false));
    EXPECT_EQ(reply, "\r\n>0001\r\nOK\r\n");
    EXPECT_TRUE(device.QueryPanelType(reply));
    EXPECT_EQ(reply, "0001");
}

TEST(Device, ReadIntParamConvertsDecimalOrHex) {
    struct Case {
        const char* reply;
        bool hex;
        bool ok;
        int value;
    };
    // Hex accepts either letter case; empty text, a sign, a space, or hex digits read as decimal
    // all fail and leave value at 0.
    const Case cases[] = {
        {">FF\r\nOK", true, true, 255}, {">ff\r\nOK", true, true, 255},
        {">0A\r\nOK", true, true, 10},  {">\r\nOK", true, false, 0},
        {">12\r\nOK", false, true, 12}, {">FF\r\nOK", false, false, 0},
        {">-1\r\nOK", true, false, 0},  {">1 2\r\nOK", false, false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.reply);
        ScriptedLink link;
        link.AnswerAll(c.reply);
        TDevVelkorQ9 device(link, nullptr);
        int value = 0;
        EXPECT_EQ(device.ReadIntParam("x", value, c.hex), c.ok);
        EXPECT_EQ(value, c.value);
    }
}

TEST(Device, WriteHexParamPadsUpperCaseDigits) {
    ScriptedLink link;
    link.AnswerAll("OK");
    TDevVelkorQ9 device(link, nullptr);
    // 180 is B4 in hex, padded to four upper-case digits; the last argument goes between the word
    // and the digits.
    EXPECT_TRUE(device.WriteHexParam("gprstime", 180, 4, ""));
    EXPECT_TRUE(device.WriteHexParam2("ways", 10, "="));
    // WriteHexParam2 pads to two digits but never cuts a wider value.
    EXPECT_TRUE(device.WriteHexParam2("x", 0x1AB, ""));  // wider than two digits stays whole
    EXPECT_EQ(link.sent, (QStringList{"+gprstime00B4\r", "+ways=0A\r", "+x1AB\r"}));
}

TEST(Device, LinkExceptionsPassThroughExceptWhereTurnedIntoFalse) {
    ThrowingLink link;
    TDevVelkorQ9 device(link, nullptr);
    // Erase and output commands turn a link exception into false.
    EXPECT_FALSE(device.EraseHistory());
    EXPECT_FALSE(device.EraseHistoryCompact());
    EXPECT_FALSE(device.OutputsOn());
    EXPECT_FALSE(device.OutputsOff());
    QString value;
    // Reads, writes, reboot and the panel query let the exception through.
    EXPECT_THROW(device.ReadParam("v", value), TModemException);
    EXPECT_THROW(device.WriteParam("objnum0050"), TModemException);
    EXPECT_THROW(device.RebootDevice(), TModemException);
    EXPECT_THROW(device.QueryPanelType(value), TModemException);
}

TEST(Device, IdentityFieldsAndImageCheck) {
    ScriptedLink link;
    TDevVelkorQ9 device(link, nullptr);
    EXPECT_EQ(device.VersionPrefix(), "REV 11");
    EXPECT_EQ(device.CommandPrefix(), "+");
    EXPECT_EQ(device.Terminator(), "\r");
    EXPECT_EQ(device.ExpectedReply(), "OK");
    // A version text carrying REV 11 in upper case is accepted; the lower-case form is not.
    EXPECT_TRUE(device.IsOwnImage("GSM-Q9 REV 11.004.340"));
    EXPECT_FALSE(device.IsOwnImage("rev 11.004.340"));
    // Changing the command prefix changes what BuildFrame puts in front.
    device.SetCommandPrefix("AT");
    EXPECT_EQ(device.BuildFrame("Z"), "ATZ\r");
    // No identification has run, so the processor kind is still 0.
    EXPECT_EQ(device.ProcessorKind, 0);
}
