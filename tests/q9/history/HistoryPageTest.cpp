/*
 * Tests the history page against a simulated device: compact and extended history reads, paging to
 * older and newer records, spreadsheet and text exports, row colours, erase confirmation and saved
 * settings. HistoryRig wires the simulator, the port worker, the device controller, the ways page
 * and the history page, and identifies the device in its constructor. First must run before Older
 * or Newer, which page on from the start it leaves behind. ScriptedHistoryDialogs stands in for
 * user prompts with queued answers and a fixed file name, and records what was asked. Checks
 * compare the frames the simulator received with the rows the grid shows.
 */
#include "common/Cp1251.h"
#include "common/IniFile.h"
#include "q9/history/HistoryDecode.h"
#include "q9/history/HistoryExport.h"
#include "q9/history/HistorySequences.h"
#include "q9/history/fHistory.h"
#include "q9/link/Exceptions.h"
#include "q9/pages/fWays.h"
#include "sim/ContactIdGen.h"
#include "sim/HistoryRecord.h"

#include "q9/history/BiffWalker.h"
#include "q9/pages/SimPageRig.h"
#include "support/RecordingDialogs.h"

#include <QDir>
#include <QFile>
#include <QPushButton>
#include <QSet>
#include <QSignalSpy>
#include <QTableWidget>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// Firmware revisions given to the simulator; the CompactHistory tests use kCompact and the
// ExtendedHistory tests kExtended, and the rig picks the layout from the identified firmware.
const char* kExtended = "REV 11.004.335";
const char* kCompact = "REV 11.002.041";

// Confirm and Warn both go through Answer, so one answer queue serves both kinds of prompt, taken
// in the order they are asked.
class ScriptedHistoryDialogs final : public THistoryDialogs {
public:
    bool Confirm(QWidget*, const QString& text) override { return Answer(text); }
    bool Warn(QWidget*, const QString& text) override { return Answer(text); }
    // Left empty, the page treats the export as a cancelled save dialog, as the cancelled-export
    // test shows.
    QString XlsFileName(QWidget*) override { return fileName; }
    void Error(QWidget*, const QString& text) override { errors << text; }

    QStringList asked;
    QList<bool> answers;
    QString fileName;
    QStringList errors;

private:
    bool Answer(const QString& text) {
        asked << text;
        // Once the queue runs dry every further question is answered false; with answers {true,
        // false}, a third question would also get false.
        return !answers.isEmpty() && answers.takeFirst();
    }
};

// The history page, the ways page it learns the channels from, and a
// simulated device with the history it is given.
struct HistoryRig {
    Simulator sim;
    TComPortWorker link{true};
    RecordingLog log;
    FakeHost host;
    TPageOperations operations;
    FakeClock clock;
    RecordingDialogs dialogs;
    // Created in the constructor body only after the simulator has started and the port is open,
    // since it is built on the link.
    std::unique_ptr<TDeviceController> c;
    TformWays ways;
    TFormHistory page{&ShippedMessages()};

