/*
 * Tests the common settings page TFormCommon and its read and write sequences against a simulated
 * device. The firmware string given to PageRig selects one sequence, each with its own parameter
 * words and frames. Tests set device parameters or canned answers on the simulator, fill page
 * controls, run Read or Write, then compare the trimmed frames the device received, the page's
 * controls and the listed errors. Other tests cover which groups SetUpForFirmware shows per
 * version, defaults and key filters, input validation, and the warning when a version has no clock
 * command.
 */
#include "common/ProgramDefaults.h"
#include "q9/forms/Controls.h"
#include "q9/link/ComPortWorker.h"
#include "q9/pages/fCommon.h"
#include "q9/protocol/DeviceController.h"
#include "sim/Simulator.h"

#include "SimPageRig.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTest>

#include <gtest/gtest.h>

#include <functional>

namespace {

// The common page, its sequences and a simulated device of the given firmware.
struct PageRig : SimPageRig<TFormCommon> {
    // Frames are trimmed of surrounding whitespace, so expected frames carry no line endings.
    explicit PageRig(const char* firmware) : SimPageRig(firmware, RegisterCommonPage) {}
    QStringList Frames() const {
        QStringList out;
        for (const QString& f : sim.ReceivedFrames())
            out << f.trimmed();
        return out;
    }
};

// Firmware strings that pick each sequence; kCompact's frames use words such as O, W and R.
const char* kSeq1 = "REV 11.004.110";
const char* kCompact = "REV 11.002.041";
const char* kSeq2 = "REV 11.004.130";
const char* kSeq3 = "REV 11.004.335";

} // namespace

TEST(CommonPage, ReadFillsThePageInEverySequence) {
    struct Case {
        const char* firmware;
        std::vector<std::pair<const char*, const char*>> params;
        QStringList frames;
        int handshake[3];
        bool slowChecked;  // rbSlowCID2 after the read
        int prehsIndex;
        QString masterKey;
        bool imei;
    };
    // The first parameter of every case is the object number, which etO must show unchanged.
    // Handshake bytes are read as plain hex on the newer sequences (64 78 C8 gives 100, 120, 200)
    // but in tens of ms on kCompact (0A 0C 0F gives 100, 120, 150); prehstime 0A gives index 9.
    const Case cases[] = {
        {kSeq1, {{"o", "1A2B"}, {"hsparam", "6478C8"}},
         {"+o", "+AH", "+hsparam", "+U"}, {100, 120, 200}, false, 0, "1234", false},
        {kCompact, {{"O", "00C3"}, {"W", "0A0C0F"}, {"R", "1420"}},
         {"+O", "+t", "+W", "+U", "+R"}, {100, 120, 150}, false, 0, "1234", false},
        {kSeq2, {{"o", "0777"}, {"hsparam", "505050"}, {"slowcid", "00"}},
         {"+o", "+AH", "+hsparam", "+U", "+slowcid"}, {80, 80, 80}, true, 0, "1234", false},
        {kSeq3, {{"o", "BEEF"}, {"hsparam", "FAFAFA"}, {"slowcid", "00"}, {"prehstime", "0A"},
                 {"masterkey", "5678"}, {"P2", "00"}},
         {"+o", "+AH", "+hsparam", "+U", "+slowcid", "+prehstime", "+masterkey", "+P2"},
         {250, 250, 250}, true, 9, "5678", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.firmware);
        PageRig r(c.firmware);
        for (const auto& [word, value] : c.params)
            ASSERT_TRUE(r.sim.SetParameter(word, value)) << word;
        // Filled beforehand so the sequences without masterkey can be seen leaving the field
        // alone.
        r.page.MKEdit->setText("1234");
        r.Read();
        EXPECT_TRUE(r.Errors().isEmpty()) << r.Errors().join("\n").toStdString();
        EXPECT_EQ(r.Frames(), c.frames);
        EXPECT_EQ(r.page.etO->text(), QString(c.params[0].second));
        EXPECT_EQ(r.page.etDlit1400->value(), c.handshake[0]);
        EXPECT_EQ(r.page.etPause->value(), c.handshake[1]);
        EXPECT_EQ(r.page.etDlit2300->value(), c.handshake[2]);
        EXPECT_EQ(r.page.rbSlowCID2->isChecked(), c.slowChecked);
        EXPECT_EQ(r.page.cbPrehstime->currentIndex(), c.prehsIndex);
        EXPECT_EQ(r.page.MKEdit->text(), c.masterKey);
        EXPECT_EQ(r.page.IMEIidentCHB->isChecked(), c.imei);
        // Day first, as the device's year-first clock is shown.
        EXPECT_TRUE(QDateTime::fromString(r.page.etTime->text(), "dd/MM/yy,HH:mm:ss").isValid())
            << r.page.etTime->text().toStdString();
        bool numeric = false;
        r.page.etSignal->text().toInt(&numeric);
        EXPECT_TRUE(numeric);
    }
}

