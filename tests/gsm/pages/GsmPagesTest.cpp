/*
 * Widget-level tests of each GSM settings page on a RecordingHost. They cover the keys each edit
 * keeps, padding and clamping when focus leaves or the mouse moves, and buttons that request only
 * while connected. They also cover the loops page's links between checkboxes, codes and event
 * picks, and the history grid's colours, reset rules, three-question clear and BIFF export. A
 * round trip shows that values from the device or a file are never cut by typing limits. Helpers
 * send real key clicks and focus events, so validators and editing handlers run as they would for
 * a user.
 */
#include "GsmPagesRig.h"
#include "common/Clock.h"
#include "gsm/forms/GsmControls.h"
#include "gsm/forms/OutApply.h"
#include "gsm/link/OutArray.h"
#include "gsm/link/PageValues.h"
#include "gsm/pages/HistoryGrid.h"
#include "gsm/pages/fChannels.h"
#include "gsm/pages/fCommon.h"
#include "gsm/pages/fDebug.h"
#include "gsm/pages/fGPRS.h"
#include "gsm/pages/fHistory.h"
#include "gsm/pages/fPhones.h"
#include "gsm/pages/fRecords.h"
#include "gsm/pages/fSh.h"
#include "gsm/protocol/DevReplies.h"
#include "gsm/protocol/DevRetranslator.h"
#include "q9/history/BiffWalker.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QSpinBox>
#include <QTableWidget>
#include <QTest>

#include <functional>
#include <memory>

using namespace gsm;

