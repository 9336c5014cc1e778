/*
 * Tests DeviceModel, the simulated device's command handler, by passing frames to Handle and
 * checking the reply bytes. Each Device pairs a FakeClock with a model built from SimOptions, so
 * time moves only when a test advances it, which the clock, restart and erase tests rely on.
 * Options fixes the clock start and history size and sets a 3000 ms restart and a 700 ms erase.
 * The tests cover version replies, refused words and values, writes read back, words gated by
 * firmware build, both clock forms, restart and erase, event pointers and records, and saving
 * state to an ini file.
 */
#include "sim/DeviceModel.h"
#include "common/Clock.h"
#include "common/IniFile.h"
#include "sim/HistoryRecord.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// A fixed start makes every clock reading an exact string to compare.
const QDateTime kStart(QDate(2015, 6, 1), QTime(9, 5, 7));

SimOptions Options(const QString& firmware, int history = 40) {
    SimOptions o;
    o.firmware = firmware;
    o.historySize = history;
    o.clockStart = kStart;
    o.restartMs = 3000;
    o.eraseMs = 700;
    return o;
}

struct Device {
    FakeClock clock;
    DeviceModel model;

    explicit Device(const SimOptions& o) : model(o, clock) {}

    // Returns only the reply bytes; tests needing busyMs or note call Handle themselves.
    QByteArray Ask(const QByteArray& frame) { return model.Handle(frame).bytes; }
    // The value of a read, or "<refused>" when the reply is not ">value OK".
    QString Read(const QByteArray& frame) {
        const QByteArray r = Ask(frame);
        // A read succeeds only as '>' value CR LF OK CR LF; anything else is returned as the
        // refused text so a failed comparison shows the raw reply.
        if (!r.startsWith('>') || !r.endsWith("\r\nOK\r\n"))
            return QStringLiteral("<refused: %1>").arg(QString::fromLatin1(r));
        // mid(1, size-7) drops the '>' and the six trailing bytes: for '>1A2B\r\nOK\r\n', 11
        // bytes, it keeps the four bytes 1A2B.
        return QString::fromLatin1(r.mid(1, r.size() - 7));
    }
};

const QByteArray kOk = "OK\r\n";
const QByteArray kError = "ERROR\r\n";

} // namespace

TEST(SimModel, AnswersTheVersionWithOrWithoutTheFramePrefix) {
    // Each firmware answers the version with one '+' prefix or none, and a doubled prefix is
    // refused.
    for (const char* fw : {"REV 11.004.335", "REV 11.002.041", "REV 11.002.035"}) {
        Device d(Options(fw));
        EXPECT_EQ(d.Ask("+v"), ">" + QByteArray(fw) + "\r\nOK\r\n");
        EXPECT_EQ(d.Ask("v"), ">" + QByteArray(fw) + "\r\nOK\r\n");
        EXPECT_EQ(d.Ask("++v"), kError) << "one prefix only";
        // "V" is the compact event generation word of build 41, not the version.
        EXPECT_EQ(d.Ask("+V"), QByteArray(fw) == "REV 11.002.041" ? ">00\r\nOK\r\n" : kError) << fw;
    }
}

TEST(SimModel, RefusesUnknownWordsAndMalformedValues) {
    Device ext(Options("REV 11.004.335"));
    // Each frame is an unknown word, a word lacking its value, or a value of wrong length, range
    // or character; every one must get ERROR, not NOK.
    for (const char* frame : {"+",
                              "+bogus",
                              "+O",
                              "+t",
                              "+gprsenaF1",
                              "+gprsena00X",
                              "+hsparam646464FF",
                              "+hsparam0A6464",
                              "+prehstime0B",
                              "+masterkey12a4",
                              "+ps1234567",
                              "+IPport70000",
                              "+alphon0110009=123",
                              "+alphon0910001=123",
                              "+n0011300100",
                              "+n00513001001",
                              "+addat0121",
                              "+OUTS04",
                              "+read5FF4",
                              "+readXYZW",
                              "+id12",
                              "+AS15/06/01",
                              "+o\x01\x02\x03\x04",
                              "+GAPN0\x07"}) {
        EXPECT_EQ(ext.Ask(frame), kError) << frame;
    }
    // The compact firmware refuses these frames, several of which the extended firmware accepts.
    Device compact(Options("REV 11.002.041"));
    for (const char* frame :
         {"+o", "+AH", "+point", "+erase", "+typepan", "+A01", "+A06", "+a003B", "+W040404", "+c04",
          "+M05A0FFFFFFFF", "+h001B0000000000", "+r0005000", "+r00080005", "+r00000100"}) {
        EXPECT_EQ(compact.Ask(frame), kError) << frame;
    }
}