TEST(CommonPage, CompactDelaysAreReadAndHandshakeIsInTensOfMs) {
    PageRig r(kCompact);
    // One byte per delay: 0x14 = 20 into etHSGSM and 0x20 = 32 into etHSLan.
    ASSERT_TRUE(r.sim.SetParameter("R", "1420"));
    r.Read();
    EXPECT_EQ(r.page.etHSGSM->value(), 20);
    EXPECT_EQ(r.page.etHSLan->value(), 32);

    r.page.etDlit1400->setValue(100);
    r.page.etPause->setValue(120);
    r.page.etDlit2300->setValue(150);
    r.Write();
    // 100, 120 and 150 are written divided by ten as 0A 0C 0F.
    EXPECT_EQ(r.Param("W"), "0A0C0F");
    // A field changed after the write is restored by Read, so the values come from the device and
    // not from the page.
    r.page.etDlit1400->setValue(50);
    r.Read();
    EXPECT_EQ(r.page.etDlit1400->value(), 100);
    EXPECT_EQ(r.page.etPause->value(), 120);
    EXPECT_EQ(r.page.etDlit2300->value(), 150);
}

TEST(CommonPage, WriteSendsExactlyTheSequencesFrames) {
    struct Case {
        const char* firmware;
        QStringList frames;  // the clock frame is checked by its prefix
        const char* clockPrefix;
        const char* handshake;
    };
    // Defaults per sequence: object 0050, handshake 64 64 64 (100 each) on the newer sequences and
    // 0A 0A 0A on kCompact, and FF for options that are off; frame 1 is the clock.
    const Case cases[] = {
        {kSeq1, {"+o0050", "<clock>", "+hsparam646464"}, "+AS\"", "hsparam"},
        {kCompact, {"+O0050", "<clock>", "+W0A0A0A", "+R0A0A", "+J"}, "+T\"", "W"},
        {kSeq2, {"+o0050", "<clock>", "+hsparam646464", "+slowcidFF"}, "+AS\"", "hsparam"},
        {kSeq3, {"+o0050", "<clock>", "+hsparam646464", "+slowcidFF", "+prehstime01",
                 "+masterkey1234", "+P2FF"}, "+AS\"", "hsparam"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.firmware);
        PageRig r(c.firmware);
        r.page.SetDefaults();
        r.page.MKEdit->setText("1234");
        r.Write();
        if (QString(c.firmware) == kCompact)
            r.controller->SaveToEeprom();  // what the page controller adds on compact firmware
        QStringList frames = r.Frames();
        ASSERT_EQ(frames.size(), c.frames.size()) << frames.join(" ").toStdString();
        EXPECT_TRUE(frames[1].startsWith(c.clockPrefix)) << frames[1].toStdString();
        frames[1] = "<clock>";
        EXPECT_EQ(frames, c.frames);
        EXPECT_TRUE(r.Errors().isEmpty()) << r.Errors().join("\n").toStdString();
        // A whole write opens a single progress window.
        EXPECT_EQ(r.host.progressWindows, 1);
    }
}