    // events is how many history records the simulator holds and wrapped whether its ring has gone
    // round; odd, if given, edits the ring after the simulator starts. Both pages are registered
    // before the controller exists, and the ways page is set up for the firmware before any read.
    HistoryRig(const char* firmware, int events, bool wrapped,
               const std::function<void(HistoryRing&)>& odd = {})
        : sim([&] {
              SimOptions o = FastSimOptions(firmware);
              o.historySize = events;
              o.wrapped = wrapped;
              o.eraseMs = 0;
              return o;
          }()) {
        history::RegisterHistoryPage(operations);
        RegisterWaysPage(operations);
        RegisterChannelsForHistory(operations, ways);
        ways.SetDialogs(&dialogs);
        QString error;
        // A failed start is reported, but the rig is still built.
        EXPECT_TRUE(sim.Start(&error)) << error.toStdString();
        if (odd)
            sim.WithDevice([&](DeviceModel& d) { odd(d.History()); });
        link.OpenPort(sim.PortName());
        c = std::make_unique<TDeviceController>(link, &log, host, operations, clock);
        EXPECT_TRUE(c->IdentifyDevice(QString::fromLatin1(defaults::kMasterKey)));
        ways.SetUpForFirmware(c->GetFirmware(), true);
        page.SetLinkState(true);
        page.SetCompactLayout(c->GetFirmware().IsCompact());
    }
    // The simulator log, controller errors and page are cleared first, so Frames, Reads and Errors
    // show only this read.
    void First() {
        sim.ClearLog();
        c->ClearErrors();
        page.ClearPage();
        c->ReadPage(page);
    }
    // The click gives the page its own reaction to the button; the read itself is done by
    // ReadOlderHistoryPage.
    void Older() {
        sim.ClearLog();
        page.btnBackward->click(); // the page clears its grids first
        c->RunOperation([&] { history::ReadOlderHistoryPage(*c, page); });
    }
    // No button is clicked here, so nothing clears the grid before the newer page is read.
    void Newer() {
        sim.ClearLog();
        c->RunOperation([&] { history::ReadNewerHistoryPage(*c, page); });
    }
    // Row 0 of either grid holds the column titles, so records start at row 1.
    QTableWidget* Grid() const { return page.CompactShown() ? page.StringGrid3 : page.StringGrid1; }
    QStringList Row(int r) const { return page.Row(Grid(), r); }
    QString Index(int r) const { return Row(r)[0]; }
    // Trimmed so that expected frames can be written without surrounding whitespace.
    QStringList Frames() const {
        QStringList out;
        for (QString f : sim.ReceivedFrames())
            out << f.trimmed();
        return out;
    }
    // Only the extended record reads start with "+read"; compact reads such as "+r000A" are left
    // out.
    QStringList Reads() const { return Frames().filter(QRegularExpression("^\\+read")); }
};

// Delivery starts as pending; tests that need another state set it afterwards.
HistoryEvent Event(const QDateTime& time, const QString& cid) {
    HistoryEvent e;
    e.time = time;
    e.contactId = cid;
    e.delivery = HistoryEvent::kPending;
    return e;
}

// Flips the character at index 15 between '1' and '2', and any other character there becomes '1',
// so the result always differs from the input.
QString WithBadCheckDigit(QString cid) {
    cid[15] = cid[15] == '1' ? '2' : '1';
    return cid;
}

// Shared event time for records whose exact time is not checked.
const QDateTime kDay(QDate(2015, 6, 1), QTime(12, 0));

} // namespace

// With no records the device answers the single "+rFFFF" read and nothing more is sent; every
// record row stays blank and only the titles show.
TEST(CompactHistory, EmptyHistoryEndsAtOnce) {
    HistoryRig r(kCompact, 0, false);
    r.First();
    EXPECT_EQ(r.Frames(), QStringList({"+p", "+i", "+rFFFF"}));
    for (int row = 1; row <= history::kPageRows; ++row)
        EXPECT_EQ(r.Index(row), "") << row;
    EXPECT_EQ(r.Row(0), history::CompactTitles());
    EXPECT_TRUE(r.c->Errors().isEmpty());
}

