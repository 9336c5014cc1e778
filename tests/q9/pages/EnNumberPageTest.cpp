/*
 * Checks TFormEnNumber through SimPageRig, which pairs the page with a simulated device named by a
 * firmware string. Each test fills the page, calls Write or Read, then checks the frames the
 * device received, the reported errors and the progress range. The extended layout exchanges a
 * flag word "enaing" followed by five words "phing0" to "phing4". The compact layout has no flag
 * and uses five words "z01" to "z05".
 */
#include "q9/pages/fEnNumber.h"

#include "SimPageRig.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QLineEdit>
#include <QTest>

namespace {

const char* kExtended = "REV 11.004.335";
const char* kCompact = "REV 11.002.035";

// The layout is chosen by comparing the firmware text with kCompact. Only that exact string gets
// the compact layout; any other string, including a new one added to a test, gets the extended
// layout.
struct NumbersRig : SimPageRig<TFormEnNumber> {
    explicit NumbersRig(const char* firmware) : SimPageRig(firmware, RegisterEnNumberPage) {
        if (QString(firmware) == kCompact)
            page.SetCompactLayout();
        else
            page.SetExtendedLayout();
    }
};

// A field counts as greyed when its base colour equals the default palette's button colour. This
// means the page repaints a disabled number field as well as disabling it.
bool Greyed(const QLineEdit* e) {
    return e->palette().color(QPalette::Base) == QPalette().color(QPalette::Button);
}

} // namespace

// When every number is empty, the checked flag is cleared during the write and goes out as "FF".
// Each number word still goes out, carrying a single blank. That makes six frames against a
// progress range of six.
TEST(EnNumberPage, AllEmptyOnExtendedClearsTheFlagAndWritesBlanks) {
    NumbersRig r(kExtended);
    r.page.CheckBox1->setChecked(true);
    r.Write();
    EXPECT_TRUE(r.Errors().isEmpty()) << r.ErrorText();
    EXPECT_FALSE(r.page.CheckBox1->isChecked());
    EXPECT_EQ(r.Frames(), (QStringList{"+enaingFF", "+phing0 ", "+phing1 ", "+phing2 ", "+phing3 ",
                                       "+phing4 "}));
    EXPECT_EQ(r.progressMax, 6);
}