namespace {

// EXPECT rather than ASSERT: a missing control is reported by name, and the caller gets null.
template <class T> T* Find(QWidget* page, const QString& name) {
    T* w = page->findChild<T*>(name);
    EXPECT_NE(w, nullptr) << name.toStdString();
    return w;
}

void Retype(QLineEdit* edit, const QString& keys) {
    edit->clear();
    edit->selectAll(); // what an emptied edit refilled itself with is typed over
    // Keys are sent one by one, so a validator can reject or change each character as it arrives.
    QTest::keyClicks(edit, keys);
}

// Sends the focus-out event directly, so leaving handlers run without showing the page or moving
// real focus.
void LeaveField(QWidget* w) {
    QFocusEvent out(QEvent::FocusOut, Qt::TabFocusReason);
    QApplication::sendEvent(w, &out);
}

// Splits a 0x00BBGGRR value into red, green and blue. For example 255 gives (255, 0, 0), 65280
// gives (0, 255, 0) and 0xFF00FF gives (255, 0, 255).
QColor Colour(int platform) {
    return QColor(platform & 0xFF, (platform >> 8) & 0xFF, (platform >> 16) & 0xFF);
}

// ---- key filters ----

using PageFactory = std::function<std::unique_ptr<TGsmForm>(RecordingHost&, const QString&)>;

// The name argument is ignored, because these pages need no message file.
template <class T> PageFactory Make() {
    return [](RecordingHost& host, const QString&) { return std::make_unique<T>(host); };
}

template <class T> PageFactory MakeWithMessages() {
    return [](RecordingHost& host, const QString& messages) {
        return std::make_unique<T>(host, nullptr, messages);
    };
}

struct KeyCase {
    const char* page;
    PageFactory make;
    const char* edit;
    const char* typed;
    const char* shown;
};

class KeyFilters : public ::testing::TestWithParam<KeyCase> {};

// Types the case's keys into a fresh page's edit and expects only the kept characters.
TEST_P(KeyFilters, DropEveryOtherKey) {
    const KeyCase& c = GetParam();
    RecordingHost host;
    MessagesFixture messages;
    const auto page = c.make(host, messages.Path());
    auto* edit = Find<QLineEdit>(page.get(), QLatin1String(c.edit));
    edit->setEnabled(true); // attempts and pauses are disabled on the channels page
    Retype(edit, QString::fromUtf8(c.typed));
    EXPECT_EQ(edit->text(), QString::fromUtf8(c.shown)) << c.page << "/" << c.edit;
}

// Each case traces one filter. etObjNum drops lowercase letters and G, keeps 1, 2, 3 and F, and
// then stops at four characters, so the final 9 is lost. etRecord keeps hex digits of either case,
// so "0aFgZ9e" becomes "0aF9e". etPhone3 keeps blanks but drops '-', and a1 keeps '+', ';' and ','
// but drops brackets and spaces.
INSTANTIATE_TEST_SUITE_P(
    Pages, KeyFilters,
    ::testing::Values(
        KeyCase{"common", Make<TformCommon>(), "etObjNum", "1a2bG3F9", "123F"},
        KeyCase{"common", Make<TformCommon>(), "etMKey", "x0E-9z1", "0E91"},
        KeyCase{"channels", Make<TformChannels>(), "a1", "+7(495);1,2 3", "+7495;1,23"},
        KeyCase{"channels", Make<TformChannels>(), "d4", "1a2.", "12"},
        KeyCase{"channels", Make<TformChannels>(), "e8", "-30s", "30"},
        KeyCase{"gprs", Make<TformGPRS>(), "etPort", "30x57", "3057"},
        KeyCase{"gprs", Make<TformGPRS>(), "etPauseGPRS", "3 0a0", "300"},
        KeyCase{"gprs", Make<TformGPRS>(), "etSIM2Phone", "*99#xpP+1", "*99#pP+1"},
        KeyCase{"gprs", Make<TformGPRS>(), "etSIM1ADDR", "a.b-c", "a.b-c"},
        KeyCase{"phones", Make<TformPhones>(), "etPhone3", "916-12 3a456", "91612 3456"},
        KeyCase{"loops", MakeWithMessages<TformSh>(), "etSMS", "+7(916)1", "+79161"},
        KeyCase{"loops", MakeWithMessages<TformSh>(), "seRazd2", "1b2", "12"},
        KeyCase{"loops", MakeWithMessages<TformSh>(), "seSh4", "1x2y3", "123"},
        KeyCase{"records", Make<TformRecords>(), "etAddr", "12a34-5", "12345"},
        KeyCase{"records", Make<TformRecords>(), "etPointer", "9z9", "99"},
        KeyCase{"records", Make<TformRecords>(), "etRecord", "0aFgZ9e", "0aF9e"}));

// ---- common page ----

TEST(CommonPage, ObjectNumberIsPaddedToFourOnLeaving) {
    RecordingHost host;
    TformCommon page(host);
    // Both edits keep "5" while typing and pad it to "0005" only on focus out. A text that already
    // has four characters, like "12AB", is left alone.
    for (const char* name : {"etObjNum", "etMKey"}) {
        auto* edit = Find<QLineEdit>(&page, QLatin1String(name));
        Retype(edit, QStringLiteral("5"));
        EXPECT_EQ(edit->text(), QStringLiteral("5")) << "padded only on leaving";
        LeaveField(edit);
        EXPECT_EQ(edit->text(), QStringLiteral("0005")) << name;
        Retype(edit, QStringLiteral("12AB"));
        LeaveField(edit);
        EXPECT_EQ(edit->text(), QStringLiteral("12AB"));
    }
}

// Each case types past the spin box's maximum and ends on that maximum. se1400 and sePause stop at
// 200 and seGSM at 255. Values within range, like 150 and 254, stay as typed.
TEST(CommonPage, TypedNumberAboveMaximumBecomesMaximum) {
    RecordingHost host;
    TformCommon page(host);
    const struct {
        const char* spin;
        const char* typed;
        int value;
    } cases[] = {{"se1400", "250", 200},
                 {"sePause", "990", 200},
                 {"se2300", "150", 150},
                 {"seGSM", "300", 255},
                 {"seLine", "254", 254}};
    for (const auto& c : cases) {
        auto* spin = Find<QSpinBox>(&page, QLatin1String(c.spin));
        // The spin box's own line edit: selecting its text makes the typed keys replace the
        // current value.
        auto* edit = spin->findChild<QLineEdit*>();
        edit->selectAll();
        QTest::keyClicks(spin, QLatin1String(c.typed));
        EXPECT_EQ(spin->value(), c.value) << c.spin;
        EXPECT_EQ(edit->text(), QString::number(c.value)) << c.spin;
    }
}

// "5" is below seGSM's minimum and stays shown while typing. The next mouse move over the edit
// moves value and text to the minimum of 10.
TEST(CommonPage, MouseOverSpinBringsShownNumberIntoRange) {
    RecordingHost host;
    TformCommon page(host);
    auto* spin = Find<QSpinBox>(&page, QStringLiteral("seGSM"));
    spin->setValue(50);
    auto* edit = spin->findChild<QLineEdit*>();
    edit->selectAll();
    QTest::keyClicks(spin, QStringLiteral("5"));
    ASSERT_EQ(edit->text(), QStringLiteral("5")) << "below the minimum stays while typing";
    QMouseEvent move(QEvent::MouseMove, QPointF(2, 2), QPointF(2, 2), Qt::NoButton, Qt::NoButton,
                     Qt::NoModifier);
    QApplication::sendEvent(edit, &move);
    EXPECT_EQ(spin->value(), 10);
    EXPECT_EQ(edit->text(), QStringLiteral("10"));
}

TEST(CommonPage, SyncSendsDeviceTimeAndShowsIt) {
    // The device time format is yy/MM/dd,hh:mm:ss, so 2026-03-04 09:05:07 becomes
    // "26/03/04,09:05:07".
    EXPECT_EQ(TformCommon::SyncText(QDateTime(QDate(2026, 3, 4), QTime(9, 5, 7))),
              QStringLiteral("26/03/04,09:05:07"));

    RecordingHost host;
    TformCommon page(host);
    auto* sync = Find<QPushButton>(&page, QStringLiteral("btnSync"));
    EXPECT_FALSE(sync->isEnabled()) << "enabled by the main window once connected";
    sync->setEnabled(true);
    sync->click();
    // Sync publishes the current time under formCommon/SyncText, shows it in etTime through
    // DisplayTime, and makes one request with code 7.
    const QString text = host.values.value(QStringLiteral("formCommon/SyncText"));
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^\\d\\d/\\d\\d/\\d\\d,\\d\\d:\\d\\d:\\d\\d$"))
                    .match(text)
                    .hasMatch())
        << text.toStdString();
    EXPECT_EQ(Find<QLineEdit>(&page, QStringLiteral("etTime"))->text(),
              devreplies::DisplayTime(text));
    EXPECT_EQ(host.requests, (std::vector<RecordingHost::Call>{{7, 0}}));

