/*
 * Tests the auto-test settings page TformATests against a simulated device through SimPageRig. The
 * firmware string picks which parameters the page reads and writes, and the rig records the frames
 * sent, the errors listed and the progress range. Each test sets device parameters or page
 * controls, runs Read or Write, then compares frames, control states and error texts. Checked
 * behaviour includes clamping of typed numbers, normalising of the auto-test times before a write,
 * battery controls tied to vosst, loading from a settings file and a write-then-read round trip.
 */
#include "q9/history/fATests.h"

#include "SimPageRig.h"
#include "common/IniFile.h"
#include "q9/forms/Controls.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QSpinBox>

namespace {

// kCurrent has all five parameters; kOld uses the older M and V parameters.
const char* kCurrent = "REV 11.004.335";
const char* kOld = "REV 11.002.041";

struct ATestsRig : SimPageRig<TformATests> {
    // SetDefaults runs first, so Write has a complete page even when a test sets only a few
    // controls.
    explicit ATestsRig(const char* firmware)
        : SimPageRig(firmware, RegisterATestsPage, &ShippedMessages()) {
        page.SetDefaults();
    }
    QString Frame(const char* word) const {
        for (const QString& f : Frames())
            if (f.startsWith(QString("+") + word))
                return f;
        return "<none>";
    }
};

// The combo index equals the hour or minute, as the frames below show: row 0 set to 8, 30 is
// written as 08 1E.
void SetTime(TformATests& p, int k, int hour, int minute) {
    p.Times()[k].first->setCurrentIndex(hour);
    p.Times()[k].second->setCurrentIndex(minute);
}

} // namespace

TEST(ATestsPage, StepsFollowTheBuild) {
    struct Case {
        const char* firmware;
        QStringList frames;
        int range;
    };
    // Newer builds add parameters one at a time; progressMax follows the sequence rather than the
    // frame count (4 for builds sending one to four frames), and it is -1 with no frames when no
    // sequence fits 11.002.035.
    const Case cases[] = {
        {kCurrent, {"+pwlog", "+AKBlog", "+AKBtresh", "+n04", "+addat"}, 5},
        {"REV 11.004.200", {"+pwlog", "+AKBlog", "+AKBtresh", "+n04"}, 4},
        {"REV 11.004.170", {"+pwlog", "+AKBlog", "+AKBtresh"}, 4},
        {"REV 11.004.150", {"+pwlog"}, 4},
        {kOld, {"+M", "+V"}, 2},
        {"REV 11.002.035", {}, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.firmware);
        ATestsRig r(c.firmware);
        r.Read();
        EXPECT_TRUE(r.Errors().isEmpty()) << r.ErrorText();
        EXPECT_EQ(r.Frames(), c.frames);
        EXPECT_EQ(r.progressMax, c.range);
        r.Write();
        EXPECT_TRUE(r.Errors().isEmpty()) << r.ErrorText();
        // Write sends as many frames as Read for each build.
        EXPECT_EQ(r.Frames().size(), c.frames.size());
    }
}

TEST(ATestsPage, MainsDelayIsKeptInQuarterMinutes) {
    ATestsRig r(kCurrent);
    // The fourth and fifth bytes hold the first time, 08 and 0x30 = 48, giving cbH1 8 and cbM1 48;
    // 0x3C = 60 shows as 15 in zadav.
    ASSERT_TRUE(r.sim.SetParameter("pwlog", "3C3C000830FFFFFFFF"));
    r.Read();
    EXPECT_TRUE(r.page.vosst->isChecked());
    EXPECT_TRUE(r.page.zadav->isEnabled());
    EXPECT_EQ(r.page.zadav->displayText(), "15");
    EXPECT_TRUE(r.page.reload->isChecked());
    EXPECT_EQ(r.page.ComboBox1->currentIndex(), 1);
    EXPECT_EQ(r.page.cbH1->currentIndex(), 8);
    EXPECT_EQ(r.page.cbM1->currentIndex(), 48);
    r.Write();
    // Writing back gives the same bytes, so 15 converts back to 3C.
    EXPECT_EQ(r.Frame("pwlog"), "+pwlog3C3C000830FFFFFFFF");

    // All FF turns vosst off, disables zadav and sets no auto-tests.
    ASSERT_TRUE(r.sim.SetParameter("pwlog", "FFFFFFFFFFFFFFFFFF"));
    r.Read();
    EXPECT_FALSE(r.page.vosst->isChecked());
    EXPECT_FALSE(r.page.zadav->isEnabled());
    EXPECT_EQ(r.page.ComboBox1->currentIndex(), 0);
}