TEST(CommonPage, ObjectNumberValidation) {
    struct Case {
        const char* firmware;
        const char* number;
        QString error;       // empty: written without complaint
        const char* frame;   // the object frame sent, or none
        const char* shown;
    };
    const QString len = "Ошибка при записи параметра \"№ объекта\": Длина номера меньше 4-х символов!";
    const QString hex = "Ошибка при записи параметра \"№ объекта\": Номер объекта не является 16-ричным числом!";
    const QString refused = "Ошибка при записи параметра \"№ объекта\"";
    // Length is checked on every sequence and hex only on kSeq3, so kSeq1 sends 12G4 and lists
    // only the device's refusal; 0000 is replaced by the default 0050 on the page and in the
    // frame.
    const Case cases[] = {
        {kSeq3, "12G4", hex, nullptr, "12G4"},
        {kSeq1, "12G4", refused, "+o12G4", "12G4"},  // sent as it is; the device refuses it
        {kSeq1, "50", len, nullptr, "50"},
        {kCompact, "50", len, nullptr, "50"},
        {kSeq2, "50", len, nullptr, "50"},
        {kSeq3, "50", len, nullptr, "50"},
        {kSeq3, "0000", "", "+o0050", "0050"},
        {kSeq1, "0000", "", "+o0050", "0050"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.firmware) + " " + c.number);
        PageRig r(c.firmware);
        r.page.etO->setText(c.number);
        r.Write();
        const QStringList frames = r.Frames();
        const bool objectSent = !frames.isEmpty() && frames[0].startsWith(QLatin1String(
                                    QString(c.firmware) == kCompact ? "+O" : "+o"));
        EXPECT_EQ(objectSent, c.frame != nullptr);
        if (c.frame) {
            EXPECT_EQ(frames[0], c.frame);
        }
        // QStringList::contains matches whole entries, so with an empty expected error this passes
        // only when no entry is empty; the next check rules out any object-number error.
        EXPECT_EQ(r.Errors().contains(c.error), !c.error.isEmpty());
        if (c.error.isEmpty()) {
            EXPECT_FALSE(r.Errors().join(" ").contains("№ объекта"));
        }
        EXPECT_EQ(r.page.etO->text(), c.shown);
    }
}

TEST(CommonPage, SignalOf99IsMappedOnlyOnExtendedFirmware) {
    struct Case {
        const char* firmware;
        const char* signal;
        int signalBar;
        const char* error;
        int errorBar;
    };
    // U is answered 6363, which is 99 and 99. On kSeq3 the signal lights no bar and the error
    // shows as 7; on kCompact both show 99, the signal bar shows all 31 and the error bar 7.
    const Case cases[] = {{kSeq3, "99", 0, "7", 7}, {kCompact, "99", 31, "99", 7}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.firmware);
        PageRig r(c.firmware);
        r.sim.AnswerWith("U", ">6363\r\nOK");
        r.Read();
        EXPECT_EQ(r.page.etSignal->text(), c.signal);
        EXPECT_EQ(r.page.PSignal->Lit(), c.signalBar);  // a bar given more than it has is full
        EXPECT_EQ(r.page.etError->text(), c.error);
        EXPECT_EQ(r.page.PEr->Lit(), c.errorBar);
        EXPECT_FALSE(r.Errors().join(" ").contains("Сигнал"));
    }
    PageRig r(kSeq3);
    // A non-hex signal answer is a read error for the signal parameter.
    r.sim.AnswerWith("U", ">GG03\r\nOK");
    r.Read();
    EXPECT_TRUE(r.Errors().contains("Ошибка при чтении параметра \"Сигнал\""));
}

TEST(CommonPage, ChecksumChoiceIsReadButAlwaysWrittenAsNotAccepted) {
    // A build with the badcrcid step: 00 selects rbCS2 on read, but the write sends FF regardless
    // and the simulator stores it.
    PageRig r("REV 11.004.158");
    ASSERT_TRUE(r.sim.SetParameter("badcrcid", "00"));
    r.Read();
    EXPECT_TRUE(r.page.rbCS2->isChecked());
    EXPECT_TRUE(r.Frames().contains("+badcrcid"));
    r.Write();
    EXPECT_TRUE(r.Frames().contains("+badcrcidFF"));
    EXPECT_EQ(r.Param("badcrcid"), "FF");
}

TEST(CommonPage, MasterKeyThatIsNoNumberIsWrittenAsTheDefault) {
    // An empty key and a key with a letter are both replaced with defaults::kMasterKey on the page
    // and in the frame.
    for (const char* typed : {"", "12a4"}) {
        SCOPED_TRACE(typed);
        PageRig r(kSeq3);
        r.page.MKEdit->setText(typed);
        r.Write();
        EXPECT_EQ(r.page.MKEdit->text(), defaults::kMasterKey);
        EXPECT_TRUE(r.Frames().contains(QString("+masterkey") + defaults::kMasterKey));
        EXPECT_FALSE(r.log.Captions().contains("Пишу \"Мастер-ключ\""));  // a step without a log line
    }
}