    // Offline, Sync publishes nothing and requests nothing, even when the button is enabled.
    RecordingHost offline;
    offline.connected = false;
    TformCommon idle(offline);
    Find<QPushButton>(&idle, QStringLiteral("btnSync"))->setEnabled(true);
    Find<QPushButton>(&idle, QStringLiteral("btnSync"))->click();
    EXPECT_TRUE(offline.requests.empty());
    EXPECT_TRUE(offline.values.isEmpty());
}

TEST(CommonPage, VersionDependentControlsStartHidden) {
    RecordingHost host;
    TformCommon page(host);
    for (const char* name : {"GroupBox4", "etMKey", "lbMKey"})
        EXPECT_TRUE(Find<QWidget>(&page, QLatin1String(name))->isHidden()) << name;
    EXPECT_EQ(Find<QComboBox>(&page, QStringLiteral("ComboBox1"))->currentIndex(), -1);
    // 60 and 24 entries, one per minute and hour value.
    EXPECT_EQ(Find<QComboBox>(&page, QStringLiteral("cbM2"))->count(), 60);
    EXPECT_EQ(Find<QComboBox>(&page, QStringLiteral("cbH3"))->count(), 24);
}

// ---- GPRS, phones, channels ----

TEST(GprsPage, ServerAttemptsBelowTwoBecomeTwo) {
    // Any typed value below 2 is replaced with 2. setText of "12" is kept, and clearing leaves the
    // edit empty rather than forcing a number.
    RecordingHost host;
    TformGPRS page(host);
    auto* edit = Find<QLineEdit>(&page, QStringLiteral("etTryesServer"));
    const struct {
        const char* typed;
        const char* shown;
    } cases[] = {{"1", "2"}, {"0", "2"}, {"5", "5"}, {"9", "9"}};
    for (const auto& c : cases) {
        Retype(edit, QLatin1String(c.typed));
        EXPECT_EQ(edit->text(), QLatin1String(c.shown)) << c.typed;
    }
    edit->setText(QStringLiteral("12"));
    EXPECT_EQ(edit->text(), QStringLiteral("12"));
    edit->clear();
    EXPECT_EQ(edit->text(), QString()) << "an empty text is no number";
}

TEST(PhonesPage, SetTextKeepsOnlyDigitsAndBlanks) {
    RecordingHost host;
    TformPhones page(host);
    auto* edit = Find<QLineEdit>(&page, QStringLiteral("etPhone2"));
    // setText filters as typing does: '-' is dropped, and digits and blanks stay.
    edit->setText(QStringLiteral("916-12 34"));
    EXPECT_EQ(edit->text(), QStringLiteral("91612 34"));
    page.ClearPage();
    EXPECT_EQ(edit->text(), QStringLiteral("  "));
}

// After ClearPage and one changed type, RestoreDefaults resets every row 1 to kRows: attempts 5,
// pauses 6, spin 1 and type index 0. Every type combo ends up with the same 16 items.
TEST(ChannelsPage, RestoreDefaultsGivesAttemptsFiveAndPausesSix) {
    RecordingHost host;
    TformChannels page(host);
    page.ClearPage();
    Find<QComboBox>(&page, QStringLiteral("b3"))->setCurrentIndex(9);
    RestoreDefaults(&page);
    for (int n = 1; n <= TformChannels::kRows; ++n) {
        const QString num = QString::number(n);
        EXPECT_EQ(Find<QLineEdit>(&page, QStringLiteral("d") + num)->text(), QStringLiteral("5"));
        EXPECT_EQ(Find<QLineEdit>(&page, QStringLiteral("e") + num)->text(), QStringLiteral("6"));
        EXPECT_EQ(Find<QSpinBox>(&page, QStringLiteral("se") + num)->value(), 1);
        auto* type = Find<QComboBox>(&page, QStringLiteral("b") + num);
        EXPECT_EQ(type->currentIndex(), 0);
        EXPECT_EQ(type->count(), 16) << "every row has the first row's items";
        EXPECT_EQ(type->itemText(10), QStringLiteral("GPRS - SIM 2"));
    }
}

// ---- loops page ----

TEST(LoopsPage, TickingEventOfSwitchedOffLoopUnticksIt) {
    RecordingHost host;
    MessagesFixture messages;
    TformSh page(host, nullptr, messages.Path());
    // Loop 1 is switched off. Ticking its event box is undone, cbV1 stays clear, the lamp goes
    // back to kLampUnread, and its label text is emptied.
    Find<QCheckBox>(&page, QStringLiteral("cbsh1"))->setChecked(false);
    Find<QCheckBox>(&page, QStringLiteral("cbSr1"))->setChecked(false);
    QWidget* lamp = Find<QWidget>(&page, QStringLiteral("sh1"));
    // A green lamp and a state text make the reset visible.
    SetLamp(lamp, QColor(0, 255, 0));
    Find<QLabel>(&page, QStringLiteral("lb1"))->setText(QStringLiteral("Замкнут"));

    Find<QCheckBox>(&page, QStringLiteral("cbSr1"))->click();
    EXPECT_FALSE(Find<QCheckBox>(&page, QStringLiteral("cbSr1"))->isChecked());
    EXPECT_FALSE(Find<QCheckBox>(&page, QStringLiteral("cbV1"))->isChecked());
    EXPECT_EQ(lamp->palette().color(QPalette::Window), kLampUnread);
    EXPECT_TRUE(Find<QLabel>(&page, QStringLiteral("lb1"))->text().isEmpty());
    EXPECT_TRUE(Find<QCheckBox>(&page, QStringLiteral("cbSr2"))->isChecked()) << "loop 2 is on";

    // Loop 2 follows the SMS box as well.
    Find<QCheckBox>(&page, QStringLiteral("cbsh2"))->setChecked(false);
    // With loop 2 off, clicking cbSMS unticks loop 2's event and cbV boxes as well.
    Find<QCheckBox>(&page, QStringLiteral("cbSMS"))->click();
    EXPECT_FALSE(Find<QCheckBox>(&page, QStringLiteral("cbSr2"))->isChecked());
    EXPECT_FALSE(Find<QCheckBox>(&page, QStringLiteral("cbV2"))->isChecked());

    // A loop switched on keeps its events.
    Find<QCheckBox>(&page, QStringLiteral("cbsh1"))->click();
    // Once cbsh1 is ticked again, ticking cbSr1 stays ticked.
    Find<QCheckBox>(&page, QStringLiteral("cbSr1"))->click();
    EXPECT_TRUE(Find<QCheckBox>(&page, QStringLiteral("cbSr1"))->isChecked());
}

