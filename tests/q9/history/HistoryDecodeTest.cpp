/*
 * Tests decoding of device history: the Contact ID check digit, field extraction and character
 * checks, and compact dates with a century window. It also covers compact and extended record
 * lines, delivery texts, extended ring page arithmetic and the worksheet writer. Expected values
 * come from the simulator's generators where possible, so decoder and simulator must agree.
 * Worksheet bytes are checked through a separate record walker rather than through the writer.
 */
#include "q9/history/HistoryDecode.h"
#include "common/BiffWriter.h"
#include "common/ContactID.h"
#include "common/ContactIdCheck.h"
#include "common/Cp1251.h"
#include "q9/history/HistoryExport.h"
#include "sim/ContactIdGen.h"
#include "sim/HistoryRecord.h"

#include "q9/history/BiffWalker.h"

#include <QDir>
#include <QFile>
#include <QRandomGenerator>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace history;

namespace {

// Fifteen characters whose expected check digit is "A" (140 + 15 = 155, 155 mod 15 = 5).
const QString kExpectsA = "F00000000000000";

} // namespace

TEST(ContactIdCheck, DigitsAsTheDialerCountsThem) {
    struct Case {
        const char* fifteen;
        char digit;
    } const cases[] = {
        {"000000000000000", 'F'},                           // all zeros count 10: 150, remainder 0
        {"111111111111111", 'F'}, {"100000000000000", '9'}, // 141 -> 6 -> 9
        {"F00000000000000", 'A'}, {"f00000000000000", 'A'}, // case does not matter
        {"X00000000000000", 'A'}, // a non-hex character counts 0: 140 -> 5 -> A
    };
    for (const Case& c : cases)
        EXPECT_EQ(contactid::CheckDigit(c.fifteen), QChar(c.digit)) << c.fifteen;
}

TEST(ContactIdCheck, AgreesWithTheSimulatorsDialer) {
    // A fixed seed makes the 500 random fifteen-character strings the same on every run; each is
    // compared with the simulator's own check digit.
    QRandomGenerator rng(14);
    for (int n = 0; n < 500; ++n) {
        QString s;
        for (int k = 0; k < 15; ++k)
            s += QString::number(rng.bounded(16), 16).toUpper();
        EXPECT_EQ(contactid::CheckDigit(s), ContactIdGen::CheckDigit(s)) << s.toStdString();
    }
}

TEST(ContactID, FieldsAndTests) {
    // Splits as 1234, 18, 3, 130, 01, 001, 5: account, two characters no getter here returns,
    // qualifier, event code, partition, zone and check digit.
    const TContactID c("1234183130010015");
    EXPECT_EQ(c.Account(), "1234");
    EXPECT_EQ(c.Qualifier(), QChar('3'));
    EXPECT_EQ(c.EventCode(), "130");
    EXPECT_EQ(c.Partition(), "01");
    EXPECT_EQ(c.Zone(), "001");
    // Fields past the end come back empty, and the check digit fails.
    const TContactID shortOne("12");
    EXPECT_EQ(shortOne.EventCode(), "");
    EXPECT_FALSE(shortOne.CheckDigitValid());

    struct Chars {
        const char* text;
        bool valid;
    } const chars[] = {{"", true},         {"0123456789ABCDEF", true},
                       {"+,/:>", true},    {"00501811300100a1", false},
                       {"0050 81", false}, {"005018113001001G", false}};
    for (const Chars& c2 : chars)
        EXPECT_EQ(TContactID(c2.text).CharactersValid(), c2.valid) << c2.text;

    EXPECT_TRUE(TContactID(kExpectsA + "A").CheckDigitValid());
    EXPECT_TRUE(TContactID(kExpectsA + "a").CheckDigitValid());
    EXPECT_FALSE(TContactID(kExpectsA + "0").CheckDigitValid());
    // The compact check also accepts "0" in place of an expected "A".
    EXPECT_TRUE(TContactID(kExpectsA + "0").CompactCheckDigitValid());
    EXPECT_TRUE(TContactID(kExpectsA + "A").CompactCheckDigitValid());
    // "0" passes only where "A" is expected.
    EXPECT_FALSE(TContactID("100000000000000"
                            "0")
                     .CompactCheckDigitValid());
    EXPECT_TRUE(TContactID("100000000000000"
                           "9")
                    .CompactCheckDigitValid());
}