TEST(SimModel, WriteStoresTheValueAndReadReturnsIt) {
    struct Case {
        const char* firmware;
        const char* write;
        const char* read;
        const char* value;
    };
    // An indexed read returns the value without its index, as '+alphon3' reads back what follows
    // the 3 in the write; hex values come back upper case, as 0f reads 0F.
    const Case cases[] = {
        {"REV 11.004.335", "+o1A2B", "+o", "1A2B"},
        {"REV 11.004.335", "+gprsena0f", "+gprsena", "0F"},
        {"REV 11.004.335", "+GAPN1beeline", "+GAPN1", "beeline"},
        {"REV 11.004.335", "+alphon3210001=+79161234567", "+alphon3", "210001=+79161234567"},
        {"REV 11.004.335", "+P200", "+P2", "00"},
        {"REV 11.004.335", "+phing4 ", "+phing4", " "},
        {"REV 11.004.335", "+n031130050120", "+n03", "1130050120"},
        {"REV 11.002.041", "+A04", "+A", "04"},
        {"REV 11.002.041", "+a0078", "+a", "0078"},
        {"REV 11.002.041", "+z028123", "+z02 ", "8123"},
        {"REV 11.002.041", "+z03   ", "+z03 ", "   "},
        {"REV 11.002.041", "+h0313050000900089161234567", "+h03", "13050000900089161234567"},
        {"REV 11.002.041", "+M01E0FFFFFFFF", "+M", "01E0FFFFFFFF"},
    };
    // The value is first checked to be absent, so the write's OK and the read after it show the
    // store itself; TakeChanged must report the write.
    for (const Case& c : cases) {
        Device d(Options(c.firmware));
        EXPECT_NE(d.Read(c.read), c.value) << c.read << " already holds the value";
        EXPECT_EQ(d.Ask(c.write), kOk) << c.write;
        EXPECT_EQ(d.Read(c.read), c.value) << c.write;
        EXPECT_TRUE(d.model.TakeChanged());
    }
}

TEST(SimModel, CompactWordsAreCaseSensitive) {
    Device d(Options("REV 11.002.041"));
    // Upper and lower case of a letter are separate words: writing A leaves a as it was, and G and
    // g hold different values.
    const QString pause = d.Read("+a");
    ASSERT_EQ(d.Ask("+A05"), kOk);
    EXPECT_EQ(d.Read("+A"), "05");
    EXPECT_EQ(d.Read("+a"), pause);
    ASSERT_EQ(d.Ask("+Ginternet.mts.ru"), kOk);
    EXPECT_EQ(d.Read("+G"), "internet.mts.ru");
    EXPECT_NE(d.Read("+g"), "internet.mts.ru");
}

TEST(SimModel, LaterWordsNeedTheBuildThatBroughtThem) {
    struct Case {
        const char* firmware;
        const char* frame;
        bool known;
    };
    // Each pair is the last build without a word and the first with it, so the gate is a minimum
    // build; build 11.005.100 accepts +P2 although its last number is below 334, so the whole
    // version is compared.
    const Case cases[] = {
        {"REV 11.004.192", "+typepan", false}, {"REV 11.004.193", "+typepan", true},
        {"REV 11.004.312", "+id1234", false},  {"REV 11.004.313", "+id1234", true},
        {"REV 11.004.333", "+P2", false},      {"REV 11.004.334", "+P2", true},
        {"REV 11.004.174", "+IP1adr", false},  {"REV 11.004.175", "+IP1adr", true},
        {"REV 11.004.123", "+OUTS03", false},  {"REV 11.004.124", "+OUTS03", true},
        {"REV 11.005.100", "+P2", true},       {"REV 11.002.035", "+M", false},
        {"REV 11.002.041", "+M", true},
    };
    for (const Case& c : cases) {
        Device d(Options(c.firmware));
        EXPECT_EQ(d.Ask(c.frame) != kError, c.known) << c.firmware << " " << c.frame;
    }
}

