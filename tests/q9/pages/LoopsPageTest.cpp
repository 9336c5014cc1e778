/*
 * Checks TFormLoops, whose four rows each hold an enable box, an event code list filled from
 * ShippedMessages, a partition and a zone. Reads and writes go through the reaction byte "X", one
 * word per row from "n00" to "n03", and on compact firmware an SMS number word "l". Row order
 * across the words is first response, first recovery, second response, second recovery.
 */
#include "q9/pages/fLoops.h"

#include "SimPageRig.h"
#include "common/IniFile.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLineEdit>
#include <QSpinBox>
#include <QTest>

namespace {

const char* kExtended = "REV 11.004.335";
const char* kCompact = "REV 11.002.041";

// Every rig starts from SetDefaults. Item builds a list entry's text in the same "key: message
// text" form the page uses.
struct LoopsRig : SimPageRig<TFormLoops> {
    explicit LoopsRig(const char* firmware)
        : SimPageRig(firmware, RegisterLoopsPage, &ShippedMessages()) {
        page.SetDefaults();
    }
    QString Item(const char* key) const {
        return QString(key) + ": " + ShippedMessages().MessageTextOf(key);
    }
    std::vector<bool> Enabled() const {
        std::vector<bool> out;
        for (const auto& row : page.Rows())
            out.push_back(row.enable->isChecked());
        return out;
    }
};

} // namespace

// On extended firmware bit k of the low hex digit enables row k, so "0E" leaves only row 0 off,
// and lower case is accepted. On compact firmware the top bit carries SMS: "F9" and "79" differ
// only there.
TEST(LoopsPage, ReactionByteSetsTheEnableBoxes) {
    struct Case {
        const char* firmware;
        const char* reply;
        std::vector<bool> enabled;
        bool sms;
    };
    const Case cases[] = {
        {kExtended, "EF", {true, true, true, true}, false},
        {kExtended, "0E", {false, true, true, true}, false},
        {kExtended, "ef", {true, true, true, true}, false},
        {kCompact, "F9", {true, false, false, true}, true},
        {kCompact, "79", {true, false, false, true}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.firmware) + " " + c.reply);
        LoopsRig r(c.firmware);
        r.sim.AnswerWith("X", QString(">%1\r\nOK").arg(c.reply));
        r.Read();
        EXPECT_TRUE(r.Errors().isEmpty()) << r.ErrorText();
        EXPECT_EQ(r.Enabled(), c.enabled);
        EXPECT_EQ(r.page.cbSMS->isChecked(), c.sms);
        // A row's list and numbers follow its box.
        for (const auto& row : r.page.Rows()) {
            EXPECT_EQ(row.code->isEnabled(), row.enable->isChecked());
            EXPECT_EQ(row.zone->isEnabled(), row.enable->isChecked());
        }
    }
}

// On extended writes the upper digit is always "E" and SMS is ignored, so only row 1 enabled gives
// "E2". Only the first frame is checked here.
TEST(LoopsPage, ReactionByteWritten) {
    struct Case {
        const char* firmware;
        std::vector<bool> enabled;
        bool sms;
        const char* frame;
    };
    const Case cases[] = {
        {kExtended, {false, false, false, false}, true, "+XE0"},
        {kExtended, {true, true, true, true}, false, "+XEF"},
        {kExtended, {false, true, false, false}, false, "+XE2"},
        {kCompact, {true, false, false, true}, true, "+XF9"},
        {kCompact, {false, false, false, false}, false, "+X40"},
        {kCompact, {false, false, true, false}, false, "+X64"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.frame);
        LoopsRig r(c.firmware);
        for (int k = 0; k < TFormLoops::kRows; ++k)
            r.page.Rows()[k].enable->setChecked(c.enabled[k]);
        r.page.cbSMS->setChecked(c.sms);
        r.Write();
        EXPECT_TRUE(r.Errors().isEmpty()) << r.ErrorText();
        ASSERT_FALSE(r.Frames().isEmpty());
        EXPECT_EQ(r.Frames()[0], c.frame);
    }
}