TEST(LoopsPage, CodeAndQualifierSelectTheirPickItem) {
    RecordingHost host;
    MessagesFixture messages;
    TformSh page(host, nullptr, messages.Path());
    auto* pick = Find<QComboBox>(&page, QStringLiteral("cb1"));
    auto* qualifier = Find<QLineEdit>(&page, QStringLiteral("seSrV1"));
    auto* code = Find<QLineEdit>(&page, QStringLiteral("seCode1"));
    // The five data rows of the fixture, each listed as "key: text". The title line is not an
    // item.
    ASSERT_EQ(pick->count(), 5);
    EXPECT_EQ(pick->currentText(), QStringLiteral("1100: Медицинская тревога"));
    // Slot 1 starts on key 1100, which splits into code "110" and qualifier "0".
    EXPECT_EQ(code->text(), QStringLiteral("110"));
    EXPECT_EQ(qualifier->text(), QStringLiteral("0"));

    const struct {
        const char* qualifier;
        const char* code;
        const char* selected; // empty: no selection
    } cases[] = {{"1", "130", "1301: "},
                 {"3", "130", "1303: "},
                 {"2", "150", "1502: "},
                 {"1", "999", ""},
                 {"1", "110", ""}};
    // The pick is the item whose key is the code followed by the qualifier: "130" and "1" give
    // 1301, and "150" and "2" give 1502. 9991 and 1101 are not in the file, so nothing is
    // selected.
    for (const auto& c : cases) {
        qualifier->setText(QLatin1String(c.qualifier));
        code->setText(QLatin1String(c.code));
        const bool selected =
            pick->currentIndex() >= 0 && pick->currentText().startsWith(QLatin1String(c.selected));
        EXPECT_EQ(selected, *c.selected != 0)
            << c.code << c.qualifier << " -> " << pick->currentText().toStdString();
    }
    // Editing slot 1 leaves slot 2 on index 0.
    EXPECT_EQ(Find<QComboBox>(&page, QStringLiteral("cb2"))->currentIndex(), 0)
        << "other slots keep their choice";
}

TEST(LoopsPage, PickingAnItemSetsQualifierAndCode) {
    RecordingHost host;
    MessagesFixture messages;
    TformSh page(host, nullptr, messages.Path());
    auto* pick = Find<QComboBox>(&page, QStringLiteral("cb3"));
    // Items keep file order (1100, 1301, 1303, 1302, 1502), so index 3 is 1302: code "130" with
    // qualifier "2".
    pick->setCurrentIndex(3);
    // setCurrentIndex does not emit activated, so the user's pick is emitted by hand.
    emit pick->activated(3);
    EXPECT_EQ(Find<QLineEdit>(&page, QStringLiteral("seSrV3"))->text(), QStringLiteral("2"));
    EXPECT_EQ(Find<QLineEdit>(&page, QStringLiteral("seCode3"))->text(), QStringLiteral("130"));
    EXPECT_EQ(pick->currentIndex(), 3);
}

TEST(LoopsPage, BlankSlotEditsGetTheirBlankValue) {
    RecordingHost host;
    MessagesFixture messages;
    TformSh page(host, nullptr, messages.Path());
    const struct {
        const char* edit;
        const char* shown;
    } cases[] = {{"seCode2", "000"}, {"seSrV2", "0"}, {"seRazd4", "0"}, {"seSh1", "0"}};
    // A blank or emptied edit refills itself at once: code edits get "000" and the other edits get
    // "0".
    for (const auto& c : cases) {
        auto* edit = Find<QLineEdit>(&page, QLatin1String(c.edit));
        edit->setText(QStringLiteral(" "));
        EXPECT_EQ(edit->text(), QLatin1String(c.shown)) << c.edit;
        edit->clear();
        EXPECT_EQ(edit->text(), QLatin1String(c.shown)) << c.edit;
    }
}

// A missing file leaves the picks empty and reports exactly one error, which names the file.
TEST(LoopsPage, MissingMessageFileLeavesListsEmptyAndSaysWhy) {
    RecordingHost host;
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("Messages.txt"));
    TformSh page(host, nullptr, path);
    EXPECT_EQ(Find<QComboBox>(&page, QStringLiteral("cb1"))->count(), 0);
    ASSERT_EQ(host.errors.size(), 1);
    EXPECT_TRUE(host.errors[0].contains(QStringLiteral("Messages.txt")))
        << host.errors[0].toStdString();
}