TEST(SimModel, PanelTypeAndMasterKeyComeFromTheOptions) {
    SimOptions o = Options("REV 11.004.335");
    // 0xC7 reads back as two upper-case hex digits.
    o.panelType = 0xC7;
    o.masterKey = QStringLiteral("4321");
    Device d(o);
    EXPECT_EQ(d.Read("+typepan"), "C7");
    EXPECT_EQ(d.Ask("+id4321"), kOk);
    EXPECT_EQ(d.Ask("+id1234"), "NOK\r\n");
    // After the key changes only the new key answers OK; a wrong key gets NOK, not ERROR.
    ASSERT_EQ(d.Ask("+masterkey7777"), kOk);
    EXPECT_EQ(d.Ask("+id4321"), "NOK\r\n");
    EXPECT_EQ(d.Ask("+id7777"), kOk);
}

TEST(SimModel, ClockTicksAndIsSetInBothForms) {
    Device ext(Options("REV 11.004.335"));
    EXPECT_EQ(ext.Read("+AH"), "15/06/01,09:05:07+00");
    // 65 000 ms on the fake clock moves the reading by one minute and five seconds, from 09:05:07
    // to 09:06:12.
    ext.clock.Advance(65'000);
    EXPECT_EQ(ext.Read("+AH"), "15/06/01,09:06:12+00");
    // Set two seconds before the end of a leap day, three seconds later the clock reads the first
    // day of the next month at 00:00:01, keeping the +03 zone.
    EXPECT_EQ(ext.Ask("+AS\"16/02/29,23:59:58+03\""), kOk);
    ext.clock.Advance(3'000);
    EXPECT_EQ(ext.Read("+AH"), "16/03/01,00:00:01+03");
    // A thirteenth month is well formed but invalid, giving NOK; the same text without quotes is
    // malformed, giving ERROR.
    EXPECT_EQ(ext.Ask("+AS\"15/13/01,09:05:07+00\""), "NOK\r\n");
    EXPECT_EQ(ext.Ask("+AS15/06/01,09:05:07+00"), kError);

    Device compact(Options("REV 11.002.041"));
    // The compact form reads without a zone and is set with T rather than AS.
    EXPECT_EQ(compact.Read("+t"), "15/06/01,09:05:07");
    EXPECT_EQ(compact.Ask("+T\"20/01/02,03:04:05+00\""), kOk);
    compact.clock.Advance(1'000);
    EXPECT_EQ(compact.Read("+t"), "20/01/02,03:04:06");
}

TEST(SimModel, SignalIsTwoHexBytesOfLevelAndErrors) {
    Device d(Options("REV 11.004.335"));
    // Read ten times, 5 s apart, each reply is four hex digits: a level from 0 to 31, then an
    // error value of at most 7.
    for (int i = 0; i < 10; ++i, d.clock.Advance(5'000)) {
        const QString v = d.Read("+U");
        ASSERT_EQ(v.size(), 4) << v.toStdString();
        const int level = v.left(2).toInt(nullptr, 16);
        EXPECT_GE(level, 0);
        EXPECT_LE(level, 31);
        EXPECT_LE(v.mid(2).toInt(nullptr, 16), 7);
    }
}

TEST(SimModel, ResetAnswersThenStaysSilentWhileRestarting) {
    Device d(Options("REV 11.004.335"));
    const int before = d.Read("+point").toInt(nullptr, 16);
    EXPECT_EQ(d.Ask("+reset"), kOk);
    EXPECT_TRUE(d.Ask("+v").isEmpty());
    // While restarting, Handle gives empty bytes but a non-empty note.
    EXPECT_FALSE(d.model.Handle("+v").note.isEmpty());
    // At 2999 ms the model is still silent; one more millisecond reaches the 3000 ms restart time
    // and it answers again.
    d.clock.Advance(2'999);
    EXPECT_TRUE(d.Ask("+v").isEmpty());
    d.clock.Advance(1);
    EXPECT_EQ(d.Read("+v"), "REV 11.004.335");
    // The restart is an event of its own.
    EXPECT_EQ(d.Read("+point").toInt(nullptr, 16), before + 1);
    // The restart lands in the slot the pointer held before, formatted as four upper-case hex
    // digits to address it.
    const QString index = QStringLiteral("%1").arg(before, 4, 16, QLatin1Char('0')).toUpper();
    const QString rec = d.Read("+read" + index.toLatin1());
    // Characters 6 to 9 are the qualifier and event code of the record's contact ID, 1305 for the
    // restart.
    EXPECT_EQ(rec.mid(6, 4), "1305");
}

TEST(SimModel, EraseEmptiesTheRingAfterBusyTime) {
    for (const char* fw : {"REV 11.004.335", "REV 11.002.041"}) {
        Device d(Options(fw, 25));
        // fw[9] is the first digit of the middle number: 4 on the extended firmware, 2 on the
        // compact one.
        const bool ext = fw[9] == '4';
        const DeviceReply r = d.model.Handle(ext ? "+erase" : "+ERASE");
        EXPECT_EQ(r.bytes, kOk);
        // busyMs carries the 700 ms erase time from the options.
        EXPECT_EQ(r.busyMs, 700);
        EXPECT_EQ(d.Read(ext ? "+point" : "+p"), "0000");
        // An emptied slot reads as all F: kExtendedLength characters on extended, 32 on compact.
        EXPECT_EQ(d.Read(ext ? "+read0000" : "+r0000"),
                  QString(ext ? HistoryRecord::kExtendedLength : 32, QLatin1Char('F')));
        // Each firmware refuses the other's case of the erase word.
        EXPECT_EQ(d.Ask(ext ? "+ERASE" : "+erase"), kError);
    }
}

TEST(SimModel, OutputsFollowTheTestCommand) {
    Device d(Options("REV 11.004.335"));
    EXPECT_EQ(d.Ask("+OUTS03"), kOk);
    EXPECT_EQ(d.model.Outputs(), 3);
    EXPECT_EQ(d.Ask("+OUTS00"), kOk);
    EXPECT_EQ(d.model.Outputs(), 0);
}

TEST(SimModel, CompactPointersAndSingleRecord) {
    Device d(Options("REV 11.002.041", 40));
    // Forty events put the write pointer at 0x28 and the newest in slot 0x27; the last delivered
    // slot is 0x25, leaving the two newest pending.
    EXPECT_EQ(d.Read("+p"), "0028");
    // The two newest events still wait to be sent.
    EXPECT_EQ(d.Read("+i"), "0025");
    const QString rec = d.Read("+r0027");
    ASSERT_EQ(rec.size(), 32);
    // Characters 14 to 17 begin the record's contact ID, so they hold the account.
    EXPECT_EQ(rec.mid(14, 4), "0050");
    EXPECT_EQ(d.Read("+r0028"), QString(32, QLatin1Char('F')));

    Device empty(Options("REV 11.002.041", 0));
    // An empty ring reads pointer 0 and FFFF for the delivered slot, and slot FFFF is empty.
    EXPECT_EQ(empty.Read("+p"), "0000");
    EXPECT_EQ(empty.Read("+i"), "FFFF");
    EXPECT_EQ(empty.Read("+rFFFF"), QString(32, QLatin1Char('F')));
}

TEST(SimModel, WrappedCompactRingHasAnOlderRecordAtThePointer) {
    SimOptions o = Options("REV 11.002.041", 5);
    o.wrapped = true;
    Device d(o);
    EXPECT_EQ(d.Read("+p"), "0005");
    const QString newest = d.Read("+r0004");
    const QString atPointer = d.Read("+r0005");
    const QString last = d.Read("+rFFFF");
    ASSERT_NE(atPointer, QString(32, QLatin1Char('F')));
    ASSERT_NE(last, QString(32, QLatin1Char('F')));
    // Digits 3-14 are yymmddhhmmss, so text order is time order.
    EXPECT_GT(newest.mid(2, 12), atPointer.mid(2, 12));
    EXPECT_GT(newest.mid(2, 12), last.mid(2, 12));
    EXPECT_GT(last.mid(2, 12), atPointer.mid(2, 12));
    // A block from FFE5 to FFFF spans 0xFFFF - 0xFFE5 + 1 = 27 slots, one line each, plus one more
    // CR LF.
    const QByteArray block = d.Ask("+rFFE5FFFF");
    EXPECT_EQ(block.count("\r\n"), 27 + 1);
    EXPECT_TRUE(block.startsWith("FFE5 "));
}

TEST(SimModel, StateSurvivesASaveAndLoad) {
    QTemporaryDir dir;
    const QString path = dir.filePath("state.ini");
    SimOptions o = Options("REV 11.004.335", 30);
    {
        Device d(o);
        // Thirty events plus the restart event make 31, so after loading the pointer must read
        // 001F with the restart record in slot 001E.
        ASSERT_EQ(d.Ask("+GAPN0my.apn"), kOk);
        ASSERT_EQ(d.Ask("+AS\"20/01/01,00:00:00+00\""), kOk);
        ASSERT_EQ(d.Ask("+reset"), kOk);
        IniFile ini;
        ini.SetFileName(path);
        d.model.Save(ini);
        ASSERT_TRUE(ini.Save());
    }
    Device d(o);
    // A fresh model lacks the saved APN until Load brings it in.
    EXPECT_NE(d.Read("+GAPN0"), "my.apn");
    d.model.Load(IniFile(path));
    EXPECT_EQ(d.Read("+GAPN0"), "my.apn");
    EXPECT_EQ(d.Read("+AH").left(8), "20/01/01");
    EXPECT_EQ(d.Read("+point"), "001F");
    EXPECT_EQ(d.Read("+read001E").mid(6, 4), "1305");
}

TEST(SimModel, EventPageWordsTakeOnlyWellFormedValues) {
    struct Case {
        const char* firmware;
        const char* frame;
        bool accepted;
    };
    const Case cases[] = {
        {"REV 11.004.335", "+XEF", true},
        {"REV 11.004.335", "+XF0", false},  // bit 4 is never set on this firmware
        {"REV 11.004.335", "+X0F", false},
        {"REV 11.002.041", "+XF9", true},
        {"REV 11.002.041", "+X41", false},  // input 1 used but not marked
        {"REV 11.002.041", "+X09", false},  // bit 6 missing
        {"REV 11.002.041", "+l  ", true},
        {"REV 11.002.041", "+l+791612345678", false},  // thirteen characters
        {"REV 11.002.041", "+l89a", false},
        {"REV 11.004.335", "+phing0+79161234567", true},
        {"REV 11.004.335", "+phing0 ", true},
        {"REV 11.004.335", "+phing08-916", false},
        {"REV 11.002.035", "+z03   ", true},
        {"REV 11.002.035", "+z03+7916", false},
        {"REV 11.004.335", "+pwlog3C3C00081EFFFFFFFF", true},
        {"REV 11.004.335", "+pwlog3C3D00081EFFFFFFFF", false},  // the two delays differ
        {"REV 11.004.335", "+pwlogFDFD00081EFFFFFFFF", false},  // beyond 63 minutes
        {"REV 11.004.335", "+pwlog3C3C01081EFFFFFFFF", false},  // restart flag neither 00 nor FF
        {"REV 11.004.335", "+pwlog3C3C00183CFFFFFFFF", false},  // 24:60
        {"REV 11.004.335", "+AKBlog001EFFFF", true},
        {"REV 11.004.335", "+AKBlog011EFFFF", false},
        {"REV 11.004.335", "+AKBlog001E0000", false},
        {"REV 11.004.335", "+AKBtresh03B604B0", true},
        {"REV 11.004.335", "+AKBtresh03B504B0", false},  // below 9,50 V
        {"REV 11.004.335", "+AKBtresh03B604B1", false},  // above 12,00 V
        {"REV 11.004.335", "+n041602000000", true},
        {"REV 11.004.335", "+n04602100000", false},
        {"REV 11.004.335", "+addat0120", true},
        {"REV 11.004.335", "+addat0121", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.frame);
        // A new Device per case keeps an accepted write from affecting the next frame.
        Device d(Options(c.firmware));
        EXPECT_EQ(d.Ask(c.frame), c.accepted ? kOk : kError);
    }
}
