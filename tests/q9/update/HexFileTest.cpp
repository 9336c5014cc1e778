/*
 * Checks ReadHexLines, which turns Intel HEX lines into labelled rows of 16 byte cells and stops
 * at the first line it cannot take. It also checks RowBlocks, which groups those rows into write
 * blocks, the file dialog that shows the rows, and UpdateFromRows, which sends them to a simulated
 * device's loader. Record and Rows build sound type-00 records, Labels pulls the row labels, and
 * FakeBar counts the progress calls UpdateFromRows makes.
 */
#include "q9/update/HexFile.h"
#include "q9/update/fUpdateInsertion.h"

#include "UpdateRig.h"

#include <QLineEdit>
#include <QTableWidget>
#include <QTemporaryDir>

using namespace firmware;

namespace {

// A type-00 record with a sound checksum.
QString Record(int address, const QByteArray& data) {
    // The checksum is the two's complement of the sum of the length, both address bytes, the type
    // (here 0) and the data, so the whole record adds up to 0 modulo 256.
    quint8 sum = quint8(data.size()) + quint8(address >> 8) + quint8(address);
    for (char b : data)
        sum += quint8(b);
    return ":" + QStringLiteral("%1").arg(data.size(), 2, 16, QLatin1Char('0')).toUpper() +
           QStringLiteral("%1").arg(address, 4, 16, QLatin1Char('0')).toUpper() + "00" +
           QString::fromLatin1(data.toHex().toUpper()) +
           QStringLiteral("%1").arg(quint8(-sum), 2, 16, QLatin1Char('0')).toUpper();
}

QStringList Rows(int from, int count) {
    QStringList lines;
    // Record r holds 16 bytes of value r + 1 for row from + r, with the address kept to 16 bits;
    // from 0xFFE the third record wraps to address 0.
    for (int r = 0; r < count; ++r)
        lines << Record(((from + r) * 16) & 0xFFFF, QByteArray(16, char(r + 1)));
    return lines;
}

QStringList Labels(const HexRows& rows) {
    QStringList labels;
    for (const HexRow& r : rows.rows)
        labels << r.label;
    return labels;
}

class FakeBar final : public TFileUpdateProgress {
public:
    void SetTotal(int parts) override { total = parts; }
    void Step() override { ++steps; }
    void Fill() override { filled = true; }
    int total = 0, steps = 0;
    bool filled = false;
};

} // namespace