// Numbers 1 and 5 are filled and 2 to 4 are left empty. On the extended layout the flag goes out
// as "00" and each blank is a single space. On the compact layout each blank is padded to three
// spaces. In both layouts the progress range equals the number of frames.
TEST(EnNumberPage, WriteSendsEachNumberOrItsBlanks) {
    struct Case {
        const char* firmware;
        QStringList frames;
    };
    const Case cases[] = {
        {kExtended,
         {"+enaing00", "+phing0+79161234567", "+phing1 ", "+phing2 ", "+phing3 ", "+phing48123"}},
        {kCompact, {"+z019161234567", "+z02   ", "+z03   ", "+z04   ", "+z058123"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.firmware);
        NumbersRig r(c.firmware);
        r.page.CheckBox1->setChecked(true);
        // The compact number has no "+7", because compact fields take only ten characters and
        // their key filter drops '+'.
        r.page.etN1->setText(QString(c.firmware) == kCompact ? "9161234567" : "+79161234567");
        r.page.etN5->setText("8123");
        r.Write();
        EXPECT_TRUE(r.Errors().isEmpty()) << r.ErrorText();
        EXPECT_EQ(r.Frames(), c.frames);
        EXPECT_EQ(r.progressMax, QString(c.firmware) == kCompact ? 5 : 6);
    }
}

// The extended device refuses a dash, and the compact device refuses '+' and eleven digits. Only
// the bad word is left out, with an error that names the field, so one frame fewer than a full
// write reaches the device.
TEST(EnNumberPage, NumberTheDeviceCannotTakeIsReportedAndNotSent) {
    struct Case {
        const char* firmware;
        const char* number;
    };
    const Case cases[] = {{kExtended, "8-916"}, {kCompact, "+7916"}, {kCompact, "12345678901"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.number);
        NumbersRig r(c.firmware);
        // Raising the limit lets the test put in text the key filter and length would refuse.
        r.page.etN2->setMaxLength(40); // a settings file is not held to the limit
        r.page.etN2->setText(c.number);
        r.Write();
        ASSERT_EQ(r.Errors().size(), 1) << r.ErrorText();
        EXPECT_TRUE(
            r.Errors()[0].startsWith("Ошибка при записи параметра \"Инженерный номер 2\": "));
        // Number 2 is "phing1" on the extended layout, which counts from zero, and "z02" on the
        // compact layout, which counts from one.
        for (const QString& f : r.Frames())
            EXPECT_FALSE(f.startsWith("+phing1") || f.startsWith("+z02")) << f.toStdString();
        EXPECT_EQ(r.Frames().size(), QString(c.firmware) == kCompact ? 4 : 5);
    }
}

// Only "00" turns the flag on; "FF" and "0F" both turn it off. The box starts opposite to the
// expected state so the read has to change it. Enabled state and greying of every number field
// follow the box.
TEST(EnNumberPage, FlagReplyEnablesOrGreysTheNumbers) {
    struct Case {
        const char* reply;
        bool on;
    };
    for (const Case& c : {Case{"00", true}, Case{"FF", false}, Case{"0F", false}}) {
        SCOPED_TRACE(c.reply);
        NumbersRig r(kExtended);
        r.page.CheckBox1->setChecked(!c.on);
        r.sim.AnswerWith("enaing", QString(">%1\r\nOK").arg(c.reply));
        r.Read();
        EXPECT_TRUE(r.Errors().isEmpty()) << r.ErrorText();
        EXPECT_EQ(r.page.CheckBox1->isChecked(), c.on);
        for (const QLineEdit* e : r.page.Numbers()) {
            EXPECT_EQ(e->isEnabled(), c.on);
            EXPECT_EQ(Greyed(e), !c.on);
        }
    }
}

// A compact read sends each word with a trailing blank, while an extended read sends the bare
// word. A failed "phing2" (number 3) gives one error but does not stop the sequence.
TEST(EnNumberPage, ReadWordsOfBothGenerations) {
    NumbersRig r(kCompact);
    ASSERT_TRUE(r.sim.SetParameter("z02", "8123"));
    r.Read();
    EXPECT_EQ(r.Frames(), (QStringList{"+z01 ", "+z02 ", "+z03 ", "+z04 ", "+z05 "}));
    EXPECT_EQ(r.page.etN2->text(), "8123");

    NumbersRig x(kExtended);
    x.sim.AnswerWith("phing2", "ERROR");
    x.Read();
    EXPECT_EQ(x.Frames().first(), "+enaing");
    EXPECT_EQ(x.Frames().last(), "+phing4"); // the sequence went on after the failure
    EXPECT_EQ(x.Errors(), QStringList{"Ошибка при чтении параметра \"Инженерный номер 3\""});
}

// Empty numbers and a one-digit "1" survive the round trip as well. Only the extended layout has a
// flag word to bring the box back.
TEST(EnNumberPage, WriteThenReadGivesBackThePage) {
    for (const char* firmware : {kExtended, kCompact}) {
        SCOPED_TRACE(firmware);
        NumbersRig r(firmware);
        const bool compact = QString(firmware) == kCompact;
        const QStringList numbers = {compact ? "9161234567" : "+79161234567", "", "8123", "", "1"};
        r.page.CheckBox1->setChecked(true);
        for (int i = 0; i < TFormEnNumber::kNumbers; ++i)
            r.page.Numbers()[i]->setText(numbers[i]);
        r.Write();
        ASSERT_TRUE(r.Errors().isEmpty()) << r.ErrorText();
        r.page.ClearPage();
        r.Read();
        EXPECT_TRUE(r.Errors().isEmpty()) << r.ErrorText();
        for (int i = 0; i < TFormEnNumber::kNumbers; ++i)
            EXPECT_EQ(r.page.Numbers()[i]->text(), numbers[i]);
        if (!compact) {
            EXPECT_TRUE(r.page.CheckBox1->isChecked());
        }
    }
}

// The compact layout hides the flag, shows the rules group, keeps every field enabled at ten
// characters and filters out '+', '(' and ')'. Switching to extended undoes the compact example
// text and tooltip, allows thirty characters and keeps '+'. Its numbers stay disabled until the
// flag is checked.
TEST(EnNumberPage, LayoutsAndKeyFilters) {
    TFormEnNumber page;
    page.SetCompactLayout();
    EXPECT_TRUE(page.CheckBox1->isHidden());
    EXPECT_FALSE(page.gbRules->isHidden());
    for (const QLineEdit* e : page.Numbers()) {
        EXPECT_TRUE(e->isEnabled());
        EXPECT_EQ(e->maxLength(), 10);
    }
    EXPECT_EQ(page.etN1->toolTip(), TFormEnNumber::kExampleNumber);
    page.SetDefaults();
    EXPECT_EQ(page.etN1->text(), TFormEnNumber::kExampleNumber);
    page.etN2->clear();
    QTest::keyClicks(page.etN2, "+7(916)12");
    EXPECT_EQ(page.etN2->text(), "791612");

    page.SetExtendedLayout();
    EXPECT_FALSE(page.CheckBox1->isHidden());
    EXPECT_TRUE(page.gbRules->isHidden());
    EXPECT_EQ(page.etN1->text(), "");
    EXPECT_EQ(page.etN1->toolTip(), "");
    EXPECT_EQ(page.etN1->maxLength(), 30);
    page.SetDefaults();
    EXPECT_EQ(page.etN1->text(), "");
    EXPECT_FALSE(page.etN2->isEnabled());
    page.CheckBox1->setChecked(true);
    EXPECT_TRUE(page.etN2->isEnabled());
    QTest::keyClicks(page.etN2, "+7(916)12");
    EXPECT_EQ(page.etN2->text(), "+791612");
}