TEST(ATestsPage, TimesAreNormalisedByTheCountBeforeWriting) {
    struct Case {
        int count;
        std::array<std::pair<int, int>, 3> times;
        const char* pwlog;
        int countAfter;
    };
    // Rows past the count are dropped, repeated times are removed keeping the first, and the count
    // shrinks to match: with count 2, {8:30, 8:30, 9:00} keeps only 08 1E and count 1; with count
    // 3 it keeps 8:30 and 9:00 with count 2; count 0 writes all FF.
    const Case cases[] = {
        {2, {{{8, 30}, {8, 30}, {9, 0}}}, "+pwlogFFFFFF081EFFFFFFFF", 1},
        {3, {{{8, 30}, {8, 30}, {9, 0}}}, "+pwlogFFFFFF081E0900FFFF", 2},
        {3, {{{8, 30}, {10, 0}, {8, 30}}}, "+pwlogFFFFFF081E0A00FFFF", 2},
        {3, {{{1, 0}, {2, 0}, {3, 0}}}, "+pwlogFFFFFF010002000300", 3},
        {0, {{{1, 0}, {2, 0}, {3, 0}}}, "+pwlogFFFFFFFFFFFFFFFFFF", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pwlog);
        ATestsRig r(kCurrent);
        r.page.ComboBox1->setCurrentIndex(c.count);
        for (int k = 0; k < 3; ++k)
            SetTime(r.page, k, c.times[k].first, c.times[k].second);
        r.Write();
        EXPECT_EQ(r.Frame("pwlog"), c.pwlog);
        EXPECT_EQ(r.page.ComboBox1->currentIndex(), c.countAfter);
        // Rows left unused after normalising are reset to hour index 0.
        for (int k = c.countAfter; k < 3; ++k)
            EXPECT_EQ(r.page.Times()[k].first->currentIndex(), 0);
    }
}

TEST(ATestsPage, AdditionalAutoTest) {
    ATestsRig r(kCurrent);
    // Hour index 24 forces the minute to 0 and holds it there, both for a minute set before and
    // one set after.
    r.page.ExATestM->setCurrentIndex(6);
    r.page.ExATestH->setCurrentIndex(24);
    EXPECT_EQ(r.page.ExATestM->currentIndex(), 0);
    r.page.ExATestM->setCurrentIndex(3);
    EXPECT_EQ(r.page.ExATestM->currentIndex(), 0);
    r.Write();
    EXPECT_EQ(r.Frame("addat"), "+addat0120");

    r.page.ExATestH->setCurrentIndex(0);
    r.Write();
    // Hour 0 turns the extra auto-test off and is written as FFFF; reading FFFF back resets both
    // combos to 0.
    EXPECT_EQ(r.Frame("addat"), "+addatFFFF");
    r.page.ExATestH->setCurrentIndex(5);
    r.Read();
    EXPECT_EQ(r.page.ExATestH->currentIndex(), 0);
    EXPECT_EQ(r.page.ExATestM->currentIndex(), 0);

    // An ERROR answer also clears the hour and lists one read error for this parameter.
    r.sim.AnswerWith("addat", "ERROR");
    r.page.ExATestH->setCurrentIndex(5);
    r.Read();
    EXPECT_EQ(r.page.ExATestH->currentIndex(), 0);
    EXPECT_EQ(r.Errors(), QStringList{"Ошибка при чтении параметра \"Дополнительный автотест\""});
}