// In a row reply the event key comes first with each digit pair swapped ("3130" for 1303),
// followed by two partition digits and three zone digits. A key missing from the message file
// leaves the list at -1 but still sets the numbers. The read sends bare words, and it takes five
// steps against a range of six.
TEST(LoopsPage, EventRowsAreReadIntoListAndNumbers) {
    LoopsRig r(kExtended);
    ASSERT_TRUE(r.sim.SetParameter("n01", "3130010070"));
    ASSERT_TRUE(r.sim.SetParameter("n02", "1999420700")); // 9991 is not in the message file
    r.sim.AnswerWith("n03", ">31X001007\r\nOK");
    r.page.etPartRec2->setValue(33);
    r.Read();
    EXPECT_EQ(r.page.cbRec1->currentText(), r.Item("1303"));
    EXPECT_EQ(r.page.etPartRec1->value(), 1);
    EXPECT_EQ(r.page.etLoopRec1->value(), 7);
    EXPECT_EQ(r.page.cbRes2->currentIndex(), -1);
    EXPECT_EQ(r.page.etPartRes2->value(), 42);
    EXPECT_EQ(r.page.etLoopRes2->value(), 70);
    // The row that does not parse keeps its values; its read name keeps the device's spelling.
    EXPECT_EQ(r.page.etPartRec2->value(), 33);
    EXPECT_EQ(r.Errors(),
              QStringList{"Ошибка при чтении параметра \"Параметры при восстановлении входа 2\""});
    EXPECT_TRUE(r.log.Captions().contains("Читаю \"Параметры при срабытывании входа 1\""));
    EXPECT_EQ(r.Frames(), (QStringList{"+X", "+n00", "+n01", "+n02", "+n03"}));
    EXPECT_EQ(r.progressMax, 6);
    EXPECT_EQ(r.progressSteps, 5);
}

// With default rows and row 0 enabled, the reaction byte is "E1" on extended and "51" on compact.
// Compact adds the "l" word, whose empty number goes out as two blanks, which raises both the
// frame count and the range to six. Write captions use a different spelling from read captions.
TEST(LoopsPage, WriteSendsTheSequencesFrames) {
    struct Case {
        const char* firmware;
        QStringList frames;
        int range;
    };
    const Case cases[] = {
        {kExtended,
         {"+XE1", "+n001130050120", "+n013130000000", "+n021130000000", "+n033130000000"},
         5},
        {kCompact,
         {"+X51", "+l  ", "+n001130050120", "+n013130000000", "+n021130000000", "+n033130000000"},
         6},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.firmware);
        LoopsRig r(c.firmware);
        r.page.cbResponce1->setChecked(true);
        ASSERT_EQ(r.page.cbRes1->currentText(), r.Item("1301"));
        r.page.etPartRes1->setValue(5);
        r.page.etLoopRes1->setValue(12);
        r.Write();
        EXPECT_TRUE(r.Errors().isEmpty()) << r.ErrorText();
        EXPECT_EQ(r.Frames(), c.frames);
        EXPECT_EQ(r.progressMax, c.range);
        EXPECT_TRUE(r.log.Captions().contains("Пишу \"Параметры при срабатывании входа 2\""));
    }
}

// Each value that cannot be encoded gives an error carrying its reason, and only its own frame is
// dropped. Here that is "l" and "n03" for the second recovery row.
TEST(LoopsPage, WhatCannotBeEncodedIsReportedAndNotSent) {
    LoopsRig r(kCompact);
    r.page.cbRec2->setCurrentIndex(-1);
    r.page.etSMS->setText("8916abc"); // as a settings file may hold it
    r.Write();
    EXPECT_EQ(r.Errors(),
              (QStringList{"Ошибка при записи параметра \"Параметры SMS\": номер может содержать "
                           "только цифры и \"+\"",
                           "Ошибка при записи параметра \"Параметры при восстановлении входа 2\": "
                           "не выбран код события"}));
    EXPECT_EQ(r.Frames(),
              (QStringList{"+X40", "+n001130000000", "+n013130000000", "+n021130000000"}));
}