// ---- history page ----

class HistoryPage : public ::testing::Test {
protected:
    RecordingHost host;
    MessagesFixture messages;
    TformHistory page{host, nullptr, messages.Path()};
    // Taken from the page after it is built, because members initialise in declaration order.
    QTableWidget* grid = page.Grid();

    QString Text(int row, int column) const {
        const QTableWidgetItem* item = grid->item(row, column);
        // Cells without an item read as empty.
        return item ? item->text() : QString();
    }
    // As the link thread's cells arrive through the output queue.
    void Post(int row, int column, const QString& text) {
        // Only the history grid target resolves. ASSERT fails the test if Apply rejects the cell.
        TOutApplier applier([this](const QString& target) -> QObject* {
            return target == QLatin1String("formHistory/StringGrid1") ? grid : nullptr;
        });
        ASSERT_TRUE(applier.Apply(
            TOutStringGrid(QStringLiteral("formHistory/StringGrid1"), row, column, text)));
    }
};

// A new page has kRows by kColumns cells with titles in row 0. Backward and Clear start disabled,
// while export (Button1) is enabled. Column 8 starts 210 wide.
TEST_F(HistoryPage, StartsWithTitlesAndButtonsDisabled) {
    EXPECT_EQ(grid->rowCount(), historygrid::kRows);
    EXPECT_EQ(grid->columnCount(), historygrid::kColumns);
    for (int c = 0; c < historygrid::kColumns; ++c)
        EXPECT_EQ(Text(0, c), historygrid::Titles()[c]);
    EXPECT_FALSE(Find<QPushButton>(&page, QStringLiteral("btnBackward"))->isEnabled());
    EXPECT_FALSE(Find<QPushButton>(&page, QStringLiteral("btnClear"))->isEnabled());
    EXPECT_TRUE(Find<QPushButton>(&page, QStringLiteral("Button1"))->isEnabled());
    EXPECT_EQ(grid->columnWidth(8), 210);
}

// Only a connected host whose current request is 3 or 5 keeps the grid. Offline, or with current
// 10 or 0, the reset empties the records and writes the titles back.
TEST_F(HistoryPage, ResetClearsGridUnlessAReadIsFillingIt) {
    const struct {
        bool connected;
        quint8 current;
        bool resets;
    } cases[] = {
        {false, 3, true}, {true, 3, false}, {true, 5, false}, {true, 10, true}, {true, 0, true}};
    for (const auto& c : cases) {
        grid->item(0, 1)->setText(QStringLiteral("x"));
        grid->item(7, 8)->setText(QStringLiteral("record"));
        host.connected = c.connected;
        host.current = c.current;
        page.ResetHistory();
        EXPECT_EQ(Text(7, 8).isEmpty(), c.resets) << int(c.current);
        EXPECT_EQ(Text(0, 1) == historygrid::Titles()[1], c.resets) << int(c.current);
    }
    EXPECT_TRUE(host.errors.isEmpty());
}

TEST_F(HistoryPage, RowIsColouredAndNamedByItsEventKey) {
    // The reset creates the items that the colour checks read.
    page.ResetHistory();
    const struct {
        const char* code;
        const char* alarm;
        int back;
        int fore;
        const char* event;
    } cases[] = {{"130", "Тревога", 255, 0xFFFFFF, "Пропадание 220В"},
                 {"130", "Восстановление", 65280, 0, "Восстановление 220В"},
                 {"1502", " ", 0xFF00FF, 0x008000, "Неисправность"},
                 {"777", "Тревога", 0xFFFFFF, 0, " "}};
    // Each case fills one row. The first case ends with the colours and event text of the
    // fixture's 1301 row, and the second with the 1303 row. "1502" with a blank alarm uses the
    // 1502 row. Code "777" matches nothing and gets white, black and " ".
    int row = 1;
    for (const auto& c : cases) {
        // The link thread's order: the alarm column before the code.
        Post(row, 8, QStringLiteral("0026031410300000501130010010010A"));
        Post(row, historygrid::kAlarmColumn, QString::fromUtf8(c.alarm));
        Post(row, historygrid::kCodeColumn, QLatin1String(c.code));
        Post(row, 6, QStringLiteral("01"));
        // All columns of the row share the same colours, not only the code cell.
        for (int col = 0; col < historygrid::kColumns; ++col) {
            EXPECT_EQ(grid->item(row, col)->background().color(), Colour(c.back)) << c.code << col;
            EXPECT_EQ(grid->item(row, col)->foreground().color(), Colour(c.fore)) << c.code << col;
        }
        EXPECT_EQ(Text(row, historygrid::kEventColumn), QString::fromUtf8(c.event)) << c.code;
        ++row;
    }
    // Row 5 was never posted to, so it has no brush.
    EXPECT_EQ(grid->item(row, 0)->background().style(), Qt::NoBrush) << "untouched rows stay plain";
    const int widest = QFontMetrics(grid->font()).horizontalAdvance(Text(1, 8));
    // Column 8 is resized to its widest text plus 11 pixels.
    EXPECT_EQ(grid->columnWidth(8), widest + 11) << "columns fit their widest text";
}

