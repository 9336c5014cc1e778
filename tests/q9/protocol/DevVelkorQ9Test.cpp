/*
 * Tests for TDevVelkorQ9, which turns each device operation into a frame for its generation,
 * Extended or Compact, sends it over a link and decodes the reply. Dev wires the device to a
 * ScriptedLink that answers ">00\r\nOK\r\n" to every frame. The recorded sent frames and waits are
 * then compared with what each call should produce. Further cases drive the reply decoders with
 * chosen answers, and the log checks show secret values masked while the wire keeps them.
 */
#include "q9/protocol/DevVelkorQ9.h"

#include "support/RecordingLog.h"
#include "support/ScriptedLink.h"

#include <gtest/gtest.h>

namespace {

// Every frame gets a reply holding "00" and OK, so write calls and flag reads succeed unless a
// test sets other answers.
struct Dev {
    ScriptedLink link;
    RecordingLog log;
    TDevVelkorQ9 device{link, &log};
    Dev() { link.AnswerAll(">00\r\nOK\r\n"); }
};

using Call = std::function<bool(TDevVelkorQ9&)>;

struct FrameCase {
    const char* name;
    Call call;
    const char* frame;
};

} // namespace

TEST(DevVelkorQ9, EachOperationSendsItsWord) {
    QString s;
    int i = 0;
    const Gen X = Gen::Extended, C = Gen::Compact;
    // Only the first frame each call sends is checked. Numbers go out as hex of fixed width: 3
    // minutes becomes 180 seconds, "00B4"; 300 gives "012C" and 1440 gives "05A0". An extended
    // object number "0000" is sent as "0050", while "00000" goes as typed. Engineering numbers are
    // 1-based in the call and 0-based in extended frames, and the compact read adds a space.
    // WriteInputEvent appends "0" to the event text.
    const FrameCase cases[] = {
        {"object ext", [&](auto& d) { return d.ReadObjectNumber(X, s); }, "+o\r"},
        {"object compact", [&](auto& d) { return d.WriteObjectNumber(C, "1234"); }, "+O1234\r"},
        {"object 0000", [&](auto& d) { return d.WriteObjectNumber(X, "0000"); }, "+o0050\r"},
        {"object 00000", [&](auto& d) { return d.WriteObjectNumber(X, "00000"); }, "+o00000\r"},
        {"clock ext", [&](auto& d) { return d.ReadDeviceClock(X, s); }, "+AH\r"},
        {"clock compact", [&](auto& d) { return d.ReadDeviceClock(C, s); }, "+t\r"},
        {"handshake ext", [&](auto& d) { return d.WriteHandshakeParams(X, "64C864"); }, "+hsparam64C864\r"},
        {"handshake compact", [&](auto& d) { return d.ReadHandshakeParams(C, s); }, "+W\r"},
        {"delays", [&](auto& d) { return d.WriteHandshakeDelays("0A0A"); }, "+R0A0A\r"},
        {"signal", [&](auto& d) { return d.ReadGsmSignal(s); }, "+U\r"},
        {"slowcid", [&](auto& d) { return d.WriteSlowContactId("FF"); }, "+slowcidFF\r"},
        {"prehstime", [&](auto& d) { return d.WritePreHandshakePause("05"); }, "+prehstime05\r"},
        {"badcrcid", [&](auto& d) { return d.ReadBadChecksumAccept(s); }, "+badcrcid\r"},
        {"imei on", [&](auto& d) { return d.WriteImeiIdent(true); }, "+P200\r"},
        {"imei off", [&](auto& d) { return d.WriteImeiIdent(false); }, "+P2FF\r"},
        {"eeprom", [&](auto& d) { return d.CommitToEeprom(); }, "+J\r"},
        {"retry pause 3:00", [&](auto& d) { return d.WriteGprsRetryPause(3, 0); }, "+timegpres00B4\r"},
        {"server ext", [&](auto& d) { return d.WriteServerAddress(X, "10.0.0.1"); }, "+IPadr10.0.0.1\r"},
        {"server compact", [&](auto& d) { return d.ReadServerAddress(C, s); }, "+k\r"},
        {"port compact", [&](auto& d) { return d.WriteServerPort(C, "7070"); }, "+j7070\r"},
        {"backup port", [&](auto& d) { return d.WriteBackupServerPort("7071"); }, "+IP1port7071\r"},
        {"apn sim2 ext", [&](auto& d) { return d.WriteSimApn(X, 1, "internet"); }, "+GAPN1internet\r"},
        {"apn sim2 compact", [&](auto& d) { return d.ReadSimApn(C, 1, s); }, "+K\r"},
        {"login sim1 compact", [&](auto& d) { return d.ReadSimLogin(C, 0, s); }, "+B\r"},
        {"dial sim1 ext", [&](auto& d) { return d.ReadSimDialNumber(X, 0, s); }, "+gphon0\r"},
        {"dial sim2 compact", [&](auto& d) { return d.WriteSimDialNumber(C, 1, "*99#"); }, "+Q*99#\r"},
        {"roaming", [&](auto& d) { return d.WriteRoaming(true); }, "+roaming00\r"},
        {"ipeqsim", [&](auto& d) { return d.WriteSimAddressLink(false); }, "+ipeqsimFF\r"},
        {"gprs tries", [&](auto& d) { return d.WriteGprsTries(5); }, "+A05\r"},
        {"server pause", [&](auto& d) { return d.WriteServerPause(300); }, "+d012C\r"},
        {"online sim1", [&](auto& d) { return d.WriteOnlineGprs(true, false); }, "+gprsenaF0\r"},
        {"online sim2", [&](auto& d) { return d.WriteOnlineGprs(false, true); }, "+gprsena0F\r"},
        {"online both", [&](auto& d) { return d.WriteOnlineGprs(true, true); }, "+gprsena00\r"},
        {"online none", [&](auto& d) { return d.WriteOnlineGprs(false, false); }, "+gprsenaFF\r"},
        {"online compact", [&](auto& d) { return d.WriteOnlineGprsCompact(3); }, "+c03\r"},
        {"channel ext", [&](auto& d) { return d.ReadChannel(X, 7, s); }, "+alphon7\r"},
        {"channel compact", [&](auto& d) { return d.ReadChannel(C, 7, s); }, "+h07\r"},
        {"channel write", [&](auto& d) { return d.WriteChannel(2, 1, 3, "GSMV", "+79001234567"); },
         "+alphon213GSMV=+79001234567\r"},
        {"channel write compact",
         [&](auto& d) { return d.WriteChannelCompact(2, "01", "0000000000", "112"); },
         "+h02010000000000112\r"},
        {"JDIR", [&](auto& d) { return d.WriteDirectionSwitch("00"); }, "+JDIR00\r"},
        {"reaction", [&](auto& d) { return d.WriteInputReaction(0x1F); }, "+X1F\r"},
        {"sms", [&](auto& d) { return d.ReadSmsNumber(s); }, "+l\r"},
        {"event read", [&](auto& d) { return d.ReadInputEvent(4, s); }, "+n04\r"},
        {"event write input 2 restore", [&](auto& d) { return d.WriteInputEvent(3, "313001002"); },
         "+n033130010020\r"},
        {"eng enable", [&](auto& d) { return d.ReadEngineeringEnable(s); }, "+enaing\r"},
        {"eng ext read 1", [&](auto& d) { return d.ReadEngineeringNumber(X, 1, s); }, "+phing0\r"},
        {"eng ext write 5", [&](auto& d) { return d.WriteEngineeringNumber(X, 5, "112"); }, "+phing4112\r"},
        {"eng compact read 2", [&](auto& d) { return d.ReadEngineeringNumber(C, 2, s); }, "+z02 \r"},
        {"eng compact write 2", [&](auto& d) { return d.WriteEngineeringNumber(C, 2, "8123"); }, "+z028123\r"},
        {"pwlog", [&](auto& d) { return d.WriteSystemEvents("0101"); }, "+pwlog0101\r"},
        {"AKBtresh", [&](auto& d) { return d.ReadBatteryThresholds(s); }, "+AKBtresh\r"},
        {"addat", [&](auto& d) { return d.WriteAdditionalAutoTest(1440); }, "+addat05A0\r"},
        {"auto-tests compact", [&](auto& d) { return d.ReadAutoTests(s); }, "+M\r"},
        {"event generation", [&](auto& d) { return d.WriteEventGeneration("01"); }, "+V01\r"},
        {"record", [&](auto& d) { return d.ReadHistoryRecord(0x1A2, s); }, "+read01A2\r"},
        {"compact block", [&](auto& d) { return d.ReadCompactRecords("0010", s); }, "+r0010\r"},
        {"pointer i", [&](auto& d) { return d.ReadCompactPointerI(s); }, "+i\r"},
        {"identify", [&](auto& d) { return d.Identify("1234"); }, "+id1234\r"},
    };
    (void)i;
    // A fresh Dev per case keeps frames from earlier calls out of link.sent.
    for (const FrameCase& c : cases) {
        SCOPED_TRACE(c.name);
        Dev d;
        EXPECT_TRUE(c.call(d.device));
        ASSERT_FALSE(d.link.sent.isEmpty());
        EXPECT_EQ(d.link.sent.first(), QString::fromUtf8(c.frame));
    }
}

