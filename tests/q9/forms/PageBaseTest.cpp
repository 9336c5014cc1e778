/*
 * Tests the page base class's settings round trip, defaults taken from hints, clearing of marks
 * and values, and the character filters of the input controller. A local page registers one
 * control of each kind under a settings key and sets their hints. It also holds one line edit that
 * is never registered. Each test drives that page through SaveToIni, LoadFromIni, SetDefaults,
 * ClearPage or ClearMarks, then checks the controls or the exact file bytes.
 */
#include "common/IniFile.h"
#include "q9/forms/Controls.h"
#include "q9/forms/InputController.h"
#include "q9/forms/fIncl.h"

#include <QCheckBox>
#include <QLabel>
#include <QRadioButton>
#include <QSpinBox>
#include <QTest>

#include <gtest/gtest.h>

namespace {

// One control of every kind the page base knows, plus one it does not.
struct Page : TformIncl {
    // Add returns the control it registers, so each member is initialised in place. The save test
    // shows keys written in this declaration order; the label and the segmented bar write none.
    QLabel* label = Add(new QLabel("Номер объекта", this), "lbetO");
    QLineEdit* edit = Add(new QLineEdit(this), "etO");
    QSpinBox* spin = Add(new QSpinBox(this), "seTime");
    QCheckBox* check = Add(new QCheckBox("Роуминг", this), "cbRoaming");
    QRadioButton* radio = Add(new QRadioButton("стандартная", this), "rbSlowCID1");
    QComboBox* combo = Add(new QComboBox(this), "cbZTime");
    TMaskEdit* mask = Add(new TMaskEdit("99:99", this), "meTime");
    TExtComboBox* ext = Add(new TExtComboBox(this), "cbEvent");
    TRadioGroup* group = Add(new TRadioGroup("Режим", {"a", "b", "c"}, this), "rgMode");
    TSegmentedBar* bar = Add(new TSegmentedBar(8, this), "pbSignal");
    // Never passed to Add, so load and save ignore it even when the file holds its name.
    QLineEdit* unregistered = new QLineEdit(this);

    Page() : TformIncl("FormCommon", "Общие настройки") {
        spin->setRange(0, 1000);
        combo->addItems({"1", "2", "3"});
        ext->addItems({"1301: Тревога", "1303: Восстановление"});
        unregistered->setObjectName("etOther");
        // Hints are texts that SetDefaults parses according to each control's kind.
        SetHint(edit, "0050");
        SetHint(spin, "300");
        SetHint(check, "TRUE");
        SetHint(radio, "1");
        SetHint(combo, "2");
        SetHint(mask, "12:30");
        SetHint(ext, "1");
        SetHint(bar, "5");
    }
};

} // namespace

// The radio group writes two keys: its enabled state, and its item index under the key plus "IX".
// An unselected combo writes -1, and the mask edit stores its display text including the
// separator.
TEST(PageBase, SaveWritesOneKeyPerControlInTheirFormats) {
    Page p;
    p.edit->setText("1234");
    p.spin->setValue(250);
    p.check->setChecked(true);
    p.radio->setChecked(true);
    p.combo->setCurrentIndex(-1);
    p.mask->setText("0930");
    p.ext->setCurrentIndex(1);
    p.group->setEnabled(false);
    p.group->SetItemIndex(2);
    IniFile ini;
    p.SaveToIni(ini);
    EXPECT_EQ(ini.ToBytes(), QByteArray("[FormCommon]\r\netO=1234\r\nseTime=250\r\ncbRoaming=1\r\n"
                                        "rbSlowCID1=1\r\ncbZTime=-1\r\nmeTime=09:30\r\ncbEvent=1\r\n"
                                        "rgMode=0\r\nrgModeIX=2\r\n"));

    // A fresh page reading the same file must reproduce every value, including the disabled group.
    Page back;
    back.LoadFromIni(ini);
    EXPECT_EQ(back.edit->text(), "1234");
    EXPECT_EQ(back.spin->value(), 250);
    EXPECT_TRUE(back.check->isChecked());
    EXPECT_TRUE(back.radio->isChecked());
    EXPECT_EQ(back.combo->currentIndex(), -1);  // nothing selected reads back as nothing
    EXPECT_EQ(back.mask->displayText(), "09:30");
    EXPECT_EQ(back.ext->currentIndex(), 1);
    EXPECT_FALSE(back.group->isEnabled());
    EXPECT_EQ(back.group->ItemIndex(), 2);
}