TEST(ATestsPage, ValuesAreClampedAsTheTextChanges) {
    struct Case {
        TMaskEdit* TformATests::*edit;
        const char* typed;
        const char* shown;
    };
    // Each text is clamped as it changes: thresholds stay within 09,50 and 12,00, zadav within 01
    // and 63, and for the log time 300 becomes 254 and 000 becomes 001; an empty threshold shows
    // the lower bound.
    const Case cases[] = {
        {&TformATests::meAKBtreshN, "08,00", "09,50"},
        {&TformATests::meAKBTreshR, "13,00", "12,00"},
        {&TformATests::meAKBtreshN, "11,37", "11,37"},
        {&TformATests::zadav, "99", "63"},
        {&TformATests::zadav, "00", "01"},
        {&TformATests::etAKBlogTime, "300", "254"},
        {&TformATests::etAKBlogTime, "000", "001"},
        {&TformATests::etAKBlogTime, "5", "254"},
        {&TformATests::meAKBTreshR, "", "09,50"},
    };
    // One page serves all cases, and each case edits one field through a member pointer, so
    // earlier cases leave their values in place.
    TformATests page(&ShippedMessages());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        (page.*c.edit)->setText(c.typed);
        EXPECT_EQ((page.*c.edit)->displayText(), c.shown);
    }
}

TEST(ATestsPage, BatteryLogicAndThresholds) {
    struct Case {
        int batteryMode;
        const char* akblog;
    };
    // Battery mode 1 writes 00 then 1E, the log time 030; mode 0 writes FF 00 whatever the time
    // and hides GroupBox2. Thresholds are written in hundredths, R first: 09,75 becomes 0x03CF =
    // 975 and 11,50 becomes 0x047E = 1150.
    for (const Case& c : {Case{1, "+AKBlog001EFFFF"}, Case{0, "+AKBlogFF00FFFF"}}) {
        SCOPED_TRACE(c.akblog);
        ATestsRig r(kCurrent);
        r.page.SetExtendedFlag(true);
        r.page.SetBatteryMode(c.batteryMode);
        EXPECT_EQ(r.page.GroupBox2->isHidden(), c.batteryMode == 0);
        r.page.vosst->setChecked(true);
        r.page.cbAKBlogN->setChecked(true);
        r.page.cbAKBlogR->setChecked(true);
        EXPECT_TRUE(r.page.meAKBtreshN->isEnabled());
        r.page.etAKBlogTime->setText("030");
        r.page.meAKBTreshR->setText("09,75");
        r.page.meAKBtreshN->setText("11,50");
        r.Write();
        EXPECT_TRUE(r.Errors().isEmpty()) << r.ErrorText();
        EXPECT_EQ(r.Frame("AKBlog"), c.akblog);
        EXPECT_EQ(r.Frame("AKBtresh"), "+AKBtresh03CF047E");
    }

    ATestsRig r(kCurrent);
    // 3C3C turns vosst on, which the battery controls need to be enabled; AKBlog 0014 reads as
    // both checkboxes on with time 020 (0x14 = 20), and 03B6 04B0 reads as 09,50 and 12,00.
    ASSERT_TRUE(r.sim.SetParameter("pwlog", "3C3CFFFFFFFFFFFFFF"));
    ASSERT_TRUE(r.sim.SetParameter("AKBlog", "0014FFFF"));
    ASSERT_TRUE(r.sim.SetParameter("AKBtresh", "03B604B0"));
    r.Read();
    EXPECT_TRUE(r.page.cbAKBlogR->isChecked());
    EXPECT_TRUE(r.page.cbAKBlogN->isChecked());
    EXPECT_EQ(r.page.etAKBlogTime->displayText(), "020");
    EXPECT_EQ(r.page.meAKBTreshR->displayText(), "09,50");
    EXPECT_EQ(r.page.meAKBtreshN->displayText(), "12,00");
    EXPECT_TRUE(r.page.etAKBlogTime->isEnabled());
}

TEST(ATestsPage, MainsSwitchRulesTheBatteryControls) {
    TformATests page(&ShippedMessages());
    // Checking vosst and cbAKBlogN enables zadav and the log time but not the R threshold;
    // unchecking vosst then unchecks cbAKBlogN and disables the rest.
    page.vosst->setChecked(true);
    page.cbAKBlogN->setChecked(true);
    EXPECT_TRUE(page.zadav->isEnabled());
    EXPECT_TRUE(page.etAKBlogTime->isEnabled());
    EXPECT_FALSE(page.meAKBTreshR->isEnabled());
    page.vosst->setChecked(false);
    EXPECT_FALSE(page.cbAKBlogN->isChecked());
    EXPECT_FALSE(page.zadav->isEnabled());
    EXPECT_FALSE(page.cbAKBlogR->isEnabled());
    EXPECT_FALSE(page.etAKBlogTime->isEnabled());

    // Count 0 disables the event-type combo; count 2 enables the loop field.
    page.ComboBox1->setCurrentIndex(0);
    EXPECT_FALSE(page.cbASt->isEnabled());
    page.ComboBox1->setCurrentIndex(2);
    EXPECT_TRUE(page.etLoopAS->isEnabled());
}

