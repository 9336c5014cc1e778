/*
 * Drives the legacy retranslator protocol through LegacyRig, which connects to a simulated device,
 * runs requests for a page and records the frames sent, the values shown and the label colours.
 * Each test sets control values or the simulated device's stored values, then connects. It selects
 * a page with SetCurrentPage, runs a request, and checks the exact frames against what the form
 * shows. Parameterised suites cover firmware gating, auto-test slot decoding and the length limit
 * of the APN text. The rest check connect failures, the link queue, the debug page and time sync.
 */
#include "gsm/protocol/LegacyRig.h"

#include <QRegularExpression>

namespace {

// Control paths are built as form prefix plus control name, the same key used by values, shown and
// Colour.
const QString kCommon = QStringLiteral("formCommon/");
const QString kGprs = QStringLiteral("formGPRS/");

// Returns true on the first frame with the prefix, so a frame that merely contains a forbidden
// command further along does not count.
bool AnyStartsWith(const QStringList& frames, const QString& prefix) {
    for (const QString& f : frames)
        if (f.startsWith(prefix))
            return true;
    return false;
}

// One firmware string and the two feature groups expected to be switched on for it.
struct GateCase {
    const char* firmware;
    bool newCommands; // +R +U +M +V
    bool masterKey;   // +P and the password check
};

class VersionGate : public ::testing::TestWithParam<GateCase> {};

// Checks both the password exchange during connect and which extra commands a Common read sends,
// all from one firmware string.
TEST_P(VersionGate, CommonReadAndPasswordFollowTheFirmware) {
    const GateCase c = GetParam();
    LegacyRig rig(LegacyRig::Options(QString::fromLatin1(c.firmware)));
    ASSERT_TRUE(rig.Connect());
    const QStringList connectFrames = rig.Frames();
    // The connect frames are joined into the failure message so a mismatch shows the whole
    // handshake.
    EXPECT_EQ(connectFrames.contains(QStringLiteral("+I1234")), c.masterKey)
        << connectFrames.join(QLatin1Char(' ')).toStdString();

    rig.dev.SetCurrentPage(TPage::Common);
    rig.Run(3);
    const QStringList frames = rig.Frames();
    for (const char* word : {"+R", "+M", "+V"})
        EXPECT_EQ(frames.contains(QString::fromLatin1(word)), c.newCommands) << word;
    EXPECT_EQ(frames.contains(QStringLiteral("+P")), c.masterKey);
    EXPECT_EQ(rig.Colour(kCommon + QStringLiteral("lbetObjNum")), QStringLiteral("clBlue"));
    EXPECT_EQ(rig.Last(TOutElement::ControlValue, kCommon + QStringLiteral("etObjNum")),
              QStringLiteral("0050"));
    // FirmwareVersion is compared with the string's digits only, for example "REV 11.003.000"
    // gives 11003000.
    EXPECT_EQ(rig.dev.FirmwareVersion(),
              QString::fromLatin1(c.firmware).remove(QRegularExpression("\\D")).toUInt());
}

// The three versions bracket the two gates: 11.002.006 has neither, 11.002.999 has only the new
// commands, and 11.003.000 has both.
INSTANTIATE_TEST_SUITE_P(Firmware, VersionGate,
                         ::testing::Values(GateCase{"REV 11.002.006", false, false},
                                           GateCase{"REV 11.002.999", true, false},
                                           GateCase{"REV 11.003.000", true, true}));

// Old firmware skips the extra read commands, yet the idle poll must still send "+U" and fill the
// signal level.
TEST(LegacyConnect, IdlePollOnOldFirmwareStillAsksForTheSignal) {
    LegacyRig rig(LegacyRig::Options(QStringLiteral("REV 11.002.006")));
    ASSERT_TRUE(rig.Connect({}, {}, false, TPage::Common));
    rig.sim.ClearLog();
    // The poll runs on its own after connect, so the test waits for the error label to turn blue
    // instead of calling Run.
    ASSERT_TRUE(rig.WaitUntil(
        [&] { return rig.Colour(kCommon + QStringLiteral("lbErr")) == QStringLiteral("clBlue"); }));
    EXPECT_TRUE(rig.Frames().contains(QStringLiteral("+U")));
    EXPECT_EQ(rig.Colour(kCommon + QStringLiteral("lbSig")), QStringLiteral("clBlue"));
    EXPECT_EQ(rig.shown.Get(kCommon + QStringLiteral("etSig")), QStringLiteral("23"));
}

// A version reply without the expected major number must stop the modem thread, not just fail the
// connect.
TEST(LegacyConnect, VersionWithoutRev11EndsTheConnection) {
    LegacyRig rig(LegacyRig::Options(QStringLiteral("REV 12.001.000")));
    EXPECT_FALSE(rig.Connect());
    rig.Stop();
    EXPECT_TRUE(rig.Has(QStringLiteral("ОШИБКА! НЕ верная версия прошивки")));
    EXPECT_TRUE(rig.modem->isFinished());
}

TEST(LegacyConnect, WrongPasswordEndsTheConnection) {
    LegacyRig rig;
    EXPECT_FALSE(rig.Connect(QStringLiteral("9999")));
    rig.Stop();
    EXPECT_TRUE(rig.Has(QStringLiteral("ОШИБКА! НЕ верный пароль!")));
    EXPECT_TRUE(rig.Frames().contains(QStringLiteral("+I9999")));
}

// The carriage returns are removed from the password, so the text stays inside the one "+I" frame
// and never becomes a frame of its own.
TEST(LegacyConnect, PasswordWithALineBreakCannotSplitTheFrame) {
    LegacyRig rig;
    EXPECT_FALSE(rig.Connect(QStringLiteral("12\r+ERASE\r34")));
    rig.Stop();
    EXPECT_TRUE(rig.Frames().contains(QStringLiteral("+I12+ERASE34")));
    EXPECT_FALSE(AnyStartsWith(rig.Frames(), QStringLiteral("+ERASE")));
}

// With three replies dropped the connect gives up after exactly three "+v" requests.
TEST(LegacyConnect, SilentDeviceGetsThreeVersionAttempts) {
    LegacyRig rig;
    rig.sim.DropReplies(3);
    EXPECT_FALSE(rig.Connect());
    rig.Stop();
    EXPECT_TRUE(rig.Has(QStringLiteral("ОШИБКА! Устройство не ответило!")));
    EXPECT_EQ(rig.Frames().count(QStringLiteral("+v")), 3);
}

// The raw value stored under "M" on the device, the slot count ComboBox1 should show, and the hour
// and minute controls expected for the used slots.
struct SlotsCase {
    const char* value;
    const char* count;
    std::vector<std::pair<const char*, const char*>> expected; // control, value
};

class AutoTestSlots : public ::testing::TestWithParam<SlotsCase> {};

TEST_P(AutoTestSlots, CountOnlySlotsAfterUsedOnes) {
    const SlotsCase c = GetParam();
    LegacyRig rig;
    rig.sim.WithLegacyDevice(
        [&](LegacyDevice& d) { d.SetValue(QStringLiteral("M"), QString::fromLatin1(c.value)); });
    ASSERT_TRUE(rig.Connect());
    rig.dev.SetCurrentPage(TPage::Common);
    rig.Run(3);
    EXPECT_EQ(rig.shown.Get(kCommon + QStringLiteral("ComboBox1")), QString::fromLatin1(c.count));
    for (const auto& [control, value] : c.expected)
        EXPECT_EQ(rig.shown.Get(kCommon + QLatin1String(control)), QLatin1String(value)) << control;
    EXPECT_EQ(rig.Colour(kCommon + QStringLiteral("lbATests")), QStringLiteral("clBlue"));
}

// The expectations match reading each four hex digits as minutes: 0078 is 120, giving 2 h 0 min.
// 003D is 61, giving 1 h 1 min, and 059F is 1439, giving 23 h 59 min. The count ends at the first
// FFFF or at a value of 1440 or more, such as 05A0, and a leading FFFF or 05A0 gives a count of 0.
INSTANTIATE_TEST_SUITE_P(
    Slots, AutoTestSlots,
    ::testing::Values(SlotsCase{"FFFF00780000", "0", {}},
                      SlotsCase{"00780000FFFF",
                                "2",
                                {{"cbH1", "2"}, {"cbM1", "0"}, {"cbH2", "0"}, {"cbM2", "0"}}},
                      SlotsCase{"05A0003B0000", "0", {}},
                      SlotsCase{"003D059F0001",
                                "3",
                                {{"cbH1", "1"},
                                 {"cbM1", "1"},
                                 {"cbH2", "23"},
                                 {"cbM2", "59"},
                                 {"cbH3", "0"},
                                 {"cbM3", "1"}}}));

// In the stored record the first two characters give se1 and b1, "2" and "5". The next two give
// d1, 3. The four hex digits 2C01 read low byte first give 300 for e1, and the digits after them
// are the number.
TEST(LegacyChannels, Value25GivesDirectionTwoAndPulseDialling) {
    LegacyRig rig;
    rig.sim.WithLegacyDevice([](LegacyDevice& d) {
        d.SetValue(QStringLiteral("h00"), QStringLiteral("250300002C0184951234567"));
    });
    ASSERT_TRUE(rig.Connect());
    rig.dev.SetCurrentPage(TPage::Channels);
    rig.Run(3);
    const auto v = [&](const char* c) {
        return rig.shown.Get(QStringLiteral("formChannels/") + QLatin1String(c));
    };
    EXPECT_EQ(v("se1"), QStringLiteral("2"));
    EXPECT_EQ(v("b1"), QStringLiteral("5"));
    EXPECT_EQ(v("d1"), QStringLiteral("3"));
    EXPECT_EQ(v("e1"), QStringLiteral("300"));
    EXPECT_EQ(v("a1"), QStringLiteral("84951234567"));
    EXPECT_EQ(rig.Colour(QStringLiteral("formChannels/lb1")), QStringLiteral("clBlue"));
}

// Sets all eight channels, then checks that the write sends each channel record and then the
// stored "c" value unchanged before the final "+J".
TEST(LegacyChannels, WriteSwapsThePauseBytesAndKeepsTheGprsFlags) {
    LegacyRig rig;
    rig.sim.WithLegacyDevice(
        [](LegacyDevice& d) { d.SetValue(QStringLiteral("c"), QStringLiteral("03")); });
    for (int n = 1; n <= 8; ++n) {
        const QString p = QStringLiteral("formChannels/%1");
        rig.values.Set(p.arg(QStringLiteral("se%1").arg(n)), QString::number(n));
        rig.values.Set(p.arg(QStringLiteral("b%1").arg(n)), QStringLiteral("6"));
        rig.values.Set(p.arg(QStringLiteral("d%1").arg(n)), QStringLiteral("2"));
        rig.values.Set(p.arg(QStringLiteral("e%1").arg(n)), QStringLiteral("300"));
        rig.values.Set(p.arg(QStringLiteral("a%1").arg(n)),
                       n == 8 ? QStringLiteral("12345678901234") : QStringLiteral("8495"));
    }
    ASSERT_TRUE(rig.Connect());
    rig.dev.SetCurrentPage(TPage::Channels);
    rig.Run(4);
    const QStringList frames = rig.Frames();
    // Channel 1 gives "16" from se 1 and b 6. The pause 300 is sent low byte first as 2C01, and
    // the short number "8495" ends with a NUL.
    EXPECT_TRUE(frames.contains(QStringLiteral("+h00") + QStringLiteral("16020000") +
                                QStringLiteral("2C01") + QStringLiteral("8495") + QChar(0)))
        << frames.join(QLatin1Char('|')).toStdString();
    // Channel 8 carries a full 14-digit number, so no NUL follows it.
    EXPECT_TRUE(
        frames.contains(QStringLiteral("+h0786020000") + QStringLiteral("2C0112345678901234")));
    EXPECT_EQ(frames.last(), QStringLiteral("+J"));
    EXPECT_EQ(frames.at(frames.size() - 2), QStringLiteral("+c03"));
    for (int n = 1; n <= 8; ++n)
        EXPECT_EQ(rig.Colour(QStringLiteral("formChannels/lb%1").arg(n)), QStringLiteral("clBlue"))
            << n;
    // After a fully answered write the indicator is 1, while the unanswered commit case below
    // expects 2.
    EXPECT_EQ(rig.dev.WriteIndicator(), 1);
}

// The length of the APN text and whether the sent frame should end with a NUL.
struct ApnCase {
    int length;
    bool nul;
};

class ApnField : public ::testing::TestWithParam<ApnCase> {};

TEST_P(ApnField, ShortTextGetsANulFullTextNone) {
    const ApnCase c = GetParam();
    LegacyRig rig;
    const QString apn = QString(c.length, QLatin1Char('a'));
    rig.values.Set(kGprs + QStringLiteral("etSIM1ADDR"), apn);
    ASSERT_TRUE(rig.Connect());
    rig.dev.SetCurrentPage(TPage::GPRS);
    rig.Run(4);
    // The frame is "+G" plus the text, with a NUL added only when the text is shorter than 32
    // characters.
    const QString sent = QStringLiteral("+G") + apn + (c.nul ? QString(QChar(0)) : QString());
    EXPECT_TRUE(rig.Frames().contains(sent));
    EXPECT_EQ(rig.Colour(kGprs + QStringLiteral("lbetSIM1ADDR")), QStringLiteral("clBlue"));
    std::optional<QString> stored;
    rig.sim.WithLegacyDevice([&](LegacyDevice& d) { stored = d.Value(QStringLiteral("G")); });
    // The simulated device must store the text without the NUL.
    EXPECT_EQ(stored, apn);
}

// 32 is the longest text accepted; one character more is rejected in the test below.
INSTANTIATE_TEST_SUITE_P(Lengths, ApnField,
                         ::testing::Values(ApnCase{32, false}, ApnCase{31, true}));

// At 33 characters nothing starting with "+G" may be sent, and the field's label turns red.
TEST(LegacyGprs, TooLongTextIsNotSentAndMarkedRed) {
    LegacyRig rig;
    rig.values.Set(kGprs + QStringLiteral("etSIM1ADDR"), QString(33, QLatin1Char('a')));
    ASSERT_TRUE(rig.Connect());
    rig.dev.SetCurrentPage(TPage::GPRS);
    rig.Run(4);
    EXPECT_FALSE(AnyStartsWith(rig.Frames(), QStringLiteral("+G")));
    EXPECT_EQ(rig.Colour(kGprs + QStringLiteral("lbetSIM1ADDR")), QStringLiteral("clRed"));
}

// A command with no payload would read instead of write, so an empty field must send nothing and
// mark its label red; each case uses a fresh rig.
TEST(LegacyWrite, EmptyTextIsNotSentAsARead) {
    const struct {
        TPage page;
        const char* control;
        const char* command;
        const char* label;
    } cases[] = {
        {TPage::Common, "etMKey", "+P", "lbMKey"},
        {TPage::Phones, "etPhone1", "+z01", "lbetPhone1"},
        {TPage::Sh, "etSMS", "+l", "lbSMS"},
    };
    for (const auto& c : cases) {
        LegacyRig rig;
        rig.values.Set(FormName(c.page) + QLatin1Char('/') + QLatin1String(c.control), QString());
        ASSERT_TRUE(rig.Connect());
        rig.dev.SetCurrentPage(c.page);
        rig.Run(4);
        EXPECT_FALSE(rig.Frames().contains(QLatin1String(c.command))) << c.command;
        EXPECT_EQ(rig.Colour(FormName(c.page) + QLatin1Char('/') + QLatin1String(c.label)),
                  QStringLiteral("clRed"))
            << c.command;
    }
}

TEST(LegacyGprs, ReadFillsTheTextsAndNumbers) {
    LegacyRig rig;
    ASSERT_TRUE(rig.Connect());
    rig.dev.SetCurrentPage(TPage::GPRS);
    rig.Run(3);
    EXPECT_EQ(rig.shown.Get(kGprs + QStringLiteral("etPort")), QStringLiteral("3056"));
    EXPECT_EQ(rig.shown.Get(kGprs + QStringLiteral("etTryesGPRS")), QStringLiteral("10"));
    EXPECT_EQ(rig.shown.Get(kGprs + QStringLiteral("etPauseServer")), QStringLiteral("12"));
    EXPECT_EQ(rig.shown.Get(kGprs + QStringLiteral("cb11")), QStringLiteral("false"));
    EXPECT_EQ(rig.Colour(kGprs + QStringLiteral("lbcb12")), QStringLiteral("clBlue"));
}

// All loop fields set to 1 must produce the frame "+X40" together with the "+n" frame checked
// below.
TEST(LegacyLoops, EverythingOffWritesX40) {
    LegacyRig rig;
    for (int e = 1; e <= 4; ++e)
        for (const char* f : {"seSrV", "seCode", "seRazd", "seSh"})
            rig.values.Set(QStringLiteral("formSh/%1%2").arg(QLatin1String(f)).arg(e),
                           QStringLiteral("1"));
    ASSERT_TRUE(rig.Connect());
    rig.dev.SetCurrentPage(TPage::Sh);
    rig.Run(4);
    const QStringList frames = rig.Frames();
    EXPECT_TRUE(frames.contains(QStringLiteral("+X40")));
    EXPECT_TRUE(frames.contains(QStringLiteral("+n001001010010")));
    EXPECT_EQ(rig.Colour(QStringLiteral("formSh/gb1")), QStringLiteral("clBlue"));
}

TEST(LegacyLoops, ReadShowsLoopStates) {
    LegacyRig rig;
    // Loop 1 on with both events, open; loop 2 off; SMS on.
    rig.sim.WithLegacyDevice(
        [](LegacyDevice& d) { d.SetValue(QStringLiteral("X"), QStringLiteral("D710")); });
    ASSERT_TRUE(rig.Connect());
    rig.dev.SetCurrentPage(TPage::Sh);
    rig.Run(3);
    const auto v = [&](const char* c) {
        return rig.shown.Get(QStringLiteral("formSh/") + QLatin1String(c));
    };
    EXPECT_EQ(v("cbSMS"), QStringLiteral("true"));
    EXPECT_EQ(v("cbsh1"), QStringLiteral("true"));
    EXPECT_EQ(v("cbSr1"), QStringLiteral("true"));
    EXPECT_EQ(v("sh1"), QStringLiteral("clRed"));
    EXPECT_EQ(v("lb1"), QStringLiteral("Разомкнут"));
    EXPECT_EQ(v("cbsh2"), QStringLiteral("false"));
    EXPECT_EQ(v("cbSr2"), QStringLiteral("false"));
    EXPECT_EQ(v("seCode1"), QStringLiteral("130"));
    EXPECT_EQ(v("seRazd3"), QStringLiteral("02"));
}

// Dropping one reply leaves "+J" unanswered, and the indicator must show 2.
TEST(LegacyWrite, UnansweredCommitTurnsTheIndicatorRed) {
    LegacyRig rig;
    ASSERT_TRUE(rig.Connect());
    rig.sim.DropReplies(1);
    rig.Run(4); // the records page has no write sequence: "+J" is the only exchange
    EXPECT_EQ(rig.Frames(), QStringList{QStringLiteral("+J")});
    EXPECT_EQ(rig.dev.WriteIndicator(), 2);
    EXPECT_EQ(rig.Last(TOutElement::ControlValue, QStringLiteral("Form1")),
              QStringLiteral("Repaint12345"));
}

// Checks the whole Common write sequence in order. The object number is padded to four digits, and
// se1400, sePause and se2300 are sent divided by ten as hex: 100, 150 and 2550 give 0A, 0F and FF.
// One slot at 2 h 30 min gives 0096 (150 minutes), with FFFF filling the other slots.
TEST(LegacyWrite, CommonWriteSendsPaddedObjectAndHandshake) {
    LegacyRig rig;
    const auto set = [&](const char* c, const char* v) {
        rig.values.Set(kCommon + QLatin1String(c), QLatin1String(v));
    };
    set("etObjNum", "12");
    set("etMKey", "1234");
    set("se1400", "100");
    set("sePause", "150");
    set("se2300", "2550");
    set("seGSM", "10");
    set("seLine", "20");
    set("ComboBox1", "1");
    set("cbH1", "2");
    set("cbM1", "30");
    set("cbRst", "true");
    set("cbA220", "true");
    ASSERT_TRUE(rig.Connect());
    rig.dev.SetCurrentPage(TPage::Common);
    rig.Run(4);
    EXPECT_EQ(rig.Frames(), (QStringList{"+O0012", "+P1234", "+W0A0FFF", "+R0A14", "+M0096FFFFFFFF",
                                         "+V05", "+J"}));
    EXPECT_EQ(rig.Colour(kCommon + QStringLiteral("lbRST")), QStringLiteral("clBlue"));
}

// Over a modem link the connect dials instead of sending the password, and a dropped call must
// finish the modem thread and click the disconnect control.
TEST(LegacyLink, UnsolicitedNoCarrierEndsTheConnectionAtTheNextPoll) {
    SimOptions o = LegacyRig::Options();
    o.modem = true;
    LegacyRig rig(o);
    ASSERT_TRUE(rig.Connect({}, QStringLiteral("8 (900) 123-45-67")));
    // Only the digits of the phone number are dialled.
    EXPECT_TRUE(rig.SentFrameStartingWith(QStringLiteral("ATDP 89001234567")));
    EXPECT_FALSE(rig.Frames().contains(QStringLiteral("+I1234"))); // no password on a modem link
    // The idle link keeps the call alive with "+t" every 5 s.
    rig.sim.ClearLog();
    ASSERT_TRUE(
        rig.WaitUntil([&] { return rig.Has(QStringLiteral("Поддержка связи с ретранслятором")); }));
    ASSERT_TRUE(rig.WaitUntil([&] { return rig.Frames().contains(QStringLiteral("+t")); }));
    rig.sim.DropCall();
    ASSERT_TRUE(rig.WaitUntil([&] { return rig.modem->isFinished(); }));
    EXPECT_TRUE(rig.Has(QStringLiteral("ОШИБКА!Цифровое соединение разорвано!")));
    EXPECT_EQ(rig.Last(TOutElement::ControlValue, TModem::kDisconnectTarget),
              QStringLiteral("Click"));
}

// Requests issued while one is running are queued and sent in the order given, so the frames
// follow 12, 13, 11 as "+p", "+i", "+r".
TEST(LegacyLink, RequestsMadeDuringARequestAreQueued) {
    LegacyRig rig;
    ASSERT_TRUE(rig.Connect());
    rig.sim.ClearLog();
    rig.modem->SetRequest(12);
    rig.modem->SetRequest(13);
    rig.modem->SetRequest(11);
    // CurrentRequest returns to 0 only after the queue has drained.
    ASSERT_TRUE(rig.WaitUntil([&] { return rig.modem->CurrentRequest() == 0; }));
    EXPECT_EQ(rig.Frames(), (QStringList{"+p", "+i", "+r"}));
}

// Stopping a direct link sends the default code 1234 once more as its last frame.
TEST(LegacyLink, DirectLinkSaysFarewellWithTheDefaultCode) {
    LegacyRig rig;
    ASSERT_TRUE(rig.Connect());
    rig.sim.ClearLog();
    rig.Stop();
    EXPECT_EQ(rig.Frames(), QStringList{QStringLiteral("+I1234")});
    EXPECT_TRUE(rig.Has(QStringLiteral(" # Поток завершил работу")));
}

// The first run reads the raw command in Edit3 and shows its reply in Edit4. The second sends
// Edit5 followed by Edit6 with the carriage return removed, so "+ERASE" cannot start a frame.
TEST(LegacyDebug, RawCommandFillsTheValueEditAndCannotCarryALineBreak) {
    LegacyRig rig;
    rig.values.Set(QStringLiteral("form_Debug/Edit3"), QStringLiteral("+O"));
    rig.values.Set(QStringLiteral("form_Debug/Edit5"), QStringLiteral("+z01"));
    rig.values.Set(QStringLiteral("form_Debug/Edit6"), QStringLiteral("55\r+ERASE"));
    ASSERT_TRUE(rig.Connect());
    rig.Run(19, 3);
    EXPECT_EQ(rig.shown.Get(QStringLiteral("form_Debug/Edit4")), QStringLiteral("0050"));
    rig.Run(20, 5);
    EXPECT_EQ(rig.Frames(), QStringList{QStringLiteral("+z0155+ERASE")});
}

// Request 7 sends the SyncText value in quotes with "+00" appended; a later Common read must show
// the same time.
TEST(LegacySync, SetDeviceTimeSendsTheQuotedTime) {
    LegacyRig rig;
    rig.values.Set(kCommon + QStringLiteral("SyncText"), QStringLiteral("26/12/13,09:05:07"));
    ASSERT_TRUE(rig.Connect());
    rig.Run(7);
    EXPECT_EQ(rig.Frames(), QStringList{QStringLiteral("+T\"26/12/13,09:05:07+00\"")});
    rig.dev.SetCurrentPage(TPage::Common);
    rig.Run(3);
    EXPECT_TRUE(rig.shown.Get(kCommon + QStringLiteral("etTime"))
                    .startsWith(QStringLiteral("26/12/13,09:05")));
}

} // namespace