// Eleven unwrapped records are shown newest first, so row r holds index 11 - r: row 8 is the
// emptied slot 3, row 7 slot 4, row 4 slot 7, row 3 slot 8 and row 2 slot 9 with the altered last
// digit. The back button stays disabled because the whole history fits on one page.
TEST(CompactHistory, NotWrappedNewest10WithOddRecords) {
    const QString cid = ContactIdGen::Message("0050", '1', "130", "01", "001");
    const QString badCheck = WithBadCheckDigit(cid);
    HistoryRig r(kCompact, 11, false, [&](HistoryRing& ring) {
        ring.Overwrite(3, std::nullopt);
        ring.Overwrite(4, Event(kDay, "0050185130010021"));
        ring.Overwrite(7, Event(QDateTime(QDate(2015, 6, 1), QTime(7, 5, 9)), cid));
        ring.Overwrite(8, Event(QDateTime(QDate(2015, 6, 1), QTime(0, 0)), cid));
        ring.Overwrite(9, Event(kDay, badCheck));
    });
    r.First();
    EXPECT_EQ(r.Frames(), QStringList({"+p", "+i", "+r000A", "+r000B", "+r0000000A"}));
    EXPECT_EQ(r.Index(1), "10");
    EXPECT_EQ(r.Index(11), "0");
    EXPECT_EQ(r.Index(12), "");
    EXPECT_FALSE(r.page.btnBackward->isEnabled());
    // Index 3, an empty slot inside the history: number and raw digits only.
    EXPECT_EQ(r.Row(8), QStringList({"3", "", "", "", "", "", "", "", QString(32, 'F'), "", ""}));
    // Slot 4 was given a contact id written out by hand; its fields show up split across columns 3
    // and 4.
    EXPECT_EQ(r.Row(7)[4], " ");
    EXPECT_EQ(r.Row(7)[3], "5130");
    // The hour is shown without a leading zero, but a midnight time keeps "00".
    EXPECT_EQ(r.Row(4)[1], "01.06.2015 7:05:09");
    EXPECT_EQ(r.Row(3)[1], "01.06.2015 00:00:00");
    EXPECT_EQ(r.Row(2)[9], history::kNo);
    EXPECT_EQ(r.Row(3)[9], history::kYes);
    // The two newest events wait to be sent.
    EXPECT_EQ(r.Row(1)[10], history::kNo);
    EXPECT_EQ(r.Row(3)[10], history::kYes);
    EXPECT_EQ(r.Row(4)[5], ShippedMessages().MessageTextOf("1301"));

    // The shown page as a spreadsheet: 11 x 33 text cells, read back.
    QTemporaryDir dir;
    ScriptedHistoryDialogs dialogs;
    dialogs.fileName = dir.filePath("page.xls");
    r.page.SetDialogs(&dialogs);
    ASSERT_TRUE(r.page.ExportShownPage());
    QFile f(dialogs.fileName);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const auto records = WalkBiff(f.readAll());
    ASSERT_TRUE(records);
    int labels = 0;
    for (const BiffRecord& rec : *records) {
        // 0x0204 is the BIFF LABEL record; each one holds one text cell, compared in cp1251 with
        // the grid cell at the same row and column.
        if (rec.type != 0x0204)
            continue;
        ++labels;
        const BiffLabel l = Label(rec);
        EXPECT_EQ(cp1251::decode(l.text), history::XlsCellText(r.Row(l.row)[l.col]));
    }
    // 11 columns times 33 rows (titles plus 32 record rows), so blank cells are written too.
    EXPECT_EQ(labels, 11 * 33);
}

// Six records in a wrapped ring: after indices 5 down to 0 the page goes on from 65535. Row 33 is
// 65535 - 26 = 65509 (0xFFE5), and the page start is left one below it at 0xFFE4.
TEST(CompactHistory, WrappedNewest5AndTheOlderPage) {
    HistoryRig r(kCompact, 6, true);
    r.First();
    EXPECT_TRUE(r.Frames().contains("+r00000005"));
    EXPECT_TRUE(r.Frames().contains("+rFFE5FFFF"));
    EXPECT_EQ(r.Index(1), "5");
    EXPECT_EQ(r.Index(6), "0");
    EXPECT_EQ(r.Index(7), "65535");
    // The page's 33rd record is kept below the grid's 32 rows.
    EXPECT_EQ(r.Index(33), "65509");
    EXPECT_TRUE(r.page.btnBackward->isEnabled());
    EXPECT_EQ(r.page.Compact.pageStart, 0xFFE4);

    // The older page reads from 0xFFC4 to 0xFFE4 and shows 0xFFE4 down to 65476 (0xFFC4), 33 rows
    // again, leaving 0xFFC4 as the next start.
    r.Older();
    EXPECT_TRUE(r.Frames().contains("+rFFC4FFE4"));
    EXPECT_EQ(r.Index(1), "65508"); // the older page repeats the page start on top
    EXPECT_EQ(r.Index(33), "65476");
    EXPECT_EQ(r.page.Compact.pageStart, 0xFFC4);
    EXPECT_TRUE(r.c->Errors().isEmpty());
}

// Any command starting "r0000" is answered with ERROR; the controller reports its history read
// error and no record reaches the grid.
TEST(CompactHistory, FailedCommandStopsWithTheHistoryError) {
    HistoryRig r(kCompact, 11, false);
    r.sim.AnswerWith("r0000", "ERROR");
    r.First();
    EXPECT_EQ(r.c->Errors(), QStringList({"Ошибка при чтении параметра \"История\""}));
    EXPECT_EQ(r.Index(1), "");
}