TEST(HexFile, ReadingStopsAtTheFirstUnsoundLine) {
    struct Case {
        const char* name;
        QStringList lines;
        QStringList labels;
        // Counts lines from 1; 0 means the whole list was read.
        int stopLine;
        bool endsImage = false; // stops as an image's program memory ends, not damaged
    };
    QString badSum = Record(0x20, QByteArray(16, 3));
    // Setting the last digit to whichever of 0 and 1 it is not breaks the checksum in every case.
    badSum[badSum.size() - 1] = badSum.endsWith('0') ? '1' : '0';
    QString nonHex = Record(0x20, QByteArray(16, 3));
    // Character 12 falls among the data digits.
    nonHex[12] = 'G';
    const Case cases[] = {
        {"whole file with end record", Rows(0, 3) << ":00000001FF", {"0000", "0001", "0002"}, 0},
        {"address jump",
         Rows(0, 2) << Record(0x40, QByteArray(16, 9)) << Rows(5, 1),
         {"0000", "0001"},
         3,
         true},
        // As PIC18 toolchains write it: an upper address of 0 first, the
        // configuration words at 0x300000 last.
        {"upper address records",
         QStringList{":020000040000FA"} << Rows(0, 2) << ":020000040030CA"
                                        << Record(0, QByteArray(8, 7)) << ":00000001FF",
         {"0000", "0001"},
         4,
         true},
        {"segment address 0",
         QStringList{":020000020000FC"} << Rows(0, 1) << ":00000001FF",
         {"0000"},
         0},
        {"upper address of four bytes", QStringList{":0400000400000000F8"} << Rows(0, 1), {}, 1},
        {"bad checksum", Rows(0, 2) << badSum, {"0000", "0001"}, 3},
        {"non-hex character", Rows(0, 2) << nonHex, {"0000", "0001"}, 3},
        {"short record",
         Rows(0, 2) << Record(0x20, QByteArray(16, 3)).chopped(4),
         {"0000", "0001"},
         3},
        {"header line", QStringList{"REV 11.004.335"} << Rows(0, 2), {}, 1},
        {"crossing FFF0", Rows(0xFFE, 4), {"0FFE", "0FFF", "1000", "1001"}, 0},
        {"two half rows",
         QStringList{Record(0, QByteArray(8, 1)), Record(8, QByteArray(8, 2))} << Rows(1, 1),
         {"0000", "0001"},
         0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const HexRows rows = ReadHexLines(c.lines);
        EXPECT_EQ(Labels(rows), c.labels);
        EXPECT_EQ(rows.stopLine, c.stopLine);
        EXPECT_EQ(rows.stopReason.isEmpty(), c.stopLine == 0);
        // Only a damaged line keeps the file from being flashed; a jump ends the image.
        EXPECT_EQ(rows.damaged, c.stopLine != 0 && !c.endsImage);
    }
    const HexRows halves =
        ReadHexLines(QStringList{Record(0, QByteArray(8, 1)), Record(8, QByteArray(8, 2))});
    // The 8-byte halves at 0000 and 0008 fill one row of 16 cells.
    EXPECT_EQ(halves.rows[0].cells, QStringList({"01", "01", "01", "01", "01", "01", "01", "01",
                                                 "02", "02", "02", "02", "02", "02", "02", "02"}));
}

TEST(HexFile, BlocksTakeLabelsAndFillPastTheEndWithFF) {
    // Ten rows labelled 0FFE to 1007 make a block of eight from 0FFE and one of two from 1006, the
    // block numbers taken from the labels.
    HexRows rows = ReadHexLines(Rows(0xFFE, 10));
    rows.rows[9].cells[15].clear(); // a short last record
    const std::vector<Block> blocks = RowBlocks(rows.rows);
    ASSERT_EQ(blocks.size(), 2u);
    EXPECT_EQ(blocks[0].number, "0FFE");
    EXPECT_EQ(blocks[1].number, "1006");
    EXPECT_EQ(blocks[1].data.size(), 8 * 32);
    // Row 1006 holds 09s and row 1007 holds 0As, its cleared last cell sent as FF.
    EXPECT_EQ(blocks[1].data.left(64),
              QString("09").repeated(16) + QString("0A").repeated(15) + "FF");
    // The six rows the second block lacks are 6 * 16 bytes of FF, 192 hex digits.
    EXPECT_EQ(blocks[1].data.mid(64), QString("FF").repeated(6 * 16));
    // The check covers the FF filling too.
    EXPECT_EQ(blocks[1].check, XorOfHex(blocks[1].data));
}

TEST(HexFile, DialogShowsTheRowsOfTheChosenFile) {
    QTemporaryDir dir;
    const QString path = dir.filePath("fw.hex");
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write((Rows(0xFFF, 2) << Record(0x2000, QByteArray(16, 7))).join("\r\n").toLatin1());
    file.close();

    TformUpdateInsertion dialog;
    dialog.chooseFile = [&](QWidget*) { return path; };
    dialog.Browse();
    EXPECT_EQ(dialog.etPath->text(), path);
    // One label column and 16 byte columns; the table has 8 rows while only the first two carry
    // items.
    EXPECT_EQ(dialog.sgHex->columnCount(), 17);
    EXPECT_EQ(dialog.sgHex->rowCount(), 8);
    EXPECT_EQ(dialog.sgHex->item(0, 0)->text(), "0FFF");
    EXPECT_EQ(dialog.sgHex->item(1, 0)->text(), "1000");
    EXPECT_EQ(dialog.sgHex->item(1, 16)->text(), "02");
    EXPECT_EQ(dialog.sgHex->item(2, 0), nullptr);
    EXPECT_EQ(dialog.Rows().stopLine, 3);
}

TEST(HexFile, UpdateFromRowsOnTheSimulator) {
    const QStringList image = SmallImage(19);
    const HexRows rows = ReadHexLines(image.mid(1));
    ASSERT_EQ(rows.rows.size(), 19u);
    {
        UpdateRig rig;
        const size_t identifyEntries = rig.log.Entries().size();
        FakeBar bar;
        EXPECT_EQ(UpdateFromRows(rig.controller, rows.rows, bar, rig.clock), LoaderResult::Done);
        // (20 - 1) / 8 + 103 is 2 + 103, so 105.
        EXPECT_EQ(bar.total, (20 - 1) / 8 + 103);
        EXPECT_TRUE(bar.filled);
        EXPECT_EQ(bar.steps, 3 + 3 + 100); // BL, BE, start, 3 blocks, 15 s in 150 ms steps
        // The last block's missing rows went as FF.
        rig.sim.WithDevice([&](DeviceModel& m) {
            // 19 rows fill three blocks of eight, 24 rows, so 5 rows of FF follow the image's
            // code.
            EXPECT_EQ(m.Loader().Image(), ImageCode(image) + QByteArray(5 * 16, char(0xFF)));
        });
        EXPECT_EQ(rig.sim.Firmware(), "REV 11.004.399");
        // Counts only the frames sent after identification, starting from the log size taken
        // before the update.
        int frames = 0;
        for (size_t i = identifyEntries; i < rig.log.Entries().size(); ++i)
            frames +=
                rig.log.Entries()[i].kind == "detail" && rig.log.Entries()[i].caption == "<<<<";
        EXPECT_EQ(frames, 1 + 1 + 1 + 3 + 1);
    }
    struct Case {
        const char* word;
        const char* error;
    };
    const Case failures[] = {
        {"v", "ОШИБКА! Прошивка не обновлена! Не удалось активировать загрузчик."},
        {"BE", "ОШИБКА! Прошивка не обновлена! Не удалось активировать загрузчик."},
        {"W0008", "ОШИБКА! Прошивка не обновлена! Не удалось записать строку из файла прошивки."},
        {"EE", "ОШИБКА! Прошивка не обновлена! Не удалось стереть содержимое флэш."},
    };
    for (const Case& c : failures) {
        SCOPED_TRACE(c.word);
        UpdateRig rig;
        // The device answers ERROR to the named command, so each case fails at a different step of
        // the update.
        rig.sim.AnswerWith(c.word, "ERROR");
        FakeBar bar;
        EXPECT_NE(UpdateFromRows(rig.controller, rows.rows, bar, rig.clock), LoaderResult::Done);
        EXPECT_FALSE(bar.filled);
        QStringList errors;
        for (const auto& e : rig.log.Entries())
            if (e.kind == "error")
                errors << e.caption;
        // Exactly one error entry, with the message for the step that failed.
        EXPECT_EQ(errors, QStringList{QString::fromUtf8(c.error)});
    }
}