TEST(CommonPage, EmptiedNumberFieldGivesItsReasonAndNoFrame) {
    // The user clears the field and presses "Записать" at once: the box still
    // holds its previous value, its text is empty.
    auto clear = [](QSpinBox* box) { box->findChild<QLineEdit*>()->clear(); };
    struct Case {
        const char* firmware;
        std::function<void(TFormCommon&)> edit;
        QString error;
        const char* frameNotSent;
    };
    const QString hs = "Ошибка при записи параметра \"Параметры Handshake\": ";
    // Reasons for every empty field of one step are joined, in field order, into a single error,
    // and that step's frame is not sent.
    const Case cases[] = {
        {kSeq3, [&](TFormCommon& p) { clear(p.etDlit1400); },
         hs + "Длительность сигнала 1400 Гц не число!", "+hsparam"},
        {kSeq3, [&](TFormCommon& p) { clear(p.etPause); clear(p.etDlit2300); },
         hs + "Пауза не число! Длительность сигнала 2300 Гц не число!", "+hsparam"},
        {kCompact, [&](TFormCommon& p) { clear(p.etHSLan); },
         "Ошибка при записи параметра \"Задержки Handshake\": Задержка по проводной линии не число!",
         "+R"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.error.toStdString());
        PageRig r(c.firmware);
        c.edit(r.page);
        r.Write();
        EXPECT_EQ(r.Errors(), QStringList{c.error});
        for (const QString& frame : r.Frames())
            EXPECT_FALSE(frame.startsWith(c.frameNotSent)) << frame.toStdString();
        // c.firmware == kCompact compares pointers, which match because the case stores kCompact
        // itself; the default object 0050 still goes out, under O on kCompact and o elsewhere.
        EXPECT_TRUE(r.Frames().contains(QString(c.firmware == kCompact ? "+O" : "+o") + "0050"))
            << "the other steps still ran";
    }
}

TEST(CommonPage, LongerValueFromTheDeviceIsShownAsSentAndNotWrittenBack) {
    PageRig r(kSeq3);
    // Longer than typing allows: a five-character object and a six-digit key, shown exactly as
    // received.
    r.sim.AnswerWith("o", ">1A2B3\r\nOK");
    r.sim.AnswerWith("masterkey", ">123456\r\nOK");
    r.Read();
    EXPECT_EQ(r.page.etO->text(), "1A2B3");
    EXPECT_EQ(r.page.MKEdit->text(), "123456");
    r.sim.ClearAnswers();
    // With the canned answers cleared, the five-character object is refused on write with the
    // length error and no +o frame.
    r.Write();
    EXPECT_TRUE(r.Errors().contains(
        "Ошибка при записи параметра \"№ объекта\": Длина номера меньше 4-х символов!"));
    for (const QString& frame : r.Frames())
        EXPECT_FALSE(frame.startsWith("+o")) << frame.toStdString();

    // Typing is limited again once the text fits.
    r.page.etO->clear();
    QTest::keyClicks(r.page.etO, "ABCDEF");
    EXPECT_EQ(r.page.etO->text(), "ABCD");
}

TEST(CommonPage, FailedReadsAreListedAndTheSequenceGoesOn) {
    PageRig r(kSeq3);
    // An ERROR reply, a slowcid of 5A and a non-hex prehstime each add one error in sequence
    // order, and the remaining steps still run.
    r.sim.AnswerWith("hsparam", "ERROR");
    r.sim.AnswerWith("slowcid", ">5A\r\nOK");
    r.sim.AnswerWith("prehstime", ">ZZ\r\nOK");
    r.Read();
    EXPECT_EQ(r.Errors(), (QStringList{"Ошибка при чтении параметра \"Параметры Handshake\"",
                                       "Ошибка при чтении параметра \"Параметры голосового Contact ID\"",
                                       "Ошибка при чтении параметра \"Пауза перед Handshake в эмуляторе\""}));
    EXPECT_TRUE(r.Frames().contains("+P2"));  // the last step still ran
}