// With no answers scripted every attempt fails. Most reads try three times with their own wait,
// while Identify tries once.
TEST(DevVelkorQ9, TimedReadsUseTheirWaits) {
    QString s;
    struct Case {
        const char* name;
        Call call;
        std::vector<int> waits;  // one per attempt, when every attempt fails
    };
    const Case cases[] = {
        {"clock", [&](auto& d) { return d.ReadDeviceClock(Gen::Extended, s); }, {3000, 3000, 3000}},
        {"signal", [&](auto& d) { return d.ReadGsmSignal(s); }, {5000, 5000, 5000}},
        {"master key", [&](auto& d) { return d.ReadMasterKey(s); }, {3000, 3000, 3000}},
        {"eeprom", [&](auto& d) { return d.CommitToEeprom(); }, {3000, 3000, 3000}},
        {"pointer i", [&](auto& d) { return d.ReadCompactPointerI(s); }, {1500, 1500, 1500}},
        {"identify", [&](auto& d) { return d.Identify("1"); }, {3000}},
        {"object", [&](auto& d) { return d.ReadObjectNumber(Gen::Extended, s); }, {5000, 5000, 5000}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ScriptedLink link;
        TDevVelkorQ9 device(link, nullptr);
        EXPECT_FALSE(c.call(device));
        EXPECT_EQ(link.waits, c.waits);
    }
}

// The moment goes out as "yy/MM/dd,hh:mm:ss+00" under the generation's word. The raw reply comes
// back untouched, after one attempt with a wait of 3000.
TEST(DevVelkorQ9, SetClockSendsTheMomentAndKeepsTheRawReply) {
    const QDateTime moment(QDate(2015, 6, 1), QTime(9, 5, 7));
    for (auto [gen, frame] : {std::pair{Gen::Extended, "+AS\"15/06/01,09:05:07+00\"\r"},
                              std::pair{Gen::Compact, "+T\"15/06/01,09:05:07+00\"\r"}}) {
        Dev d;
        d.link.AnswerAll("\r\nOK\r\n");
        QString reply;
        EXPECT_TRUE(d.device.SetClock(gen, moment, reply));
        EXPECT_EQ(d.link.sent, QStringList{frame});
        EXPECT_EQ(reply, "\r\nOK\r\n");
        EXPECT_EQ(d.link.waits, std::vector<int>{3000});
    }
}

// The year-first device clock is turned day-first, and the extended "+03" zone is dropped. Empty
// input stays empty.
TEST(DevVelkorQ9, ClockReplyIsShownDayFirst) {
    EXPECT_EQ(TDevVelkorQ9::ClockForDisplay(Gen::Compact, "15/06/01,09:05:07"), "01/06/15,09:05:07");
    EXPECT_EQ(TDevVelkorQ9::ClockForDisplay(Gen::Extended, "15/06/01,09:05:07+03"),
              "01/06/15,09:05:07");
    EXPECT_EQ(TDevVelkorQ9::ClockForDisplay(Gen::Compact, ""), "");
    EXPECT_EQ(TDevVelkorQ9::ClockForDisplay(Gen::Extended, ""), "");
}

// A flag reads true when "00" occurs anywhere in the value, so "1002" is true and "0F0" is false.
// value starts opposite to the expected result, so a read that left it unchanged would fail.
TEST(DevVelkorQ9, Contains00FlagsReadTrueOnlyWithTwoZeros) {
    const std::pair<const char*, bool> cases[] = {
        {">00\r\nOK", true}, {">0000\r\nOK", true}, {">1002\r\nOK", true},
        {">FF\r\nOK", false}, {">\r\nOK", false},   {">0F0\r\nOK", false},
    };
    for (const auto& [reply, on] : cases) {
        SCOPED_TRACE(reply);
        for (int word = 0; word < 3; ++word) {
            Dev d;
            d.link.AnswerAll(reply);
            bool value = !on;
            const bool ok = word == 0   ? d.device.ReadImeiIdent(value)
                            : word == 1 ? d.device.ReadRoaming(value)
                                        : d.device.ReadSimAddressLink(value);
            EXPECT_TRUE(ok);
            EXPECT_EQ(value, on);
        }
    }
}

// Only 00, F0, 0F and FF are accepted, in either letter case; each half turns its SIM on when it
// is 0. Any other value fails, and then the outputs are not checked.
TEST(DevVelkorQ9, OnlineGprsReadsOnlyTheFourCodes) {
    struct Case {
        const char* reply;
        bool ok, sim1, sim2;
    };
    const Case cases[] = {
        {">00\r\nOK", true, true, true},   {">F0\r\nOK", true, true, false},
        {">0F\r\nOK", true, false, true},  {">ff\r\nOK", true, false, false},
        {">10\r\nOK", false, false, false}, {">\r\nOK", false, false, false},
        {">XY\r\nOK", false, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.reply);
        Dev d;
        d.link.AnswerAll(c.reply);
        bool sim1 = false, sim2 = false;
        EXPECT_EQ(d.device.ReadOnlineGprs(sim1, sim2), c.ok);
        if (c.ok) {
            EXPECT_EQ(sim1, c.sim1);
            EXPECT_EQ(sim2, c.sim2);
        }
    }
}

// The value must begin with four hex digits in either case, and anything after them is ignored.
// "012d" gives 301 seconds, which is 5 minutes 1 second. "B4" is too short and "G4" is not hex.
// The history pointer reads the same four digits as one number.
TEST(DevVelkorQ9, HexWordReadsConvertOrFail) {
    struct Case {
        const char* reply;
        bool ok;
        int minutes, seconds;
    };
    const Case cases[] = {{">00B4\r\nOK", true, 3, 0},  {">012d\r\nOK", true, 5, 1},
                          {">00B4 junk\r\nOK", true, 3, 0}, {">B4\r\nOK", false, 0, 0},
                          {">00G4\r\nOK", false, 0, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.reply);
        Dev d;
        d.link.AnswerAll(c.reply);
        int minutes = -1, seconds = -1, pointer = -1;
        EXPECT_EQ(d.device.ReadGprsRetryPause(minutes, seconds), c.ok);
        EXPECT_EQ(d.device.ReadHistoryPointer(pointer), c.ok);
        if (c.ok) {
            EXPECT_EQ(minutes, c.minutes);
            EXPECT_EQ(seconds, c.seconds);
            EXPECT_EQ(pointer, c.minutes * 60 + c.seconds);
        }
    }
}

// Secret values are replaced by "****" in both the logged frame and the logged reply, also when
// the reply is a failure. Only the value is replaced, so OK or NOK letters inside a password do
// not break the mask. The login and other settings are logged as sent.
TEST(DevVelkorQ9, SecretsAreMaskedInTheLogButNotOnTheWire) {
    struct Case {
        const char* name;
        Gen gen;
        Call call;
        const char* wire;
        const char* reply;
        const char* loggedFrame;
        const char* loggedReply;
    };
    QString s;
    const Case cases[] = {
        {"master key write", Gen::Extended, [](auto& d) { return d.WriteMasterKey("4321"); },
         "+masterkey4321\r", "OK\r\n", "+masterkey****\r", "OK\r\n"},
        {"master key read", Gen::Extended, [&](auto& d) { return d.ReadMasterKey(s); },
         "+masterkey\r", ">4321\r\nOK\r\n", "+masterkey\r", ">****\r\nOK\r\n"},
        {"access code", Gen::Extended, [](auto& d) { return d.Identify("4321"); },
         "+id4321\r", "id4321\r\nOK\r\n", "+id****\r", "id****\r\nOK\r\n"},
        {"server password", Gen::Extended, [](auto& d) { return d.WriteServerPassword(Gen::Extended, "Secr3t!"); },
         "+psSecr3t!\r", "OK", "+ps****\r", "OK"},
        {"sim password ext", Gen::Extended, [&](auto& d) { return d.ReadSimPassword(Gen::Extended, 1, s); },
         "+gprspswd1\r", ">mts\r\nOK", "+gprspswd1\r", ">****\r\nOK"},
        {"sim password compact", Gen::Compact, [](auto& d) { return d.WriteSimPassword(Gen::Compact, 0, "gdata"); },
         "+bgdata\r", "OK", "+b****\r", "OK"},
        {"server password compact", Gen::Compact, [&](auto& d) { return d.ReadServerPassword(Gen::Compact, s); },
         "+N\r", ">pass\r\nOK", "+N\r", ">****\r\nOK"},
        {"failed read without OK", Gen::Extended, [&](auto& d) { return d.ReadMasterKey(s); },
         "+masterkey\r", "4321 NOK", "+masterkey\r", "**** NOK"},
        {"refused read with a value", Gen::Extended, [&](auto& d) { return d.ReadMasterKey(s); },
         "+masterkey\r", ">4321\r\nERROR\r\n", "+masterkey\r", ">****\r\nERROR\r\n"},
        {"secret holding answer letters", Gen::Extended, [&](auto& d) { return d.ReadSimPassword(Gen::Extended, 1, s); },
         "+gprspswd1\r", ">xOKyNOKz\r\nOK", "+gprspswd1\r", ">****\r\nOK"},
        {"not a secret", Gen::Extended, [](auto& d) { return d.WriteBadChecksumAccept("FF"); },
         "+badcrcidFF\r", "OK", "+badcrcidFF\r", "OK"},
        {"login is not a secret", Gen::Compact, [](auto& d) { return d.WriteSimLogin(Gen::Compact, 0, "user"); },
         "+Buser\r", "OK", "+Buser\r", "OK"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Dev d;
        d.device.SetGen(c.gen);
        d.link.AnswerAll(c.reply);
        c.call(d.device);
        EXPECT_EQ(d.link.sent.first(), c.wire);
        // Entry 0 of the log holds the frame and entry 1 holds the reply.
        ASSERT_GE(d.log.Entries().size(), 2u);
        EXPECT_EQ(d.log.Entries()[0].texts.first(), c.loggedFrame);
        EXPECT_EQ(d.log.Entries()[1].texts.first(), c.loggedReply);
    }
}