TEST_F(HistoryPage, ClearAsksThreeTimesBeforeErasing) {
    using B = QMessageBox;
    const struct {
        QList<B::StandardButton> answers;
        bool erases;
    } cases[] = {{{B::Yes, B::Ok, B::Yes}, true}, {{B::Yes, B::No}, false},
                 {{B::Yes, B::Cancel}, false},    {{B::No}, false},
                 {{B::Yes, B::Ok, B::No}, false}, {{B::Yes, B::Ok, B::Cancel}, false}};
    // Each No or Cancel ends the chain, so the question count equals the answers given. Only Yes,
    // Ok, Yes makes request 18 and empties the grid.
    for (const auto& c : cases) {
        host.requests.clear();
        host.questions.clear();
        host.answers = c.answers;
        // The marker shows whether the grid was emptied.
        grid->item(3, 0)->setText(QStringLiteral("42"));
        // Clear starts disabled, so it is enabled by hand.
        Find<QPushButton>(&page, QStringLiteral("btnClear"))->setEnabled(true);
        Find<QPushButton>(&page, QStringLiteral("btnClear"))->click();
        EXPECT_EQ(host.questions.size(), c.answers.size());
        EXPECT_EQ(host.requests.empty(), !c.erases);
        EXPECT_EQ(Text(3, 0).isEmpty(), c.erases) << "the grid is kept unless erased";
        if (c.erases) {
            EXPECT_EQ(host.requests, (std::vector<RecordingHost::Call>{{18, 0}}));
        }
    }
    // One more full confirmation checks each question's icon, wording and buttons.
    host.answers = {B::Yes, B::Ok, B::Yes};
    host.questions.clear();
    Find<QPushButton>(&page, QStringLiteral("btnClear"))->click();
    ASSERT_EQ(host.questions.size(), 3u);
    EXPECT_EQ(host.questions[0].icon, B::Question);
    EXPECT_EQ(host.questions[0].text, QStringLiteral("Вы уверены, что хотите стереть историю?"));
    EXPECT_EQ(host.questions[0].buttons, B::Yes | B::No | B::Cancel);
    EXPECT_EQ(host.questions[1].icon, B::Warning);
    EXPECT_EQ(host.questions[1].text, QStringLiteral("Её невозможно будет восстановить!"));
    EXPECT_EQ(host.questions[1].buttons, B::Ok | B::Cancel);
    EXPECT_EQ(host.questions[2].text, QStringLiteral("Точно?"));
}

TEST_F(HistoryPage, BackwardResetsAndAsksForOlderEvents) {
    grid->item(5, 5)->setText(QStringLiteral("old"));
    auto* back = Find<QPushButton>(&page, QStringLiteral("btnBackward"));
    back->setEnabled(true);
    // Offline, Backward neither clears nor requests. Online, it empties the grid and makes request
    // 10.
    host.connected = false;
    back->click();
    EXPECT_TRUE(host.requests.empty());
    EXPECT_EQ(Text(5, 5), QStringLiteral("old"));
    host.connected = true;
    back->click();
    EXPECT_EQ(host.requests, (std::vector<RecordingHost::Call>{{10, 0}}));
    EXPECT_TRUE(Text(5, 5).isEmpty());
}

TEST_F(HistoryPage, ExportOfEmptyGridWritesEveryCell) {
    QTemporaryDir dir;
    host.saveName = dir.filePath(QStringLiteral("history.xls"));
    // Button1 asks for a name with the Excel filter and xls suffix, then exports to the name it
    // gets back.
    Find<QPushButton>(&page, QStringLiteral("Button1"))->click();
    EXPECT_EQ(host.filters, QStringList{QStringLiteral("Microsoft Excel(*.xls)|xls")});
    QFile f(host.saveName);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    // The file must parse as BIFF records, opened by type 0x0809 and closed by 0x000A.
    const std::optional<QList<BiffRecord>> records = WalkBiff(f.readAll());
    ASSERT_TRUE(records);
    ASSERT_GE(records->size(), 2);
    EXPECT_EQ(records->first().type, 0x0809);
    EXPECT_EQ(records->first().body.size(), 8) << "the 12-byte begin record";
    EXPECT_EQ(records->last().type, 0x000A);
    EXPECT_EQ(records->last().body.size(), 0) << "the 4-byte end record";
    QList<BiffLabel> labels;
    for (const BiffRecord& r : *records)
        if (r.type == 0x0204)
            labels << Label(r);
    ASSERT_EQ(labels.size(), historygrid::kColumns * historygrid::kRows);
    int i = 0;
    // Label records come column by column, so label i is row i mod kRows of column i / kRows.
    for (int col = 0; col < historygrid::kColumns; ++col)
        for (int row = 0; row < historygrid::kRows; ++row, ++i) {
            EXPECT_EQ(labels[i].col, col);
            EXPECT_EQ(labels[i].row, row);
            const QString text = cp1251::decode(labels[i].text);
            EXPECT_EQ(text, row == 0 ? historygrid::Titles()[col] : QString()) << row << col;
        }
}

TEST_F(HistoryPage, ExportKeepsCellTextsAsTheyStand) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("h.xls"));
    // Line breaks, a tab and a semicolon must come out unchanged in the cell's label.
    grid->item(2, 5)->setText(QStringLiteral("две\r\nстроки\t;"));
    ASSERT_TRUE(page.ExportTo(path));
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const auto records = WalkBiff(f.readAll());
    ASSERT_TRUE(records);
    bool found = false;
    for (const BiffRecord& r : *records)
        if (r.type == 0x0204 && Label(r).row == 2 && Label(r).col == 5)
            found = cp1251::decode(Label(r).text) == QStringLiteral("две\r\nстроки\t;");
    EXPECT_TRUE(found);
}