// The extended ring holds ten records and has wrapped, so the page reads 22 slots from 0x5FDE up
// to 0x5FF3 and then slots 0 to 9, oldest first, 32 reads in all. The grid still shows them newest
// first: 9 on top, 0x5FDE at row 32. Rows 1 to 5 hold 9 down to 5, so row 5 is the emptied slot
// and row 4 the slot with the altered digit.
TEST(ExtendedHistory, Pointer10ReadsRoundTheEndOfTheRing) {
    const QString cid = ContactIdGen::Message("0050", '1', "130", "01", "001");
    const QString badCheck = WithBadCheckDigit(cid);
    HistoryRig r(kExtended, 10, true, [&](HistoryRing& ring) {
        ring.Overwrite(5, std::nullopt);
        ring.Overwrite(6, Event(kDay, badCheck));
    });
    r.First();
    const QStringList reads = r.Reads();
    ASSERT_EQ(reads.size(), 32);
    EXPECT_EQ(reads.first(), "+read5FDE");
    EXPECT_EQ(reads[21], "+read5FF3");
    EXPECT_EQ(reads[22], "+read0000");
    EXPECT_EQ(reads.last(), "+read0009");
    // The ways are read before the first record.
    const QStringList frames = r.Frames();
    const qsizetype firstWay = frames.indexOf(QRegularExpression("^\\+alphon.*"));
    EXPECT_LT(frames.indexOf("+point"), firstWay);
    EXPECT_LT(firstWay, frames.indexOf(reads.first()));
    EXPECT_EQ(r.Index(1), "9");
    EXPECT_EQ(r.Index(32), QString::number(0x5FDE));
    EXPECT_EQ(r.page.PageStart, 0x5FDE);
    EXPECT_EQ(r.page.Store().Size(), 32);
    EXPECT_EQ(r.page.Store().At(0).index, "9");
    EXPECT_TRUE(r.page.btnBackward->isEnabled());
    EXPECT_TRUE(r.page.Button2->isEnabled());
    EXPECT_EQ(r.Row(5)[0], "5");
    EXPECT_EQ(r.Row(5)[8], ""); // empty slot
    EXPECT_EQ(r.Row(4)[9], history::kNo);
    EXPECT_EQ(r.Row(4)[15], history::kYes);
    EXPECT_EQ(r.Row(3)[9], history::kYes);
    EXPECT_TRUE(r.c->Errors().isEmpty()) << r.c->Errors().join("\n").toStdString();
}

// A page starting at 0x5FE0 covers 0x5FE0 to 0x5FF3 (20 slots) and then 0 to 11 (12 slots), so the
// newer page begins at 12 and runs to 43 (0x2B), even though the ring holds only ten events.
TEST(ExtendedHistory, NewerPageFrom5FE0TakesTheIndicesRoundTheRing) {
    HistoryRig r(kExtended, 10, true);
    r.First();
    r.page.PageStart = 0x5FE0;
    r.Newer();
    const QStringList reads = r.Reads();
    ASSERT_EQ(reads.size(), 32);
    EXPECT_EQ(reads.first(), "+read000C");
    EXPECT_EQ(reads.last(), "+read002B");
    EXPECT_EQ(r.Index(32), "12");
    EXPECT_EQ(r.Index(1), "43");
    EXPECT_EQ(r.page.PageStart, 12);
    // Newer records go to the top of the store.
    EXPECT_EQ(r.page.Store().At(0).index, "43");
}

// With 120 unwrapped records the first page shows 119 down to 88. Twenty older pages go back round
// the ring, and the twenty newer steps must come from the store with no device reads.
TEST(ExtendedHistory, Paging20BackAndForthKeepsTheStoreWhole) {
    HistoryRig r(kExtended, 120, false);
    r.First();
    const QStringList newest = [&] {
        QStringList rows;
        for (int row = 1; row <= 32; ++row)
            rows << r.Index(row);
        return rows;
    }();
    for (int n = 0; n < 20; ++n)
        r.Older();
    for (int n = 0; n < 20; ++n) {
        r.Newer();
        EXPECT_TRUE(r.Reads().isEmpty()) << "page " << n << " read again";
    }
    EXPECT_EQ(r.page.PageStart, 88);
    for (int row = 1; row <= 32; ++row)
        EXPECT_EQ(r.Index(row), newest[row - 1]);
    const THistoryStore& store = r.page.Store();
    // The first page plus 20 older pages, 32 records each.
    ASSERT_EQ(store.Size(), 21 * 32);
    // Newest first, one after another round the ring, each once.
    QSet<QString> seen;
    for (int pos = 0; pos < store.Size(); ++pos) {
        // With 120 records the newest is 119, so store position pos holds 119 - pos, taken modulo
        // the slot count once it goes below 0.
        const int expected = (119 - pos + history::kExtendedSlots) % history::kExtendedSlots;
        EXPECT_EQ(store.At(pos).index, QString::number(expected)) << pos;
        seen.insert(store.At(pos).index);
    }
    EXPECT_EQ(seen.size(), store.Size());
}