TEST(CommonPage, GroupsFollowTheFirmware) {
    struct Case {
        Firmware fw;
        bool reboot, hs, outs, slow, prehs, masterKey, imei, longCaptions;
    };
    // Versions are V.B. In this table reboot shows from 4.110, hs only on 2.x, outputs from 4.124,
    // slow CID from 4.127, prehstime from 4.134, long captions from 4.164, the master key from
    // 4.313 and IMEI from 4.334; 5.100 has neither master key nor IMEI, so those two follow no
    // single lower bound across versions.
    const Case cases[] = {
        {{2, 41}, false, true, false, false, false, false, false, false},
        {{2, 35}, false, true, false, false, false, false, false, false},
        {{4, 110}, true, false, false, false, false, false, false, false},
        {{4, 124}, true, false, true, false, false, false, false, false},
        {{4, 127}, true, false, true, true, false, false, false, false},
        {{4, 134}, true, false, true, true, true, false, false, false},
        {{4, 164}, true, false, true, true, true, false, false, true},
        {{4, 313}, true, false, true, true, true, true, false, true},
        {{4, 334}, true, false, true, true, true, true, true, true},
        {{5, 100}, true, false, true, true, true, false, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.fw.V) + "." + std::to_string(c.fw.B));
        TFormCommon page;
        page.SetActionsEnabled(true);
        page.SetUpForFirmware(c.fw);
        EXPECT_EQ(!page.Button1->isHidden(), c.reboot);
        EXPECT_EQ(!page.gbHS->isHidden(), c.hs);
        EXPECT_EQ(!page.gbOuts->isHidden(), c.outs);
        EXPECT_EQ(!page.gbSlowCID->isHidden(), c.slow);
        EXPECT_EQ(!page.cbPrehstime->isHidden(), c.prehs);
        EXPECT_EQ(!page.lbPrehstime->isHidden(), c.prehs);
        EXPECT_EQ(!page.MasterKeyGroup->isHidden(), c.masterKey);
        EXPECT_EQ(!page.IMEIIdent->isHidden(), c.imei);
        // gbCS and gbModemMode are hidden on every listed version, and the object tooltip is the
        // default 0050.
        EXPECT_TRUE(page.gbCS->isHidden());
        EXPECT_TRUE(page.gbModemMode->isHidden());
        EXPECT_EQ(page.rbSlowCID1->text().endsWith("по проводной линии"), c.longCaptions);
        EXPECT_EQ(page.etO->toolTip(), "0050");
    }
}

TEST(CommonPage, DefaultsAndKeyRules) {
    TFormCommon page;
    page.etO->setText("1234");
    page.etDlit1400->setValue(200);
    page.cbPrehstime->setCurrentIndex(5);
    page.rbSlowCID2->setChecked(true);
    page.MKEdit->setText("9999");
    page.IMEIidentCHB->setChecked(true);
    page.cbModemMode->setCurrentIndex(2);
    // SetDefaults resets the object, handshake, prehstime, slow CID and delays and empties the
    // master key, but leaves IMEIidentCHB and cbModemMode as they were.
    page.SetDefaults();
    EXPECT_EQ(page.etO->text(), "0050");
    EXPECT_EQ(page.etDlit1400->value(), 100);
    EXPECT_EQ(page.cbPrehstime->currentIndex(), 0);
    EXPECT_TRUE(page.rbSlowCID1->isChecked());
    EXPECT_EQ(page.etHSGSM->value(), 10);
    EXPECT_EQ(page.MKEdit->text(), "");
    EXPECT_TRUE(page.IMEIidentCHB->isChecked());
    EXPECT_EQ(page.cbModemMode->currentIndex(), 2);

    page.etO->clear();
    // The object field keeps hex digits only and upper-cases them: 1a-g2F becomes 1A2F.
    QTest::keyClicks(page.etO, "1a-g2F");
    EXPECT_EQ(page.etO->text(), "1A2F");
    // The master-key field accepts digits only, so the x is dropped.
    QTest::keyClicks(page.MKEdit, "4x2");
    QTest::keyClick(page.MKEdit, Qt::Key_Backspace);  // refused too
    EXPECT_EQ(page.MKEdit->text(), "42");
}

TEST(CommonPage, SyncOnAVersionWithoutAClockCommandWarnsWithoutSending) {
    PageRig r("REV 11.002.040");  // accepted, but neither generation
    // SyncTime warns and sends nothing on a version with no clock command, and Read sends nothing
    // either.
    r.controller->SyncTime();
    EXPECT_EQ(r.host.warnings, QStringList{"Не смогли \n\rсинхронизировать время!"});
    EXPECT_TRUE(r.Frames().isEmpty());
    r.Read();  // and no page sequence fits it
    EXPECT_TRUE(r.Frames().isEmpty());
}