TEST_F(HistoryPage, UnwritableExportFolderReportsFileAndReason) {
    QTemporaryDir dir;
    // A plain file named notafolder makes the export path impossible to create.
    QFile blocker(dir.filePath(QStringLiteral("notafolder")));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    const QString path = dir.filePath(QStringLiteral("notafolder/h.xls"));
    EXPECT_FALSE(page.ExportTo(path));
    ASSERT_EQ(host.errors.size(), 1);
    EXPECT_TRUE(host.errors[0].contains(QDir::toNativeSeparators(path)));
    // The message must hold the native path plus a reason more than 30 characters long.
    EXPECT_GT(host.errors[0].size(), QDir::toNativeSeparators(path).size() + 30)
        << "the reason follows the file: " << host.errors[0].toStdString();

    host.saveName.clear(); // cancelled dialog: nothing written, nothing said
    Find<QPushButton>(&page, QStringLiteral("Button1"))->click();
    // The error count stays at 1.
    EXPECT_EQ(host.errors.size(), 1);
}

// ---- records and debug pages ----

TEST(RecordsPage, NextBlockAdvancesAddressAndReadsBlock) {
    RecordingHost host;
    TformRecords page(host);
    // The address starts at "0000" and the block size at 16.
    auto* addr = Find<QLineEdit>(&page, QStringLiteral("etAddr"));
    EXPECT_EQ(addr->text(), QStringLiteral("0000"));
    EXPECT_EQ(Find<QSpinBox>(&page, QStringLiteral("seNum"))->value(), 16);
    Find<QPlainTextEdit>(&page, QStringLiteral("Memo1"))->setPlainText(QStringLiteral("old"));
    // Next block adds 16 to the address, shows it as hex 0010, empties the memo and makes request
    // 9.
    Find<QPushButton>(&page, QStringLiteral("Button1"))->click();
    EXPECT_EQ(addr->text(), QStringLiteral("16"));
    EXPECT_EQ(Find<QLabel>(&page, QStringLiteral("Label3"))->text(), QStringLiteral("0010"));
    EXPECT_TRUE(Find<QPlainTextEdit>(&page, QStringLiteral("Memo1"))->toPlainText().isEmpty());
    EXPECT_EQ(host.requests, (std::vector<RecordingHost::Call>{{9, 0}}));

    // An address that is no number gives one error and no request.
    addr->setText(QStringLiteral("x"));
    Find<QPushButton>(&page, QStringLiteral("Button1"))->click();
    EXPECT_EQ(host.requests.size(), 1u) << "no request for an address that is no number";
    EXPECT_EQ(host.errors.size(), 1);

    // 99990 also gives an error and no request, and the text stays as typed.
    addr->setText(QStringLiteral("99990"));
    Find<QPushButton>(&page, QStringLiteral("Button1"))->click();
    EXPECT_EQ(addr->text(), QStringLiteral("99990")) << "not cut to five digits";
    EXPECT_EQ(host.requests.size(), 1u);
    EXPECT_EQ(host.errors.size(), 2);
}

TEST(RecordsPage, ButtonsRequestTheirOperation) {
    const struct {
        const char* button;
        quint8 request;
    } cases[] = {{"Button7", 8},  {"Button3", 11},  {"Button4", 9},
                 {"Button8", 21}, {"Button5", 12},  {"Button6", 14},
                 {"Button9", 13}, {"Button10", 15}, {"btnErase", 18}};
    // A fresh host and page for each case keeps requests apart. Online, each button makes its one
    // request without asking anything. Offline, none of them requests.
    for (const bool connected : {true, false}) {
        for (const auto& c : cases) {
            RecordingHost host;
            host.connected = connected;
            TformRecords page(host);
            Find<QPushButton>(&page, QLatin1String(c.button))->click();
            EXPECT_TRUE(host.questions.empty()) << c.button << " asks nothing";
            const std::vector<RecordingHost::Call> expected =
                connected ? std::vector<RecordingHost::Call>{{c.request, 0}}
                          : std::vector<RecordingHost::Call>{};
            EXPECT_EQ(host.requests, expected) << c.button;
        }
    }
}

TEST(RecordsPage, PointerLabelsShowHex) {
    RecordingHost host;
    TformRecords page(host);
    const struct {
        const char* edit;
        const char* label;
    } pairs[] = {{"etAddr", "Label3"}, {"etPointer", "Label5"}, {"etAddPointer", "Label6"}};
    // Each label shows its edit as four upper hex digits: 65535 gives FFFF and 255 gives 00FF.
    // Emptying the edit keeps the last label.
    for (const auto& p : pairs) {
        auto* label = Find<QLabel>(&page, QLatin1String(p.label));
        Find<QLineEdit>(&page, QLatin1String(p.edit))->setText(QStringLiteral("65535"));
        EXPECT_EQ(label->text(), QStringLiteral("FFFF"));
        Find<QLineEdit>(&page, QLatin1String(p.edit))->setText(QStringLiteral("255"));
        EXPECT_EQ(label->text(), QStringLiteral("00FF"));
        Find<QLineEdit>(&page, QLatin1String(p.edit))->clear();
        EXPECT_EQ(label->text(), QStringLiteral("00FF")) << "an empty edit leaves the label";
    }
    Find<QPlainTextEdit>(&page, QStringLiteral("Memo1"))->setPlainText(QStringLiteral("a"));
    // Button2 empties the memo.
    Find<QPushButton>(&page, QStringLiteral("Button2"))->click();
    EXPECT_TRUE(Find<QPlainTextEdit>(&page, QStringLiteral("Memo1"))->toPlainText().isEmpty());
}