// Steps are counted only on progress whose maximum is 32; the fifth such step cancels, and First
// throws the stop exception.
TEST(ExtendedHistory, CancelKeepsWhatWasRead) {
    HistoryRig r(kExtended, 120, false);
    int steps = 0;
    r.host.onStep = [&](FakeProgress& p) {
        if (p.max == 33 - 1 && ++steps == 5)
            p.Cancel();
    };
    EXPECT_THROW(r.First(), TStopException);
    EXPECT_EQ(r.page.Store().Size(), 5);
    // The first page is read oldest first and filled from the bottom: 88 at row 32 up to 91 at row
    // 29.
    EXPECT_EQ(r.Index(32), "88");
    // The fifth record was read and kept, but the cancel came before it was shown.
    EXPECT_EQ(r.Index(29), "91");
    EXPECT_EQ(r.Index(28), "");
}

// Column 4 picks the message key: restore gives "1303", alarm gives "1301", and a single space is
// treated like alarm. An empty column 4 gives neither colours nor text. The title row has no
// colours either.
TEST(HistoryPage, RowColoursFollowTheMessageFile) {
    TFormHistory page(&ShippedMessages());
    QStringList row(16);
    row[0] = "1";
    row[3] = "130";
    row[4] = history::kRestore;
    page.SetRow(page.StringGrid1, 1, row);
    row[4] = history::kAlarm;
    page.SetRow(page.StringGrid1, 2, row);
    row[4] = " ";
    page.SetRow(page.StringGrid1, 3, row);
    row[4] = "";
    page.SetRow(page.StringGrid1, 4, row);
    const TMsgFile& m = ShippedMessages();
    // The message file gives colours as blue-green-red in one int: 0x0000FF becomes red 255, green
    // 0, blue 0.
    auto colour = [](int bgr) { return QColor(bgr & 0xFF, bgr >> 8 & 0xFF, bgr >> 16 & 0xFF); };
    struct Case {
        int row;
        const char* key;
    } const cases[] = {{1, "1303"}, {2, "1301"}, {3, "1301"}};
    for (const Case& c : cases) {
        const auto colours = page.RowColours(page.StringGrid1, c.row);
        ASSERT_TRUE(colours) << c.row;
        EXPECT_EQ(colours->first, colour(m.BackColorOf(c.key))) << c.row;
        EXPECT_EQ(colours->second, colour(m.FontColorOf(c.key))) << c.row;
        EXPECT_EQ(page.Row(page.StringGrid1, c.row)[5], m.MessageTextOf(c.key)) << c.row;
    }
    EXPECT_NE(colour(m.BackColorOf("1303")), colour(m.BackColorOf("1301")));
    EXPECT_FALSE(page.RowColours(page.StringGrid1, 4));
    EXPECT_EQ(page.Row(page.StringGrid1, 4)[5], "");
    EXPECT_FALSE(page.RowColours(page.StringGrid1, 0));
}