TEST(ATestsPage, AutoTestEventType) {
    ATestsRig r(kCurrent);
    EXPECT_EQ(r.page.cbASt->currentText(), TformATests::kDefaultEvent);
    r.page.cbASt->setCurrentIndex(0);
    // Even after the combo was moved to index 0, reading the device's untouched value shows
    // kDefaultEvent again.
    r.Read(); // the device's factory value starts 1602
    EXPECT_EQ(r.page.cbASt->currentText(), TformATests::kDefaultEvent);

    // Event 1301 is picked by its list text, the code plus the shipped message text, then written
    // with part 5 and loop 12.
    r.page.cbASt->setCurrentIndex(
        r.page.cbASt->findText("1301: " + ShippedMessages().MessageTextOf("1301")));
    r.page.etPartAS->setValue(5);
    r.page.etLoopAS->setValue(12);
    r.Write();
    EXPECT_EQ(r.Frame("n04"), "+n041130050120");
    r.page.SetDefaults();
    r.Read();
    EXPECT_EQ(r.page.cbASt->currentText().left(4), "1301");
    EXPECT_EQ(r.page.etPartAS->value(), 5);
    EXPECT_EQ(r.page.etLoopAS->value(), 12);

    // With no event chosen, Write skips n04 and lists the reason.
    r.page.cbASt->setCurrentIndex(-1);
    r.Write();
    EXPECT_EQ(r.Frame("n04"), "<none>");
    EXPECT_EQ(r.Errors(), QStringList{"Ошибка при записи параметра \"Тип событий автотестов\": "
                                      "не выбран код события"});
}

TEST(ATestsPage, OldSetOfBuild41) {
    ATestsRig r(kOld);
    // Each time is four hex digits of minutes since midnight: 0x01E0 = 480 and 0x04CE = 1230.
    ASSERT_TRUE(r.sim.SetParameter("M", "01E0FFFF04CE")); // 8:00, none, 20:30
    ASSERT_TRUE(r.sim.SetParameter("V", "03"));
    // Row 1 is set before the read to show that the read clears it.
    SetTime(r.page, 1, 5, 5);
    r.Read();
    EXPECT_TRUE(r.Errors().isEmpty()) << r.ErrorText();
    // Auto-test 3 is not shown after a lone auto-test 1.
    EXPECT_EQ(r.page.ComboBox1->currentIndex(), 1);
    EXPECT_EQ(r.page.cbH1->currentIndex(), 8);
    EXPECT_EQ(r.page.cbH2->currentIndex(), 0);
    EXPECT_EQ(r.page.cbH3->currentIndex(), 0);
    EXPECT_TRUE(r.page.reload->isChecked());
    EXPECT_TRUE(r.page.vosst->isChecked());

    // Count 2 with rows 8:00 and 20:30 writes M as 01E0 04CE with FFFF in the third slot; after
    // SetDefaults, Read shows the device kept both times and reload off.
    r.page.ComboBox1->setCurrentIndex(2);
    SetTime(r.page, 1, 20, 30);
    r.page.reload->setChecked(false);
    r.Write();
    EXPECT_TRUE(r.Errors().isEmpty()) << r.ErrorText();
    EXPECT_EQ(r.Frames(), (QStringList{"+M01E004CEFFFF", "+V06"}));
    r.page.SetDefaults();
    r.Read();
    EXPECT_EQ(r.page.ComboBox1->currentIndex(), 2);
    EXPECT_EQ(r.page.cbH2->currentIndex(), 20);
    EXPECT_EQ(r.page.cbM2->currentIndex(), 30);
    EXPECT_FALSE(r.page.reload->isChecked());
    EXPECT_TRUE(r.page.vosst->isChecked());
}

