/*
 * Checks how the older device's history and records pages turn replies into grid rows, and which
 * frames they send. Rows calls FillRows directly on the test thread and keys each posted grid cell
 * by row and column, so a decode can be checked without a link. The later tests run the real link
 * thread through LegacyRig against the simulated device. They set the page, run a request code to
 * its end, and compare the frames the simulator received with the cells and messages posted.
 */
#include "gsm/protocol/LegacyRig.h"

namespace {

// A record as the device stores it: 2 spare, time, Contact ID, 2 spare.
QString Record(const QString& time, QChar qualifier, const QString& zone, QChar check = QChar()) {
    // These are the 15 characters the check covers: 6, the qualifier, 5, then a three-digit zone.
    // With qualifier 1 and zone 005 this gives 123418113001005.
    const QString fifteen = QStringLiteral("123418") + qualifier + QStringLiteral("13001") + zone;
    // A given check replaces the computed one, so a test can plant a wrong digit or a lower-case
    // letter.
    const QChar digit = check.isNull() ? devreplies::ContactIdChecksum(fifteen) : check;
    // 2 + 12 + 15 + 1 + 2 = 32 characters, the same width as the empty slot of 32 f below.
    return QStringLiteral("00") + time + fifteen + digit + QStringLiteral("00");
}

struct Rows {
    FakeClock clock;
    TOutArray out{clock};
    TPageValues values;
    TDevRetranslator dev{out, values};
    QHash<QPair<int, int>, QString> cells;