// The store keeps delivery texts beside the record for columns 13 and 12. The shown page, the
// session and the xls export take them from the store rather than from the grid.
TEST(HistoryPage, ExportsCarryTheStoredDeliveryTexts) {
    TFormHistory page(&ShippedMessages());
    HistoryEvent e = Event(kDay, ContactIdGen::Message("0050", '1', "130", "01", "001"));
    e.delivery = HistoryEvent::kWays;
    e.ways = 0xFE;
    const QString raw = HistoryRecord::Extended(7, e);
    page.Store().Insert(0, {"7", raw, "1i2i", "1i2"});
    page.SetRow(page.StringGrid1, 1, history::DecodeExtendedRecord(7, raw, "1i2i"));

    EXPECT_EQ(page.StoredDeliveryText(page.StringGrid1, 1, 13), "1i2i");
    EXPECT_EQ(page.StoredDeliveryText(page.StringGrid1, 1, 12), "1i2");
    // Only columns 12 and 13 have stored texts; column 11 comes from the decoded row.
    EXPECT_FALSE(page.StoredDeliveryText(page.StringGrid1, 1, 11));
    const QList<QStringList> shown = page.ShownPageCells();
    EXPECT_EQ(shown[1][13], "1i2i");
    EXPECT_EQ(shown[1][12], "1i2");
    EXPECT_EQ(shown[1][11], history::kYes);
    EXPECT_EQ(page.Row(page.StringGrid1, 1)[13], ""); // drawn, not stored in the grid

    const QList<QStringList> session = page.SessionCells();
    ASSERT_EQ(session.size(), 2);
    EXPECT_EQ(session[0], history::ExtendedTitles());
    EXPECT_EQ(session[1][5], ShippedMessages().MessageTextOf("1301"));
    EXPECT_EQ(session[1][13], "1i2i");

    QTemporaryDir dir;
    ScriptedHistoryDialogs dialogs;
    dialogs.fileName = dir.filePath("session.xls");
    page.SetDialogs(&dialogs);
    ASSERT_TRUE(page.ExportSession());
    QFile f(dialogs.fileName);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const auto records = WalkBiff(f.readAll());
    ASSERT_TRUE(records);
    QStringList phones;
    for (const BiffRecord& rec : *records)
        if (rec.type == 0x0204 && Label(rec).row == 1 && Label(rec).col >= 12 &&
            Label(rec).col <= 13)
            phones << cp1251::decode(Label(rec).text);
    // Column 12 is read before column 13, and in the file every 'i' of the stored text has become
    // ';'.
    EXPECT_EQ(phones, QStringList({"1;2", "1;2;"}));
}

// An empty file name counts as a cancelled dialog and reports no error. A name that is already a
// folder fails with one error naming the path, and no file, hidden ones included, is left in the
// folder.
TEST(HistoryPage, CancelledOrUnwritableExportLeavesNoFile) {
    TFormHistory page(&ShippedMessages());
    ScriptedHistoryDialogs dialogs;
    page.SetDialogs(&dialogs);
    QTemporaryDir dir;
    EXPECT_FALSE(page.ExportShownPage()); // the save dialog was cancelled
    EXPECT_TRUE(dialogs.errors.isEmpty());
    // The chosen name is a folder: nothing can be written there.
    QDir(dir.path()).mkdir("taken.xls");
    dialogs.fileName = dir.filePath("taken.xls");
    EXPECT_FALSE(page.ExportShownPage());
    ASSERT_EQ(dialogs.errors.size(), 1);
    EXPECT_TRUE(dialogs.errors[0].contains(dialogs.fileName));
    EXPECT_TRUE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden).isEmpty());
}

// Each case stops at the first false answer, and the erase signal is emitted only after three
// answers of true.
TEST(HistoryPage, ThreeQuestionsBeforeErasing) {
    struct Case {
        QList<bool> answers;
        int asked;
        bool erase;
    } const cases[] = {
        {{true, true, true}, 3, true},
        {{false}, 1, false},
        {{true, false}, 2, false},
        {{true, true, false}, 3, false},
    };
    for (const Case& c : cases) {
        TFormHistory page;
        ScriptedHistoryDialogs dialogs;
        dialogs.answers = c.answers;
        page.SetDialogs(&dialogs);
        page.SetLinkState(true);
        QSignalSpy erase(&page, &TFormHistory::EraseRequested);
        page.btnClear->click();
        EXPECT_EQ(dialogs.asked.size(), c.asked);
        EXPECT_EQ(erase.size(), c.erase ? 1 : 0);
    }
    ScriptedHistoryDialogs dialogs;
    dialogs.answers = {true, true, true};
    TFormHistory page;
    page.SetDialogs(&dialogs);
    page.SetLinkState(true);
    page.btnClear->click();
    EXPECT_EQ(dialogs.asked, QStringList({"Вы уверены, что хотите стереть историю?",
                                          "Её невозможно будет восстановить!", "Точно?"}));
}