TEST(PageBase, MissingKeysTakeTheirKindsDefaults) {
    Page p;
    p.edit->setText("keep");
    p.spin->setValue(7);
    p.check->setChecked(true);
    p.radio->setChecked(true);
    p.combo->setCurrentIndex(2);
    p.mask->setText("1111");
    p.group->SetItemIndex(1);
    // Only seTime is present, and it is empty; every other key is missing.
    IniFile empty;
    empty.LoadFromBytes("[FormCommon]\r\nseTime=\r\n");
    // Per the checks below, the line edit keeps its text and the spin box keeps 7 despite the
    // empty key. The check box clears, the radio button keeps its state and the combo goes to
    // index 0. The mask edit keeps its text, and the group is disabled and reset to index 0.
    p.LoadFromIni(empty);
    EXPECT_EQ(p.edit->text(), "keep");
    EXPECT_EQ(p.spin->value(), 7);
    EXPECT_FALSE(p.check->isChecked());
    EXPECT_TRUE(p.radio->isChecked());
    EXPECT_EQ(p.combo->currentIndex(), 0);
    EXPECT_EQ(p.mask->displayText(), "11:11");
    EXPECT_FALSE(p.group->isEnabled());
    EXPECT_EQ(p.group->ItemIndex(), 0);
}

TEST(PageBase, LoadReadsAnyNonZeroNumberAsChecked) {
    Page p;
    IniFile ini;
    // Section and key are written in lower case here, so lookups ignore case. The value 5 counts
    // as checked.
    ini.LoadFromBytes("[formcommon]\ncbroaming=5\netO=\netOther=x\n");
    p.LoadFromIni(ini);
    EXPECT_TRUE(p.check->isChecked());
    EXPECT_EQ(p.edit->text(), "");  // an existing empty key empties the box
    EXPECT_EQ(p.unregistered->text(), "");  // not one of the page's controls
}

TEST(PageBase, DefaultsComeFromHintsAndBadHintsKeepTheValue) {
    Page p;
    // Each kind parses its hint: "0050" becomes text, "300" a value, "TRUE" and "1" checked
    // states, "2" and "1" indexes, and "5" lit segments.
    p.SetDefaults();
    EXPECT_EQ(p.edit->text(), "0050");
    EXPECT_EQ(p.spin->value(), 300);
    EXPECT_TRUE(p.check->isChecked());
    EXPECT_TRUE(p.radio->isChecked());
    EXPECT_EQ(p.combo->currentIndex(), 2);
    EXPECT_EQ(p.mask->displayText(), "12:30");
    EXPECT_EQ(p.ext->currentIndex(), 1);
    EXPECT_EQ(p.bar->Lit(), 5);

    // Hints that do not parse for their kind leave the current value alone: "fast" for a number,
    // "maybe" for a flag, "x" for an index.
    TformIncl::SetHint(p.spin, "fast");
    TformIncl::SetHint(p.check, "maybe");
    TformIncl::SetHint(p.combo, "x");
    TformIncl::SetHint(p.edit, "");
    p.spin->setValue(1);
    p.SetDefaults();
    EXPECT_EQ(p.spin->value(), 1);
    EXPECT_TRUE(p.check->isChecked());
    EXPECT_EQ(p.combo->currentIndex(), 2);
    EXPECT_EQ(p.edit->text(), "");  // an empty hint is a valid default text
}

TEST(PageBase, ClearingRemovesMarksAndClearPageEmptiesValues) {
    // Applies the same marks before both clearing calls; only ClearPage also empties values.
    for (bool fullClear : {true, false}) {
        SCOPED_TRACE(fullClear ? "ClearPage" : "ClearMarks");
        Page p;
        p.edit->setText("1234");
        p.mask->setText("0930");
        p.check->setChecked(true);
        p.radio->setChecked(true);
        // Marks are a coloured label, bold fonts, and a bang caption on the check box and the
        // radio button.
        TformIncl::MarkLabel(p.label, Qt::red);
        TformIncl::MarkBold(p.edit);
        TformIncl::MarkBold(p.spin);
        TformIncl::MarkBang(p.check);
        TformIncl::MarkBang(p.radio);
        fullClear ? p.ClearPage() : p.ClearMarks();

        EXPECT_EQ(p.label->palette().color(QPalette::WindowText),
                  QPalette().color(QPalette::WindowText));
        EXPECT_FALSE(p.edit->font().bold());
        EXPECT_FALSE(p.spin->font().bold());
        EXPECT_EQ(p.check->text(), "");
        EXPECT_EQ(p.radio->text(), "");
        // The radio button stays checked under both calls, while a full clear unchecks the check
        // box.
        EXPECT_TRUE(p.radio->isChecked());
        EXPECT_EQ(p.edit->text(), fullClear ? "" : "1234");
        // A cleared mask edit still shows its literal separator, hence ":".
        EXPECT_EQ(p.mask->text(), fullClear ? ":" : "09:30");
        EXPECT_EQ(p.check->isChecked(), !fullClear);
    }
}