TEST(DebugPage, RowButtonsRequestTheirRow) {
    RecordingHost host;
    Tform_Debug page(host);
    EXPECT_EQ(page.objectName(), QStringLiteral("form_Debug"));
    EXPECT_EQ(page.Caption(), QStringLiteral("Debug"));
    // Row i's Read is Button(2i-1) and its Write is Button(2i). Both pass 2i-1, with codes 19 and
    // 20, so row 2 gives {19, 3} and {20, 3}.
    for (int i = 1; i <= Tform_Debug::kRows; ++i) {
        host.requests.clear();
        auto* read = Find<QPushButton>(&page, QStringLiteral("Button%1").arg(2 * i - 1));
        auto* write = Find<QPushButton>(&page, QStringLiteral("Button%1").arg(2 * i));
        EXPECT_EQ(read->text(), QStringLiteral("Read"));
        EXPECT_EQ(write->text(), QStringLiteral("Write"));
        read->click();
        write->click();
        EXPECT_EQ(host.requests,
                  (std::vector<RecordingHost::Call>{{19, 2 * i - 1}, {20, 2 * i - 1}}))
            << "row " << i;
        // Called only for Find's check that the row's edit exists.
        Find<QLineEdit>(&page, QStringLiteral("Edit%1").arg(2 * i));
    }
    host.requests.clear();
    // Offline, a Read button requests nothing.
    host.connected = false;
    Find<QPushButton>(&page, QStringLiteral("Button1"))->click();
    EXPECT_TRUE(host.requests.empty());
}

} // namespace

namespace {

// ---- values round-trip: a typing limit never cuts a value set from outside ----

struct UncutCase {
    PageFactory make;
    const char* control;
    const char* value;
};

// Each value is wider or further out of range than typing allows. Applied from the device queue,
// it must show whole. Set as a file would set it and then published, it must come back whole.
TEST(PageValues, DeviceAndFileValuesBeyondTypingLimitsAreShownAndPublishedWhole) {
    const UncutCase cases[] = {
        {Make<TformCommon>(), "etObjNum", "00501"},        // 4 characters typed
        {Make<TformCommon>(), "etMKey", "123456"},         // 4
        {Make<TformCommon>(), "se1400", "2550"},           // 10 to 200, three digits
        {Make<TformCommon>(), "sePause", "0"},             // below 10
        {Make<TformCommon>(), "seGSM", "5"},               // 10 to 255
        {Make<TformGPRS>(), "etSIM1Phone", "*99#1234567"}, // 8
        {Make<TformGPRS>(), "etPswd", "password-longer-than-16"},
        {Make<TformGPRS>(), "etTryesGPRS", "1000"},          // 3
        {Make<TformPhones>(), "etPhone1", "12345678901234"}, // 10
        {Make<TformChannels>(), "se1", "15"},                // 1 to 8
        {Make<TformChannels>(), "se2", "0"},
        {Make<TformChannels>(), "b3", "20"}, // 16 connection types
    };
    for (const UncutCase& c : cases) {
        RecordingHost host;
        const std::unique_ptr<TGsmForm> page = c.make(host, QString());
        const QString control = QLatin1String(c.control);
        const QString value = QLatin1String(c.value);
        // Ignores the form part and looks up the control name in the page.
        TOutApplier applier([&](const QString& target) -> QObject* {
            return page->findChild<QWidget*>(target.section(QLatin1Char('/'), 1));
        });
        FakeClock clock;
        TOutArray queue(clock);
        queue.AddControlValue(page->objectName() + QLatin1Char('/') + control, value);
        applier.ApplyPending(queue);
        QWidget* w = Find<QWidget>(page.get(), control);
        ASSERT_TRUE(w);
        EXPECT_EQ(ValueText(w), value) << c.control << " shown from the device";
        // A different value first, so the next SetValueText really changes the text.
        SetValueText(w, QStringLiteral("1"));
        // Returns true when the control takes the value as given.
        ASSERT_TRUE(SetValueText(w, value));
        TPageValues published;
        PublishValues(page.get(), published);
        EXPECT_EQ(published.Get(page->objectName() + QLatin1Char('/') + control), value)
            << c.control << " loaded from a file";
    }
}

// Once the value is set from outside, typing the same text is cut again to etSIM1Phone's eight
// characters: "*99#1234567" becomes "*99#1234".
TEST(PageValues, TypingLimitHoldsAgainOnceTheTextFits) {
    RecordingHost host;
    TformGPRS page(host);
    auto* edit = Find<QLineEdit>(&page, QStringLiteral("etSIM1Phone"));
    ASSERT_TRUE(SetValueText(edit, QStringLiteral("*99#1234567")));
    Retype(edit, QStringLiteral("*99#1234567"));
    EXPECT_EQ(edit->text(), QStringLiteral("*99#1234"));
}

} // namespace