// The window is relative to the year passed in, 2026 here: a two-digit year maps to the 1900s only
// when that lands at most 50 years back.
TEST(CompactDate, ExplicitFormatsAndCenturyWindow) {
    struct Case {
        const char* digits; // record digits 1-14
        const char* text;   // empty: invalid
    } const cases[] = {
        {"01150601070509", "01.06.2015 7:05:09"},
        {"01150601000000", "01.06.2015 00:00:00"},
        {"01150601235959", "01.06.2015 23:59:59"},
        {"01991231120000", "31.12.1999 12:00:00"}, // 99 lies within 50 years before 2026
        {"01750101120000", "01.01.2075 12:00:00"}, // 1975 would be 51 years before
        {"01151301070509", ""},                    // month 13
        {"01150601250000", ""},                    // hour 25
        {"01150230070509", ""},                    // 30 February
        {"01AB0601070509", ""},
        {"0115060", ""},
    };
    for (const Case& c : cases) {
        // Eighteen zeros pad the fourteen digits to the 32-character record length.
        const auto d = CompactDate(QString(c.digits) + QString(18, '0'), 2026);
        EXPECT_EQ(d ? CompactDateText(*d) : QString(), c.text) << c.digits;
    }
}

TEST(CompactLine, DecodesEveryKindOfRecord) {
    const QString cid = ContactIdGen::Message("0050", '1', "130", "01", "002");
    const QString cidRestore = ContactIdGen::Message("0050", '3', "130", "01", "002");
    struct Case {
        QString line;
        QStringList cells;
    } const cases[] = {
        {"000A " + QString("02150601070509") + cid + "7C",
         {"10", "01.06.2015 7:05:09", "0050", "130", kAlarm, "", "01", "002",
          "02150601070509" + cid + "7C", kYes, kNo}},
        {"0003 " + QString("02150601000000") + cidRestore + "00",
         {"3", "01.06.2015 00:00:00", "0050", "130", kRestore, "", "01", "002",
          "02150601000000" + cidRestore + "00", kYes, kYes}},
        // Empty slot: only the number and the raw digits.
        {"0004 " + QString(32, 'F'), {"4", "", "", "", "", "", "", "", QString(32, 'F'), "", ""}},
        // Qualifier 5: a blank type and four characters of code; a wrong check digit.
        {"0005 02150601070509005018513001002100",
         {"5", "01.06.2015 7:05:09", "0050", "5130", " ", "", "01", "002",
          "02150601070509005018513001002100", kNo, kYes}},
        // An impossible date and an index that is no number.
        {"ZZ05 02151301070509" + cid + "00",
         {"Ошибка", "ОШИБКА!", "0050", "130", kAlarm, "", "01", "002",
          "02151301070509" + cid + "00", kYes, ""}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(DecodeCompactLine(c.line, 8, 2026), c.cells) << c.line.toStdString();
    // A short line decodes without reading past its end.
    const QStringList shortCells = DecodeCompactLine("0001 0215060107050900501811", 8, 2026);
    EXPECT_EQ(shortCells.size(), kCompactColumns);
    EXPECT_EQ(shortCells[9], kNo);
}

TEST(CompactLine, BlockReplyPlacesWhatItCan) {
    const QString rec = QString(32, 'F');
    const QString nul(QChar(0));
    // Nulls, blank lines, a noise line and "ok" are mixed in. Leading nulls are stripped, and the
    // record after the "ok" line is not taken, so 0003 is dropped.
    const QString withNuls = "r00000002\r\n" + nul + nul + "0000 " + rec + "\r\n\r\nnoise\n0001 " +
                             rec + "\n" + nul + "0002 " + rec + "\r\nok\r\n0003 " + rec + "\r\n";
    const QStringList lines = CompactRecordLines(withNuls);
    ASSERT_EQ(lines.size(), 3);
    EXPECT_TRUE(lines[2].startsWith("0002"));
    // No "OK" at all: every record line still counts.
    EXPECT_EQ(CompactRecordLines("0000 " + rec + "\r\n0001 " + rec).size(), 2);
}

TEST(ExtendedRecord, DecodesTheSimulatorsRecord) {
    HistoryEvent e;
    e.time = QDateTime(QDate(2015, 6, 1), QTime(9, 5, 7));
    e.contactId = ContactIdGen::Message("0050", '3', "130", "01", "002");
    e.number = 0x1234;
    e.delivery = HistoryEvent::kGprs;
    // 0x5FDE is the record number; the first cell shows it in decimal as 24542.
    const QString r = HistoryRecord::Extended(0x5FDE, e);
    const QStringList cells = DecodeExtendedRecord(0x5FDE, r, {});
    const QStringList expected = {"24542",     "01/06/15,09:05:07",
                                  "0050",      "130",
                                  kRestore,    "",
                                  "01",        "002",
                                  e.contactId, kYes,
                                  kYes,        kYes,
                                  "GPRS",      "GPRS",
                                  "00001234",  kYes};
    EXPECT_EQ(cells, expected);
    // Any changed byte breaks the record check; a byte field not hex blanks it.
    QString broken = r;
    // Swaps between two letters so the character always changes.
    broken[50] = broken[50] == 'X' ? 'Y' : 'X';
    EXPECT_EQ(RecordCheck(0x5FDE, broken), kNo);
    // The record number is part of the check: the same text under 0x5FDF fails.
    EXPECT_EQ(RecordCheck(0x5FDF, r), kNo);
    QString notHex = r;
    notHex[91] = 'G';
    EXPECT_EQ(RecordCheck(0x5FDE, notHex), "");
}

TEST(ExtendedRecord, BadTextsGiveTheErrorCells) {
    const QString good = HistoryRecord::Extended(
        1, HistoryEvent{QDateTime(QDate(2015, 6, 1), QTime(1, 2, 3)),
                        ContactIdGen::Message("0050", '1', "130", "01", "001")});
    QString blankClock = good;
    // A blank in place of the colon breaks the clock format.
    blankClock.replace(",01:02:03", ",01 02:03");
    EXPECT_EQ(DecodeExtendedRecord(1, blankClock, {})[1], "неправильный формат");
    EXPECT_EQ(ExtendedClockText("no quotes at all"), "неправильный формат");

    const QStringList garbage = DecodeExtendedRecord(2, "garbage \x01 text", {});
    EXPECT_EQ(garbage, QStringList({"2", "", "Ошибка", "Ошибка", "", "", "Ошибка", "Ошибка", "", "",
                                    "", "", "", "", "", ""}));
    // A failed read (empty reply) and an empty slot show the number only.
    EXPECT_EQ(DecodeExtendedRecord(3, "", {}),
              QStringList({"3", "", "", "", "", "", "", "", "", "", "", "", "", "", "", ""}));
    // A slot of 95 F characters counts as empty, so no raw digits are shown.
    EXPECT_EQ(DecodeExtendedRecord(4, QString(95, 'F'), {})[8], "");
    // Short: what is there is shown, nothing read past the end.
    const QStringList shortCells = DecodeExtendedRecord(5, good.left(40), {});
    EXPECT_EQ(shortCells[3], "130");
    EXPECT_EQ(shortCells[15], "");
}

TEST(Delivery, BitmaskFEWithTwoWaysJoinedByOr) {
    ChannelLayout ways;
    // Two ways are in use, the first joined to the second by "or". The mask is the two characters
    // at 91 and 92 of a 95-character record.
    ways.used[0] = ways.used[1] = true;
    ways.orNext[0] = true;
    QString r(95, '0');
    r.replace(89, 6, "00FE00");
    const DeliveryTexts t = BuildDeliveryTexts(r, ways);
    EXPECT_EQ(t.fact, "1i2");
    EXPECT_EQ(t.phones, "1i2i");
    EXPECT_TRUE(AllWaysDelivered(t.phones));

    struct Case {
        const char* mask;
        bool orNext;
        const char* phones;
        const char* fact;
        bool all;
    } const cases[] = {
        {"FE", false, "1i2", "1i2", false}, // two directions, only the first delivered
        {"FC", false, "1i2i", "1i2i", true},
        {"FF", true, "12", "12", false},
        {"ZZ", true, "12", "12", false}, // not hex: nothing delivered
    };
    // Each case changes only the mask and the first way's "or" flag.
    for (const Case& c : cases) {
        ChannelLayout w = ways;
        w.orNext[0] = c.orNext;
        QString rec = r;
        rec.replace(91, 2, c.mask);
        const DeliveryTexts d = BuildDeliveryTexts(rec, w);
        EXPECT_EQ(d.phones, c.phones) << c.mask;
        EXPECT_EQ(d.fact, c.fact) << c.mask;
        EXPECT_EQ(AllWaysDelivered(d.phones), c.all) << c.mask;
    }
    // An empty phone text never counts as all delivered.
    EXPECT_FALSE(AllWaysDelivered(""));
}

TEST(ExtendedRing, PageArithmetic) {
    // The ring has 0x5FF4 slots and 32 records per page. For example 10 − 32 wraps to 0x5FF4 − 22
    // = 0x5FDE, and the newer page after 0x5FE0 wraps to 12 and stops 32 later at 44.
    EXPECT_EQ(ExtendedFirstPageStart(10), 0x5FDE);
    EXPECT_EQ(ExtendedFirstPageStart(32), 0);
    EXPECT_EQ(ExtendedFirstPageStart(31), 0x5FF3);
    EXPECT_EQ(ExtendedOlderStart(64), 32);
    EXPECT_EQ(ExtendedOlderStart(5), 0x5FF3 + 5 - 31);
    const Range r = ExtendedNewerRange(0x5FE0);
    EXPECT_EQ(r.first, 12);
    EXPECT_EQ(r.stop, 44);
    EXPECT_EQ(ExtendedNext(0x5FF3), 0);
}

TEST(Worksheet, RecordsAsAnIndependentReaderSeesThem) {
    const QList<QStringList> cells = {{"Время", "i"}, {"", "Iи1i"}};
    // Cells pass through XlsCellText, which drops CR LF and turns "i" into ";" while "I" stays, as
    // the last two checks show.
    const QByteArray bytes = biff::Worksheet({{XlsCellText(cells[0][0]), XlsCellText(cells[0][1])},
                                              {XlsCellText(cells[1][0]), XlsCellText("Iи\r\n1i")}});
    const auto records = WalkBiff(bytes);
    ASSERT_TRUE(records);
    // Seven records: two before the labels, four labels and the closing record.
    ASSERT_EQ(records->size(), 7);
    EXPECT_EQ(bytes.left(12), QByteArray::fromHex("090808000000100000000000"));
    EXPECT_EQ((*records)[1].type, 0x0042);
    // The second record holds 1251, the code page used to encode the label texts.
    EXPECT_EQ(Le16((*records)[1].body, 0), 1251);
    EXPECT_EQ(records->back().type, 0x000A);
    EXPECT_TRUE(records->back().body.isEmpty());
    // Column by column, row by row.
    const int order[4][2] = {{0, 0}, {1, 0}, {0, 1}, {1, 1}};
    for (int k = 0; k < 4; ++k) {
        const BiffRecord& rec = (*records)[2 + k];
        EXPECT_EQ(rec.type, 0x0204);
        const BiffLabel l = Label(rec);
        EXPECT_EQ(l.row, order[k][0]);
        EXPECT_EQ(l.col, order[k][1]);
        EXPECT_EQ(l.format, 0);
        // A label body is 8 bytes of fields followed by its text.
        EXPECT_EQ(rec.body.size(), 8 + l.text.size());
    }
    EXPECT_EQ(Label((*records)[2]).text, cp1251::encode("Время"));
    EXPECT_EQ((*records)[3].body.size(), 8); // an empty cell
    EXPECT_EQ(Label((*records)[4]).text, ";");
    EXPECT_EQ(cp1251::decode(Label((*records)[5]).text), "Iи1;");
}

TEST(Worksheet, SaveIsAllOrNothing) {
    // Writes once, then checks that failing writes leave no stray file and keep the first file's
    // bytes.
    QTemporaryDir dir;
    const QString path = dir.filePath("h.xls");
    QString error;
    ASSERT_TRUE(history::WriteGridAsXls({{"a"}}, path, &error)) << error.toStdString();
    const QByteArray before = [&] {
        QFile f(path);
        f.open(QIODevice::ReadOnly);
        return f.readAll();
    }();
    // A folder where the file should be, and a file where a folder should be.
    QDir(dir.path()).mkdir("taken.xls");
    EXPECT_FALSE(history::WriteGridAsXls({{"b"}}, dir.filePath("taken.xls"), &error));
    // A failed write also fills the error text.
    EXPECT_FALSE(error.isEmpty());
    EXPECT_FALSE(history::WriteGridAsXls({{"b"}}, path + "/h.xls", &error));
    // No temporary or partial file is left beside h.xls, hidden files included.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList({"h.xls"}));
    EXPECT_FALSE(history::WriteGridAsXls({{"b"}}, dir.filePath("missing/h.xls"), &error));
    QFile f(path);
    f.open(QIODevice::ReadOnly);
    EXPECT_EQ(f.readAll(), before);
}