// Row 1 is disabled yet keeps its code and numbers through the round trip. Extended firmware has
// no SMS word, so the number comes back empty there.
TEST(LoopsPage, WriteThenReadGivesBackThePage) {
    for (const char* firmware : {kExtended, kCompact}) {
        SCOPED_TRACE(firmware);
        LoopsRig r(firmware);
        const bool compact = QString(firmware) == kCompact;
        const char* keys[] = {"1301", "1303", "1311", "1313"};
        for (int k = 0; k < TFormLoops::kRows; ++k) {
            const auto& row = r.page.Rows()[k];
            row.enable->setChecked(k != 1);
            row.code->setCurrentIndex(row.code->findText(r.Item(keys[k])));
            row.partition->setValue(k * 10 + 9);
            row.zone->setValue(k * 100 + 99);
        }
        r.page.cbSMS->setChecked(compact);
        r.page.etSMS->setText("+79161234567");
        r.Write();
        ASSERT_TRUE(r.Errors().isEmpty()) << r.ErrorText();

        r.page.ClearPage();
        r.page.SetDefaults();
        r.Read();
        ASSERT_TRUE(r.Errors().isEmpty()) << r.ErrorText();
        for (int k = 0; k < TFormLoops::kRows; ++k) {
            const auto& row = r.page.Rows()[k];
            EXPECT_EQ(row.enable->isChecked(), k != 1);
            EXPECT_EQ(row.code->currentText(), r.Item(keys[k]));
            EXPECT_EQ(row.partition->value(), k * 10 + 9);
            EXPECT_EQ(row.zone->value(), k * 100 + 99);
        }
        EXPECT_EQ(r.page.cbSMS->isChecked(), compact);
        EXPECT_EQ(r.page.etSMS->text(), compact ? "+79161234567" : "");
    }
}

// Two blanks on the device read back as an empty number, replacing whatever the field held.
TEST(LoopsPage, EmptySmsNumberComesBackEmpty) {
    LoopsRig r(kCompact);
    r.Write();
    EXPECT_EQ(r.Param("l"), "  ");
    r.page.etSMS->setText("123");
    r.Read();
    EXPECT_EQ(r.page.etSMS->text(), "");
}

// By default rows are disabled, the lists stand at fixed positions and the SMS group is hidden.
// Loading ignores values that are out of range or not numbers and keeps defaults for missing keys,
// then applies the row rule again. The SMS filter keeps digits and '+'. The list holds one entry
// per message row, formed as "field 0: field 1".
TEST(LoopsPage, DefaultsFileLoadAndKeys) {
    TFormLoops page(&ShippedMessages());
    page.SetDefaults();
    EXPECT_EQ(page.cbRes1->currentIndex(), 24);
    EXPECT_EQ(page.cbRec2->currentIndex(), 25);
    EXPECT_FALSE(page.cbRes1->isEnabled());
    EXPECT_TRUE(page.gbSMS->isHidden());

    IniFile ini;
    ini.WriteBool("FormLoops", "cbResponce1", true);
    ini.WriteInteger("FormLoops", "cbRes1", 9999); // beyond the list
    ini.WriteString("FormLoops", "cbRec1", "abc"); // not a number
    ini.WriteInteger("FormLoops", "cbRes2", 3);
    ini.WriteString("FormLoops", "etPartRes1", "xx"); // not a number
    ini.WriteInteger("FormLoops", "etLoopRes1", 77);
    page.etPartRes1->setValue(4);
    page.LoadFromIni(ini);
    EXPECT_EQ(page.cbRes1->currentIndex(), 24);
    EXPECT_EQ(page.cbRec1->currentIndex(), 25);
    EXPECT_EQ(page.cbRes2->currentIndex(), 3);
    EXPECT_EQ(page.cbRec2->currentIndex(), 25); // key missing
    EXPECT_EQ(page.etPartRes1->value(), 4);
    EXPECT_EQ(page.etLoopRes1->value(), 77);
    EXPECT_TRUE(page.cbRes1->isEnabled()); // the row rule after loading
    EXPECT_TRUE(page.etLoopRes1->isEnabled());
    EXPECT_FALSE(page.cbRec1->isEnabled());

    QTest::keyClicks(page.etSMS, "+7(916)a1");
    EXPECT_EQ(page.etSMS->text(), "+79161");
    EXPECT_EQ(page.etSMS->maxLength(), 12);
    EXPECT_EQ(page.etLoopRes1->maximum(), 999);
    EXPECT_EQ(page.etPartRes1->maximum(), 99);
    EXPECT_EQ(page.cbRes1->count(), ShippedMessages().RowCount());
    EXPECT_EQ(page.cbRes1->itemText(0),
              ShippedMessages().FieldAt(0, 0) + ": " + ShippedMessages().FieldAt(0, 1));
}