// HistoryInFile shows the start and finish buttons, and readall shows ReadAll. A saved width
// applies to a column in both grids; columns with no saved width keep their defaults, such as 210
// for column 8.
TEST(HistoryPage, SettingsKeysAndWidths) {
    QTemporaryDir dir;
    IniFile ini(dir.filePath("s.ini"));
    ini.WriteString("FormHistory", "HistoryInFile", "1");
    ini.WriteString("FormHistory", "readall", "1");
    ini.WriteInteger("FormHistory", "width3", 33);
    ini.WriteInteger("FormHistory", "width12", 77);
    TFormHistory page;
    page.LoadFromIni(ini);
    EXPECT_FALSE(page.btnStart->isHidden());
    EXPECT_FALSE(page.btnFinish->isHidden());
    EXPECT_FALSE(page.ReadAll->isHidden());
    EXPECT_EQ(page.StringGrid1->columnWidth(3), 33);
    EXPECT_EQ(page.StringGrid3->columnWidth(3), 33);
    EXPECT_EQ(page.StringGrid1->columnWidth(12), 77);
    EXPECT_EQ(page.StringGrid1->columnWidth(8), 210);

    page.StringGrid1->setColumnWidth(2, 41);
    page.StringGrid3->setColumnWidth(2, 42);
    IniFile out;
    page.SaveToIni(out);
    // Both grids write the same width keys, and the compact grid's value, written last, overwrites
    // the other one.
    EXPECT_EQ(out.ReadInteger("FormHistory", "width2", 0), 42); // the compact grid's, last
    EXPECT_EQ(out.ReadInteger("FormHistory", "width12", 0), 77);
    EXPECT_TRUE(out.ReadBool("FormHistory", "HistoryInFile", false));
    // readall is read on loading but not written back.
    EXPECT_FALSE(out.ValueExists("FormHistory", "readall"));

    page.SetDefaults();
    EXPECT_EQ(page.StringGrid1->columnWidth(3), 25);
    EXPECT_EQ(page.StringGrid3->columnWidth(2), 40);
    TFormHistory fresh;
    EXPECT_TRUE(fresh.btnStart->isHidden());
    EXPECT_TRUE(fresh.ReadAll->isHidden());
}

// The ring holds three records with slot 1 emptied; the dump reads them newest first, unlike the
// paging reads, which go oldest first.
TEST(ExtendedHistory, TextDumpWritesTwoLinesARecordNewestFirst) {
    HistoryRig r(kExtended, 3, false, [](HistoryRing& ring) { ring.Overwrite(1, std::nullopt); });
    QTemporaryDir dir;
    const QString path = dir.filePath("История.txt");
    QString error;
    r.sim.ClearLog();
    r.host.timer.clear();
    ASSERT_TRUE(history::DumpHistoryToText(*r.c, r.page, path, &error)) << error.toStdString();
    EXPECT_EQ(r.Reads(), QStringList({"+read0002", "+read0001", "+read0000"}));
    // The host's timer is set false before the dump and true again after it.
    EXPECT_EQ(r.host.timer, std::vector<bool>({false, true}));
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QStringList lines = cp1251::decode(f.readAll()).split("\r\n");
    // Three records of two lines each, plus the empty text after the final CRLF.
    ASSERT_EQ(lines.size(), 7); // two lines a record and the last line end
    QString newest;
    r.sim.WithDevice([&](DeviceModel& d) { newest = d.History().At(2)->contactId; });
    // A record line starts with its index, two spaces and the contact id twice.
    EXPECT_TRUE(lines[0].startsWith("2  " + newest + " " + newest + " ")) << lines[0].toStdString();
    EXPECT_TRUE(lines[0].endsWith(" Да")) << lines[0].toStdString(); // the record check
    EXPECT_EQ(lines[1], ""); // nothing after the record's 95 characters
    // An empty slot shows 16 F characters followed by dashes, and its second line holds 95 F
    // characters.
    EXPECT_EQ(lines[2], "1  " + QString(16, 'F') + " - - - - - - - - - - - -");
    EXPECT_EQ(lines[3], QString(95, 'F'));
}