    void Fill(const QString& reply, int start) {
        dev.History().FillRows(reply, start);
        while (auto e = out.TakeNext()) {
            const auto& g = static_cast<TOutStringGrid&>(*e);
            cells.insert({g.row, g.column}, g.text);
        }
    }
    QString At(int row, int column) const { return cells.value({row, column}); }
};

TEST(LegacyHistoryRows, DecodeEachColumn) {
    QString zoneForA;
    // Finds the first zone from 000 up whose qualifier-3 record has the check A. That is the case
    // where a stored 0 must still count as correct.
    for (int z = 0; z < 1000 && zoneForA.isEmpty(); ++z) {
        const QString zone = QStringLiteral("%1").arg(z, 3, 10, QLatin1Char('0'));
        if (devreplies::ContactIdChecksum(QStringLiteral("1234183130") +
                                                QStringLiteral("01") + zone) == QLatin1Char('A'))
            zoneForA = zone;
    }
    ASSERT_FALSE(zoneForA.isEmpty());
    Rows r;
    const QString reply =
        QStringLiteral("0007>") +
        Record(QStringLiteral("261213000000"), QLatin1Char('1'), QStringLiteral("005")) + "\r\n" +
        QStringLiteral("0006>") +
        Record(QStringLiteral("261213090507"), QLatin1Char('6'), QStringLiteral("005")) + "\r\n" +
        QStringLiteral("BUSY LINE\r\n") + // a stray status line takes no row
        QStringLiteral("0005>") +
        Record(QStringLiteral("261313090507"), QLatin1Char('3'), zoneForA, QLatin1Char('0')) +
        "\r\n\r\n\0" + QStringLiteral("0004>") +
        Record(QStringLiteral("261213090507"), QLatin1Char('3'), zoneForA, QLatin1Char('a')) +
        "\n" + QStringLiteral("0003>") +
        Record(QStringLiteral("261213090507"), QLatin1Char('1'), QStringLiteral("005"),
               QLatin1Char('6')) +
        "\r\n" + QStringLiteral("0002>") + QString(32, QLatin1Char('f')) + "\r\nOK\r\n";
    // With start 6 the first line lands on row 7. The status line, the blank line and OK take no
    // row, so the six slots fill rows 7 down to 2.
    r.Fill(reply, 6);
    // Row 7 is the first line, each further line one row up.
    EXPECT_EQ(r.At(7, 0), QStringLiteral("7"));
    // The stored 261213000000 is read as year, month, day, then time, and shown day first.
    EXPECT_EQ(r.At(7, 1), QStringLiteral("13/12/26 00:00:00"));
    EXPECT_EQ(r.At(7, 2), QStringLiteral("1234"));
    EXPECT_EQ(r.At(7, 3), QStringLiteral("130"));
    EXPECT_EQ(r.At(7, 4), QStringLiteral("Тревога"));
    EXPECT_EQ(r.At(7, 6), QStringLiteral("01"));
    EXPECT_EQ(r.At(7, 7), QStringLiteral("005"));
    EXPECT_EQ(r.At(7, 9), QStringLiteral("Да"));
    EXPECT_EQ(r.At(7, 10), QStringLiteral("Нет")); // no sent pointer read yet
    EXPECT_EQ(r.At(6, 3), QStringLiteral("6130"));
    EXPECT_EQ(r.At(6, 4), QStringLiteral(" "));
    EXPECT_EQ(r.At(5, 0), QStringLiteral("5"));
    EXPECT_EQ(r.At(5, 1), QStringLiteral("ОШИБКА!")); // month 13
    EXPECT_EQ(r.At(5, 4), QStringLiteral("Восстановление"));
    EXPECT_EQ(r.At(5, 9), QStringLiteral("Да")); // "0" stands for A
    EXPECT_EQ(r.At(4, 9), QStringLiteral("Да"));
    // Record 3 is 123418113001005 with check 6, but the checksum test shows its right check is 5.
    EXPECT_EQ(r.At(3, 9), QStringLiteral("Нет"));
    EXPECT_EQ(r.At(2, 0), QStringLiteral("2"));
    EXPECT_EQ(r.At(2, 8), QString(32, QLatin1Char('f')));
    EXPECT_TRUE(r.At(2, 1).isEmpty()); // an empty slot shows its index and raw text only
    // Five decoded records give ten cells each, plus the empty slot's index and raw text.
    EXPECT_EQ(r.cells.size(), 5 * 10 + 2);
}

// A reply cut off after its only record still gives that record a row (start 1, so row 2). A reply
// of line ends and an unterminated garbage line adds nothing.
TEST(LegacyHistoryRows, ReplyWithoutOkOrLineEndsStillEnds) {
    Rows r;
    r.Fill(QStringLiteral("0001>") +
               Record(QStringLiteral("261213090507"), QLatin1Char('1'), QStringLiteral("005")),
           1);
    EXPECT_EQ(r.At(2, 0), QStringLiteral("1"));
    const auto before = r.cells.size();
    r.Fill(QStringLiteral("\r\n\r\ngarbage\r"), 1);
    EXPECT_EQ(r.cells.size(), before);
}

// Here the check brings the digit total, with 0 counted as 10, to a multiple of 15. Fifteen zeros
// make 150, already one, so F (15). 123418113001005 makes 70 and needs 5. Fifteen F make 225, so F
// again.
TEST(LegacyHistoryRows, ChecksumCountsZeroAsTen) {
    EXPECT_EQ(devreplies::ContactIdChecksum(QStringLiteral("000000000000000")),
              QLatin1Char('F'));
    EXPECT_EQ(devreplies::ContactIdChecksum(QStringLiteral("123418113001005")),
              QLatin1Char('5'));
    EXPECT_EQ(devreplies::ContactIdChecksum(QStringLiteral("FFFFFFFFFFFFFFF")),
              QLatin1Char('F'));
}

// One history size, the frames it must cause after the two fixed ones, sample rows with the record
// index shown in column 0, and whether going back is then allowed.
struct WindowCase {
    const char* name;
    qint64 events;
    QStringList frames;                    // after "+p", "+i"
    std::vector<std::pair<int, int>> rows; // row, record index
    bool back;
};

class HistoryWindow : public ::testing::TestWithParam<WindowCase> {};

TEST_P(HistoryWindow, NewestWindow) {
    const WindowCase c = GetParam();
    SimOptions o = LegacyRig::Options();
    o.legacyDevice.events = c.events;
    LegacyRig rig(o);
    ASSERT_TRUE(rig.Connect());
    rig.dev.SetCurrentPage(TPage::History);
    rig.Run(3);
    EXPECT_EQ(rig.Frames(), QStringList({"+p", "+i"}) + c.frames);
    for (const auto& [row, index] : c.rows)
        EXPECT_EQ(rig.Cell(row, 0), QString::number(index)) << row;
    // The back button value is posted only after a range read, so the Empty case, with its single
    // read, expects none.
    EXPECT_EQ(rig.Last(TOutElement::ControlValue, QStringLiteral("formHistory/btnBackward")),
              c.frames.size() > 2 ? (c.back ? QStringLiteral("true") : QStringLiteral("false"))
                                  : QString());
    EXPECT_EQ(rig.dev.History().CanGoBack(), c.back);
    EXPECT_FALSE(rig.Has(QStringLiteral("Ошибка при чтении истории!")));
}

// A window holds at most 33 records, newest on row 1. Page256 reads 00DF to 00FF. Wrapped5 reads
// 0000 to 0004 for rows 5 to 1, then 28 records FFE4 to FFFF for rows 33 to 6, as the ring has
// wrapped.
INSTANTIATE_TEST_SUITE_P(
    Pointers, HistoryWindow,
    ::testing::Values(
        WindowCase{"Empty", 0, {"+rFFFF"}, {}, false},
        WindowCase{"Sixteen", 16, {"+r000F", "+r0010", "+r0000000F"}, {{16, 0}, {1, 15}}, false},
        WindowCase{"Page256",
                   256,
                   {"+r00FF", "+r0100", "+r00DF00FF"},
                   {{1, 255}, {32, 224}, {33, 223}},
                   true},
        WindowCase{"Wrapped5",
                   0x10000 + 5,
                   {"+r0004", "+r0005", "+r00000004", "+rFFE4FFFF"},
                   {{5, 0}, {1, 4}, {33, 0xFFE4}, {6, 0xFFFF}},
                   true}),
    [](const auto& p) { return std::string(p.param.name); });

TEST(LegacyHistory, EmptyMemoryShowsNothing) {
    SimOptions o = LegacyRig::Options();
    o.legacyDevice.events = 0;
    LegacyRig rig(o);
    ASSERT_TRUE(rig.Connect());
    rig.dev.SetCurrentPage(TPage::History);
    rig.Run(3);
    EXPECT_EQ(rig.CellCount(), 0);
}

TEST(LegacyHistory, BackFromPage256AndPassedOnColumn) {
    SimOptions o = LegacyRig::Options();
    o.legacyDevice.events = 256;
    o.legacyDevice.sentPointer = 0xF0;
    LegacyRig rig(o);
    ASSERT_TRUE(rig.Connect());
    rig.dev.SetCurrentPage(TPage::History);
    rig.Run(3);
    // Row 16 holds 0xF0, since 1 + 0xFF - 0xF0 = 16.
    EXPECT_EQ(rig.Cell(1, 10), QStringLiteral("Нет")); // 0xFF after the sent pointer
    EXPECT_EQ(rig.Cell(16, 10), QStringLiteral("Да")); // 0xF0
    rig.posted.clear();
    // Request 10 steps back one window: the old start 0xDF becomes the newest row, and the new
    // window runs 0xBF to 0xDF, again 33 records.
    rig.Run(10);
    EXPECT_EQ(rig.Frames(), (QStringList{"+p", "+r00FF", "+r0100", "+r00BF00DF"}));
    EXPECT_EQ(rig.Cell(1, 0), QStringLiteral("223"));
    EXPECT_EQ(rig.dev.History().WindowStart(), 0xBF);
}

TEST(LegacyHistory, GoingBackIntoTheWritePointerCutsTheWindow) {
    SimOptions o = LegacyRig::Options();
    o.legacyDevice.events = 0x10000 + 0x50;
    LegacyRig rig(o);
    ASSERT_TRUE(rig.Connect());
    rig.dev.SetCurrentPage(TPage::History);
    rig.Run(3);
    // 0x10000 + 0x50 events put the write pointer at 0x50, so the newest record is 0x4F and the
    // window starts at 0x4F - 32 = 0x2F.
    ASSERT_EQ(rig.dev.History().WindowStart(), 0x2F);
    // The device wrote on meanwhile and now stands at 0x20, inside the next window.
    rig.sim.WithLegacyDevice([](LegacyDevice& d) {
        d.SetWritePointer(0x20);
        d.SetRecord(
            0x1F, Record(QStringLiteral("301231235959"), QLatin1Char('1'), QStringLiteral("001")));
    });
    rig.posted.clear();
    // A full step back would start at 0x0F, but the window stops at the device's write pointer
    // 0x20. It holds only 0x20 to 0x2F, 16 rows, and offers no further back step.
    rig.Run(10);
    EXPECT_EQ(rig.Frames(), (QStringList{"+p", "+r001F", "+r0020", "+r0020002F"}));
    EXPECT_EQ(rig.Cell(16, 0), QStringLiteral("32"));
    EXPECT_EQ(rig.Cell(1, 0), QStringLiteral("47"));
    EXPECT_FALSE(rig.dev.History().CanGoBack());
    EXPECT_EQ(rig.Last(TOutElement::ControlValue, QStringLiteral("formHistory/btnBackward")),
              QStringLiteral("false"));
}

TEST(LegacyHistory, CutShortOrGarbledPointerShowsTheError) {
    // The answer stands for the whole reply: no "OK" line, or a value that is no number.
    for (const char* answer : {"p>0010", "p>00G0\r\nOK"}) {
        SimOptions o = LegacyRig::Options();
        o.legacyDevice.events = 16;
        LegacyRig rig(o);
        ASSERT_TRUE(rig.Connect());
        rig.dev.SetCurrentPage(TPage::History);
        rig.sim.AnswerWith(QStringLiteral("p"), QString::fromLatin1(answer));
        rig.Run(3);
        EXPECT_TRUE(rig.Has(QStringLiteral("Ошибка при чтении истории!"))) << answer;
        EXPECT_EQ(rig.Frames(), QStringList{QStringLiteral("+p")}) << answer;
        EXPECT_EQ(rig.CellCount(), 0);
    }
}

TEST(LegacyRecords, PointersAndSingleRecords) {
    LegacyRig rig;
    ASSERT_TRUE(rig.Connect());
    rig.values.Set(QStringLiteral("formRecords/etPointer"), QStringLiteral("300"));
    // Request 14 sends the page's decimal 300 as four hex digits, 012C; request 12 then reads it
    // back in decimal.
    rig.Run(14);
    EXPECT_EQ(rig.Frames(), QStringList{QStringLiteral("+p012C")});
    rig.Run(12);
    EXPECT_EQ(rig.shown.Get(QStringLiteral("formRecords/etPointer")), QStringLiteral("300"));
    const QString record = QStringLiteral("0026121309050712341811300100500B");
    rig.values.Set(QStringLiteral("formRecords/etAddr"), QStringLiteral("18"));
    rig.values.Set(QStringLiteral("formRecords/etRecord"), record);
    // Request 21 writes etRecord at etAddr 18, which goes out as 0012.
    rig.Run(21);
    EXPECT_EQ(rig.Frames(), QStringList{QStringLiteral("+w0012") + record});
    rig.Run(8);
    EXPECT_EQ(rig.Last(TOutElement::ControlValue, QStringLiteral("formRecords/Memo1")),
              QStringLiteral("0012>") + record);
    // After the read of 0012, request 11 shows the next address, 0013.
    rig.Run(11);
    EXPECT_TRUE(rig.Last(TOutElement::ControlValue, QStringLiteral("formRecords/Memo1"))
                    .startsWith(QStringLiteral("0013>")));
    rig.values.Set(QStringLiteral("formRecords/seNum"), QStringLiteral("3"));
    // A count of 3 from 0012 makes request 9 read 0012 to 0014.
    rig.Run(9);
    EXPECT_EQ(rig.Frames(), QStringList{QStringLiteral("+r00120014")});
    EXPECT_TRUE(rig.Has(QStringLiteral("Конец блока памяти:")));
    rig.Run(18);
    EXPECT_EQ(rig.Frames(), QStringList{QStringLiteral("+ERASE")});
    rig.Run(12);
    EXPECT_EQ(rig.shown.Get(QStringLiteral("formRecords/etPointer")), QStringLiteral("0"));
}

// Addresses and counts come from the page or a settings file: one past 16 bits
// is no address, and a count past the end of memory ends the block there.
TEST(LegacyRecords, AddressesBeyondSixteenBitsSendNothing) {
    // Each case names the request code it runs. 65535 with count 1 reads one record, and 65534
    // with the largest int count reads only up to FFFF. Every address past 65535 sends nothing,
    // including the write with code 21.
    const struct {
        const char* address;
        const char* count;
        quint8 code;
        QStringList frames;
    } cases[] = {
        {"65536", "1", 8, {}},
        {"70000", "1", 8, {}},
        {"2147483647", "2147483647", 9, {}},
        {"65535", "1", 8, {QStringLiteral("+rFFFF")}},
        {"65534", "2147483647", 9, {QStringLiteral("+rFFFEFFFF")}},
        {"65536", "1", 21, {}},
    };
    LegacyRig rig;
    ASSERT_TRUE(rig.Connect());
    // The write request takes this record; it is set once for all cases.
    rig.values.Set(QStringLiteral("formRecords/etRecord"),
                   QStringLiteral("0026121309050712341811300100500B"));
    for (const auto& c : cases) {
        rig.values.Set(QStringLiteral("formRecords/etAddr"), QString::fromLatin1(c.address));
        rig.values.Set(QStringLiteral("formRecords/seNum"), QString::fromLatin1(c.count));
        rig.Run(c.code);
        EXPECT_EQ(rig.Frames(), c.frames) << c.address << " " << c.count;
    }
}

} // namespace