TEST(PageBase, CaptionsOtherThanBangSurviveClearing) {
    Page p;
    // Only bang captions are removed; ordinary captions stay even after ClearPage.
    p.ClearPage();
    EXPECT_EQ(p.check->text(), "Роуминг");
    EXPECT_EQ(p.radio->text(), "стандартная");
}

TEST(InputController, FilterTables) {
    using F = TInputController;
    struct Case {
        F::Filter filter;
        QString accepted;
        QString rejected;
    };
    // Backspace, character 8, is in every accepted set, so each filter lets it through.
    const QString bs(QChar(8));
    const Case cases[] = {
        {F::FilterNoCyrillic, "azAZ09-_.,!@ +\"" + bs, "ёЁаяАЯщЩ"},
        {F::FilterDigits, "0123456789" + bs, "a+-, W"},
        {F::FilterPhone, "+0123456789" + bs, "aW,- "},
        {F::FilterHex, "0123456789abcdefABCDEF" + bs, "gG-xz я"},
        {F::FilterLatinDigits, "09azAZqQ" + bs, "-_ .яё"},
        {F::FilterPhoneWait, "+09wW" + bs, "aV,-"},
        {F::FilterDigitsWait, "09wW" + bs, "+a,"},
        {F::FilterDigitsPlusComma, "09+," + bs, "a.-w"},
        {F::FilterDigitsComma, "09," + bs, "+a.w"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.filter));
        for (QChar ch : c.accepted)
            EXPECT_TRUE(F::Accepts(c.filter, ch)) << QString(ch).toStdString();
        for (QChar ch : c.rejected)
            EXPECT_FALSE(F::Accepts(c.filter, ch)) << QString(ch).toStdString();
    }
}

TEST(InputController, TypedKeysAreDroppedAndEditingKeysPass) {
    QLineEdit edit;
    // Only hex digits survive typing, so "-" and "G" are dropped. Backspace removes "b", then Home
    // and Delete remove the first character, leaving "2a".
    TInputController::Attach(&edit, TInputController::FilterHex);
    QTest::keyClicks(&edit, "12ab-G");
    EXPECT_EQ(edit.text(), "12ab");
    QTest::keyClick(&edit, Qt::Key_Backspace);
    QTest::keyClick(&edit, Qt::Key_Home);
    QTest::keyClick(&edit, Qt::Key_Delete);
    EXPECT_EQ(edit.text(), "2a");
}

// Values loaded from the file bypass the typing limit and the mask, and are saved back unchanged;
// only later typing is limited.
TEST(PageBase, SettingsFileValuesOutgrowingATypingLimitLoadWholeAndSaveWhole) {
    struct Case {
        const char* key;
        const char* stored;
        const char* typedAfterwards; // once the text fits, the limit holds again
        const char* kept;
    };
    // The line edit limit is 4, so typing "12345" keeps "1234", and the mask keeps "98:76" of
    // "98765". An empty stored text is written back empty.
    const Case cases[] = {
        {"etO", "alarm-cms.example.net", "12345", "1234"},
        {"etO", "", "12345", "1234"},
        {"meTime", "123:456", "98765", "98:76"},
        {"meTime", "12:3x", "4321", "43:21"},
        {"meTime", "12:30", "", "12:30"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stored);
        Page p;
        p.edit->setMaxLength(4);
        IniFile ini;
        ini.WriteString("FormCommon", c.key, c.stored);
        p.LoadFromIni(ini);
        // TMaskEdit derives from QLineEdit, so the same display and keystroke checks apply to
        // both.
        QLineEdit* e = QString(c.key) == "etO" ? p.edit : static_cast<QLineEdit*>(p.mask);
        EXPECT_EQ(e->displayText(), c.stored);
        IniFile saved;
        p.SaveToIni(saved);
        EXPECT_EQ(saved.ReadString("FormCommon", c.key), c.stored);
        // An empty string skips the typing step.
        if (*c.typedAfterwards) {
            e->clear();
            QTest::keyClicks(e, c.typedAfterwards);
            EXPECT_EQ(e->displayText(), c.kept);
        }
    }
}