TEST(ATestsPage, WriteThenReadGivesBackThePage) {
    ATestsRig r(kCurrent);
    TformATests& p = r.page;
    p.SetExtendedFlag(true);
    p.SetBatteryMode(1);
    p.ComboBox1->setCurrentIndex(3);
    SetTime(p, 0, 1, 2);
    SetTime(p, 1, 13, 45);
    SetTime(p, 2, 23, 59);
    p.reload->setChecked(true);
    p.vosst->setChecked(true);
    p.zadav->setText("42");
    p.cbAKBlogR->setChecked(true);
    p.meAKBTreshR->setText("10,25");
    p.meAKBtreshN->setText("11,75");
    p.etPartAS->setValue(99);
    p.etLoopAS->setValue(999);
    p.ExATestH->setCurrentIndex(17);
    p.ExATestM->setCurrentIndex(11);
    r.Write();
    ASSERT_TRUE(r.Errors().isEmpty()) << r.ErrorText();

    // ClearPage and SetDefaults wipe the page between the two snapshots, so equal INI bytes mean
    // Read restored every value Write sent.
    IniFile before;
    p.SaveToIni(before);
    p.ClearPage();
    p.SetDefaults();
    r.Read();
    ASSERT_TRUE(r.Errors().isEmpty()) << r.ErrorText();
    IniFile after;
    p.SaveToIni(after);
    EXPECT_EQ(after.ToBytes(), before.ToBytes());
}

TEST(ATestsPage, RepliesThatDoNotParseAreReportedAndTheRestGoesOn) {
    ATestsRig r(kCurrent);
    // Each broken reply is listed in sequence order: a non-hex pwlog, an AKBtresh with only four
    // digits and an n04 that does not parse; zadav keeps its typed 20, and the last step, addat,
    // still runs.
    r.sim.AnswerWith("pwlog", ">3C3CZZ\r\nOK");
    r.sim.AnswerWith("AKBtresh", ">03E8\r\nOK");
    r.sim.AnswerWith("n04", ">16A2000000\r\nOK");
    r.page.zadav->setText("20");
    r.Read();
    EXPECT_EQ(r.Errors(),
              (QStringList{"Ошибка при чтении параметра \"Системные события\"",
                           "Ошибка при чтении параметра \"Пороги генерирования событий по АКБ\"",
                           "Ошибка при чтении параметра \"Тип событий автотестов\""}));
    EXPECT_EQ(r.page.zadav->displayText(), "20");
    EXPECT_EQ(r.Frames().last(), "+addat");
}

TEST(ATestsPage, SettingsFileLoadsWhatItCan) {
    TformATests page(&ShippedMessages());
    page.SetDefaults();
    IniFile ini;
    // An index outside the list (cbH1 77) leaves the control unchanged, a non-numeric event falls
    // back to kDefaultEvent and a threshold above range is clamped to 12,00; enabled states follow
    // the loaded count and switches.
    ini.WriteInteger("formATests", "ComboBox1", 2);
    ini.WriteInteger("formATests", "cbH1", 77);  // beyond the list
    ini.WriteString("formATests", "cbASt", "x"); // not a number
    ini.WriteBool("formATests", "vosst", true);
    ini.WriteBool("formATests", "cbAKBlogN", true);
    ini.WriteString("formATests", "meAKBtreshN", "14,00");
    page.cbH1->setCurrentIndex(6);
    page.LoadFromIni(ini);
    EXPECT_EQ(page.ComboBox1->currentIndex(), 2);
    EXPECT_EQ(page.cbH1->currentIndex(), 6);
    EXPECT_EQ(page.cbASt->currentText(), TformATests::kDefaultEvent);
    EXPECT_EQ(page.meAKBtreshN->displayText(), "12,00");
    EXPECT_TRUE(page.cbASt->isEnabled());
    EXPECT_TRUE(page.meAKBtreshN->isEnabled());
}

TEST(ATestsPage, SettingsFileWithoutTheEventKeepsTheEventChosen) {
    TformATests page(&ShippedMessages());
    page.SetDefaults();
    // A file without cbASt leaves the chosen event alone while ComboBox1 still loads.
    const int chosen = page.cbASt->findText("1301: " + ShippedMessages().MessageTextOf("1301"));
    ASSERT_GT(chosen, 0);
    page.cbASt->setCurrentIndex(chosen);
    IniFile ini;
    ini.WriteInteger("formATests", "ComboBox1", 1);
    page.LoadFromIni(ini);
    EXPECT_EQ(page.cbASt->currentIndex(), chosen);
    EXPECT_EQ(page.ComboBox1->currentIndex(), 1);
}
