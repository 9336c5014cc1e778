/*
 * Checks TformGPRS, partly through SimPageRig<TformGPRS> against a simulated device and partly on
 * a bare page. On extended firmware the words exchanged depend on the build: backup server,
 * roaming and SIM binding words appear only from certain builds, and the progress range and step
 * count follow. Compact firmware uses single-letter words in a fixed order that differs between
 * read and write. The remaining tests cover pause clamping, key filters, password padding,
 * defaults, box titles, firmware setup and settings-file loading.
 */
#include "common/IniFile.h"
#include "q9/pages/OperatorDefaults.h"
#include "q9/pages/fGPRS.h"
#include "q9/forms/Controls.h"

#include "q9/pages/SimPageRig.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QTest>

#include <gtest/gtest.h>

namespace {

using Rig = SimPageRig<TformGPRS>;

const char* kCompact = "REV 11.002.041";

// Builds the expected frame list by putting the prefix before each single-letter compact word.
QStringList SimFrames(const char* prefix, const QStringList& words) {
    QStringList out;
    for (const QString& w : words)
        out << QString::fromLatin1(prefix) + w;
    return out;
}

} // namespace

// Backup words appear from build 180, roaming from 320 and the binding word from 330. The range
// starts at 13 and gains one each for roaming and binding; the backup frames add nothing to it.
TEST(GprsPage, ExtendedReadFollowsTheBuild) {
    struct Case {
        const char* firmware;
        bool backup, roaming, simLink;
        int range;
    };
    const Case cases[] = {
        {"REV 11.004.170", false, false, false, 13},
        {"REV 11.004.180", true, false, false, 13},
        {"REV 11.004.320", true, true, false, 14},
        {"REV 11.004.330", true, true, true, 15},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.firmware);
        Rig r(c.firmware, RegisterGprsPage);
        // Pauses travel as four hex digits of seconds. "0078" is 120 s, which is list index 1.
        ASSERT_TRUE(r.sim.SetParameter("timegpres", "0078"));
        ASSERT_TRUE(r.sim.SetParameter("IPadr", "10.1.2.3"));
        ASSERT_TRUE(r.sim.SetParameter("GAPN1", "apn.two"));
        ASSERT_TRUE(r.sim.SetParameter("gphon0", "*98#"));
        if (c.backup) {
            ASSERT_TRUE(r.sim.SetParameter("IP1adr", "10.9.9.9"));
        }
        if (c.roaming) {
            ASSERT_TRUE(r.sim.SetParameter("roaming", "00"));
        }
        if (c.simLink) {
            ASSERT_TRUE(r.sim.SetParameter("ipeqsim", "00"));
        }
        // The box is checked first, so the test sees the read clear it on builds that never
        // exchange "ipeqsim".
        r.page.CheckSIMLink->setChecked(true);
        r.Read();

        QStringList frames = {"+timegpres", "+IPadr", "+IPport"};
        if (c.backup)
            frames << "+IP1adr"
                   << "+IP1port";
        frames << "+ps";
        for (const char* sim : {"0", "1"})
            frames << QString("+GAPN") + sim << QString("+gprsname") + sim
                   << QString("+gprspswd") + sim << QString("+gphon") + sim;
        if (c.roaming)
            frames << "+roaming";
        if (c.simLink)
            frames << "+ipeqsim";
        EXPECT_EQ(r.Frames(), frames);
        EXPECT_TRUE(r.Errors().isEmpty()) << r.Errors().join("\n").toStdString();
        EXPECT_EQ(r.progressMax, c.range);
        EXPECT_EQ(r.page.cbZTime->currentIndex(), 1); // 120 s: two minutes
        EXPECT_EQ(r.page.etSIM1IP->text(), "10.1.2.3");
        EXPECT_EQ(r.page.etSIM2Addr->text(), "apn.two");
        EXPECT_EQ(r.page.etSIM1Phone->text(), "*98#");
        EXPECT_EQ(r.page.etSIM1IP2->text(), c.backup ? "10.9.9.9" : "");
        EXPECT_EQ(r.page.RoumCheck->isChecked(), c.roaming);
        // Before build 327 the binding is unchecked before the read and never exchanged.
        EXPECT_EQ(r.page.CheckSIMLink->isChecked(), c.simLink);
        // The first server box title follows the binding box.
        EXPECT_EQ(r.page.gbServer1->title(),
                  c.simLink ? "IP адрес и порт для SIM 1" : "Основные IP адрес и порт сервера");
        // The backup steps are not counted on the bar.
        EXPECT_EQ(r.progressSteps, 13 + (c.roaming ? 1 : 0) + (c.simLink ? 1 : 0) - 1);
    }
}

// Every failing word is reported once under its own name, and the read goes on. The timegpres
// reply is well formed but matches no list entry, so it counts as an error and leaves the chosen
// index at 3. Captions in the log spell names differently from the error texts, and the roaming
// step's caption lacks the word its error uses.
TEST(GprsPage, ExtendedReadErrorsUseTheirOwnNames) {
    Rig r("REV 11.004.335", RegisterGprsPage);
    r.sim.AnswerWith("GAPN0", "ERROR");
    r.sim.AnswerWith("gprsname1", "ERROR");
    r.sim.AnswerWith("roaming", "ERROR");
    r.sim.AnswerWith("ipeqsim", "ERROR");
    r.sim.AnswerWith("timegpres", ">0708\r\nOK"); // 30 minutes: not in the list
    r.page.cbZTime->setCurrentIndex(3);
    r.Read();
    EXPECT_EQ(
        r.Errors(),
        (QStringList{
            "Ошибка при чтении параметра \"Время между попытками установление GPRS-соединения\"",
            "Ошибка при чтении параметра \"Адрес APN SIM1\"",
            "Ошибка при чтении параметра \"Логин для APN SIM 2\"",
            "Ошибка при чтении параметра \"Разрешение передачи в роуминге\"",
            "Ошибка при чтении параметра \"Привязка SIM-карты к адресу\""}));
    EXPECT_EQ(r.page.cbZTime->currentIndex(), 3);
    EXPECT_TRUE(r.log.Captions().contains("Читаю \"Адрес APN SIM 1\""));
    EXPECT_FALSE(r.log.Captions().join(" ").contains("роуминге"));
}

// The write order is: the pause, then four words per SIM with the phone first, then the main
// server, the password, the backup server, roaming and binding. Roaming checked goes out as "00"
// and binding unchecked as "FF". An empty password for SIM 2 goes out with nothing after the word.
TEST(GprsPage, ExtendedWriteSendsEveryFieldAndFillsTheBackupFromTheMain) {
    Rig r("REV 11.004.335", RegisterGprsPage);
    r.page.SetDefaults();
    r.page.cbZTime->setCurrentIndex(4);
    r.page.etSIM1IP->setText("10.0.0.7");
    r.page.etSIM1Port->clear(); // goes out as its default
    r.page.etSIM1IP2->clear();
    r.page.etSIM1PORT2->clear();
    r.page.etSIM1SPSWD->setText("ABCD1234");
    r.page.etSIM2Pswd->clear();
    r.page.RoumCheck->setChecked(true);
    r.page.CheckSIMLink->setChecked(false);
    r.Write();
    // Hint returns the field's default, the value an empty port is sent as while the field itself
    // stays empty.
    const QString port = TformIncl::Hint(r.page.etSIM1Port);
    const QStringList expected = {
        "+timegpres012C",  "+gphon0*99#",     "+GAPN0internet",      "+gprsname0gprs",
        "+gprspswd0gprs",  "+gphon1*99#",     "+GAPN1internet.gprs", "+gprsname1gprs",
        "+gprspswd1",      "+IPadr10.0.0.7",  "+IPport" + port,      "+psABCD1234",
        "+IP1adr10.0.0.7", "+IP1port" + port, "+roaming00",          "+ipeqsimFF"};
    EXPECT_EQ(r.Frames(), expected);
    EXPECT_TRUE(r.Errors().isEmpty()) << r.Errors().join("\n").toStdString();
    EXPECT_EQ(r.page.etSIM1IP2->text(), "10.0.0.7");
    EXPECT_EQ(r.Param("IP1adr"), "10.0.0.7");
    EXPECT_EQ(r.Param("timegpres"), "012C");
    EXPECT_EQ(r.page.etSIM1Port->text(), ""); // the field itself stays empty

    // Both empty: the backup takes its own default.
    r.page.etSIM1IP->clear();
    r.page.etSIM1IP2->clear();
    r.Write();
    EXPECT_EQ(r.page.etSIM1IP2->text(), TformIncl::Hint(r.page.etSIM1IP2));
    EXPECT_TRUE(r.Frames().contains("+IPadr" + TformIncl::Hint(r.page.etSIM1IP)));
}

// Build 320 has no binding word, so it is not sent even with the box checked. Both failures are
// reported in write order, with write captions that differ from the read ones.
TEST(GprsPage, ExtendedWriteErrorsAndBuildsWithoutTheLaterWords) {
    Rig r("REV 11.004.320", RegisterGprsPage);
    r.page.SetDefaults();
    r.page.CheckSIMLink->setChecked(true);
    r.sim.AnswerWith("roaming", "ERROR");
    r.sim.AnswerWith("IP1port", "ERROR");
    r.Write();
    EXPECT_FALSE(r.Frames().join(" ").contains("ipeqsim"));
    EXPECT_EQ(
        r.Errors(),
        (QStringList{"Ошибка при записи параметра \"Порт сервера 2\"",
                     "Ошибка при записи параметра \"Разрешение передачи истории в роуминге\""}));
    EXPECT_TRUE(r.log.Captions().contains("Пишу \"Номер для выхода в GPRS\""));
}

// The read order is server address, port and password, then tries, pauses and the SIM words: 15
// frames against a range of 15. Tries are shown as list index value minus two, so "04" is index 2.
// Pauses are shown as three decimal digits, so "0014" is "020".
TEST(GprsPage, CompactReadInWordOrder) {
    Rig r(kCompact, RegisterGprsPage);
    ASSERT_TRUE(r.sim.SetParameter("A", "04"));
    ASSERT_TRUE(r.sim.SetParameter("D", "05"));
    ASSERT_TRUE(r.sim.SetParameter("a", "0078"));
    ASSERT_TRUE(r.sim.SetParameter("d", "0014"));
    ASSERT_TRUE(r.sim.SetParameter("F", "user2"));
    r.Read();
    EXPECT_EQ(r.Frames(), SimFrames("+", {"k", "j", "N", "A", "D", "a", "d", "g", "G", "B", "b",
                                          "Q", "K", "F", "L"}));
    EXPECT_TRUE(r.Errors().isEmpty()) << r.Errors().join("\n").toStdString();
    EXPECT_EQ(r.progressMax, 15);
    EXPECT_EQ(r.page.etTryesGPRS->currentIndex(), 2);
    EXPECT_EQ(r.page.etTryesServer->currentIndex(), 3);
    EXPECT_EQ(r.page.etPauseGPRS->text(), "120");
    EXPECT_EQ(r.page.etPauseServer->text(), "020");
    EXPECT_EQ(r.page.etSIM2Login->text(), "user2");
    EXPECT_TRUE(r.log.Captions().contains("Читаю \"Номер для выхода в GPRS SIM1\""));
}

// A reply that is not a number at all ends the whole read after "A". A number missing from the
// list ("09") fails only that step, keeps the current index, and lets all 15 frames go out.
TEST(GprsPage, CompactTriesThatAreNoNumberEndTheRead) {
    Rig r(kCompact, RegisterGprsPage);
    r.sim.AnswerWith("A", ">ZZ\r\nOK");
    r.Read();
    EXPECT_EQ(r.Frames(), SimFrames("+", {"k", "j", "N", "A"}));
    EXPECT_EQ(r.Errors(),
              QStringList{"Ошибка при чтении параметра \"Число попыток соединения по GPRS\""});

    // A number outside the list fails that step only.
    r.sim.ClearAnswers();
    r.sim.AnswerWith("A", ">09\r\nOK");
    r.page.etTryesGPRS->setCurrentIndex(1);
    r.Read();
    EXPECT_EQ(r.Frames().size(), 15);
    EXPECT_EQ(r.page.etTryesGPRS->currentIndex(), 1);
    EXPECT_EQ(r.Errors(),
              QStringList{"Ошибка при чтении параметра \"Число попыток соединения по GPRS\""});
}

// The write puts tries and pauses first and the server words last. Setting up for 2.41 before
// SetDefaults gives the compact defaults for port and user. Index 3 goes out as "05". 900 is
// clamped to 600 ("0258") and 5 is raised to 15 ("000F"). There are 15 frames against a range of
// 16.
TEST(GprsPage, CompactWriteInWordOrderWithPausesInLimits) {
    Rig r(kCompact, RegisterGprsPage);
    r.page.SetUpForFirmware({2, 41}, true);
    r.page.SetDefaults();
    r.page.etTryesGPRS->setCurrentIndex(3);
    r.page.etPauseGPRS->setText("900");
    r.page.etPauseServer->setText("5");
    r.page.etSIM1IP->clear();
    r.Write();
    const QStringList expected = {"+A05",
                                  "+D02",
                                  "+a0258",
                                  "+d000F",
                                  "+g*99#",
                                  "+Ginternet",
                                  "+Bgdata",
                                  "+bgdata",
                                  "+Q*99#",
                                  "+Kinternet",
                                  "+Fgdata",
                                  "+Lgdata",
                                  "+k" + TformIncl::Hint(r.page.etSIM1IP),
                                  "+j3057",
                                  "+N" + QString(operators::kServerPassword)};
    EXPECT_EQ(r.Frames(), expected);
    EXPECT_TRUE(r.Errors().isEmpty()) << r.Errors().join("\n").toStdString();
    EXPECT_EQ(r.progressMax, 16);
}

// The GPRS pause is kept within 60 to 600 and the server pause within 15 to 600. Empty input
// becomes 300, and results are padded to three digits. The clamp runs on editingFinished here.
// ClampPause takes the lower bound as its second argument and turns text that is not a number into
// 300.
TEST(GprsPage, PausesAreKeptWithinTheirLimits) {
    struct Case {
        bool server;
        const char* typed;
        const char* shown;
    };
    const Case cases[] = {{false, "30", "060"},  {false, "900", "600"}, {false, "", "300"},
                          {false, "120", "120"}, {true, "5", "015"},    {true, "", "300"},
                          {true, "700", "600"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.server ? "server " : "gprs ") + c.typed);
        TformGPRS page;
        TMaskEdit* edit = c.server ? page.etPauseServer : page.etPauseGPRS;
        edit->clear();
        edit->setFocus();
        TypeText(edit, c.typed);
        Q_EMIT edit->editingFinished();
        EXPECT_EQ(edit->text(), c.shown);
    }
    EXPECT_EQ(TformGPRS::ClampPause("abc", 60), "300");
    EXPECT_EQ(TformGPRS::ClampPause("3 ", 15), "030"); // blanks count as zeros
}

// The APN and password fields drop Cyrillic letters, and port fields keep digits only. The server
// password drops '-' and Cyrillic, and when editing finishes it is padded with '0' to eight
// characters.
TEST(GprsPage, KeyFiltersAndPasswordBlanks) {
    TformGPRS page;
    TypeText(page.etSIM1ADDR, "inтеrnёt.ru");
    EXPECT_EQ(page.etSIM1ADDR->text(), "inrnt.ru");
    TypeText(page.etSIM2Pswd, "Пароль#1");
    EXPECT_EQ(page.etSIM2Pswd->text(), "#1");
    QTest::keyClicks(page.etSIM1Port, "30a5-8");
    EXPECT_EQ(page.etSIM1Port->text(), "3058");
    QTest::keyClicks(page.etSIM1PORT2, "12x3");
    EXPECT_EQ(page.etSIM1PORT2->text(), "123");
    page.etSIM1SPSWD->clear();
    page.etSIM1SPSWD->setFocus();
    page.etSIM1SPSWD->setCursorPosition(0);
    TypeText(page.etSIM1SPSWD, "ab-Ц9");
    Q_EMIT page.etSIM1SPSWD->editingFinished();
    EXPECT_EQ(page.etSIM1SPSWD->text(), "ab900000");
}

// SetDefaults resets every list to index 0, restores the phone "*99#" and sets the pauses to "300"
// and "015". With binding checked the server boxes are titled per SIM; unchecked, they are titled
// main and backup.
TEST(GprsPage, DefaultsAndCaptions) {
    TformGPRS page;
    page.etTryesGPRS->setCurrentIndex(3);
    page.etTryesServer->setCurrentIndex(2);
    page.cbZTime->setCurrentIndex(5);
    page.etSIM1Phone->clear();
    page.SetDefaults();
    EXPECT_EQ(page.etTryesGPRS->currentIndex(), 0);
    EXPECT_EQ(page.etTryesServer->currentIndex(), 0);
    EXPECT_EQ(page.cbZTime->currentIndex(), 0);
    EXPECT_EQ(page.etSIM1Phone->text(), "*99#");
    EXPECT_EQ(page.etPauseGPRS->text(), "300");
    EXPECT_EQ(page.etPauseServer->text(), "015");

    page.CheckSIMLink->setChecked(true);
    EXPECT_EQ(page.gbServer2->title(), "IP адрес и порт для SIM 2");
    page.CheckSIMLink->setChecked(false);
    EXPECT_EQ(page.gbServer1->title(), "Основные IP адрес и порт сервера");
    EXPECT_EQ(page.gbServer2->title(), "Резервные IP адрес и порт сервера");
}

// The binding box is always shown, but among these builds it is usable, and stays checked, only on
// 4.330. Elsewhere SetUpForFirmware disables and unchecks it. Compact 2.x builds alone show the
// tries and server pause fields. Port and user defaults differ between generations, and the port
// tooltip mirrors the port default.
TEST(GprsPage, SetUpFollowsTheFirmware) {
    struct Case {
        Firmware fw;
        bool zTime, compactFields, backup, roaming, simLinkUsable;
        const char* port;
        const char* user;
    };
    const Case cases[] = {
        {{2, 41}, false, true, false, false, false, "3057", "gdata"},
        {{4, 180}, true, false, false, false, false, "3058", "gprs"},
        {{4, 185}, true, false, true, false, false, "3058", "gprs"},
        {{4, 311}, true, false, true, true, false, "3058", "gprs"},
        {{4, 320}, true, false, true, true, false, "3058", "gprs"},
        {{4, 330}, true, false, true, true, true, "3058", "gprs"},
        {{5, 100}, true, false, true, true, false, "3058", "gprs"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.fw.V) + "." + std::to_string(c.fw.B));
        TformGPRS page;
        page.CheckSIMLink->setChecked(true);
        page.SetUpForFirmware(c.fw, true);
        EXPECT_EQ(!page.cbZTime->isHidden(), c.zTime);
        EXPECT_EQ(!page.lbcbZTimeUnit->isHidden(), c.zTime);
        EXPECT_EQ(!page.etPauseServer->isHidden(), c.compactFields);
        EXPECT_EQ(!page.lbetTryesGPRS->isHidden(), c.compactFields);
        EXPECT_EQ(!page.gbServer2->isHidden(), c.backup);
        EXPECT_EQ(page.lbetSIM1IP->text(), c.backup ? "IP адрес сервера 1" : "IP адрес сервера");
        EXPECT_EQ(page.lbetSIM1Port->text(), c.backup ? "Порт сервера 1" : "Порт сервера");
        EXPECT_EQ(!page.RoumCheck->isHidden(), c.roaming);
        EXPECT_FALSE(page.CheckSIMLink->isHidden());
        EXPECT_EQ(page.CheckSIMLink->isEnabled(), c.simLinkUsable);
        EXPECT_EQ(page.lbCheckSIMLink->isEnabled(), c.simLinkUsable);
        EXPECT_EQ(page.CheckSIMLink->isChecked(), c.simLinkUsable);
        EXPECT_EQ(TformIncl::Hint(page.etSIM1Port), c.port);
        EXPECT_EQ(TformIncl::Hint(page.etSIM2Login), c.user);
        EXPECT_EQ(page.etSIM1Port->toolTip(), c.port);
    }
}

// Loading drops control characters such as tab and \x01, and clamps pauses exactly as typing does.
TEST(GprsPage, SettingsFileValuesAreKeptSafeAndInLimits) {
    IniFile ini;
    ini.WriteString("formGPRS", "etSIM1IP", "10.0\t.0.1");
    ini.WriteString("formGPRS", "etSIM1ADDR", "apn\x01x");
    ini.WriteString("formGPRS", "etPauseGPRS", "30");
    ini.WriteString("formGPRS", "etPauseServer", "900");
    TformGPRS page;
    page.LoadFromIni(ini);
    EXPECT_EQ(page.etSIM1IP->text(), "10.0.0.1");
    EXPECT_EQ(page.etSIM1ADDR->text(), "apnx");
    EXPECT_EQ(page.etPauseGPRS->text(), "060");
    EXPECT_EQ(page.etPauseServer->text(), "600");
}

// Clamping and password padding show on every text change, setText included. Blanks inside a
// password become '0', and a typed "010" still shows the server minimum.
TEST(GprsPage, PausesAndPasswordFollowEveryChangeWithoutWaitingForEditingToFinish) {
    struct Case {
        const char* field;
        bool typed; // key by key, else set as a read or a settings file does
        const char* text;
        const char* shown;
    };
    const Case cases[] = {
        {"etPauseGPRS", false, "30", "060"},       {"etPauseGPRS", false, "900", "600"},
        {"etPauseGPRS", true, "700", "600"},       {"etPauseServer", false, "5", "015"},
        {"etPauseServer", true, "010", "015"},     {"etSIM1SPSWD", false, "ab", "ab000000"},
        {"etSIM1SPSWD", false, "a b", "a0b00000"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.field) + " " + c.text);
        TformGPRS page;
        auto* edit = page.findChild<QLineEdit*>(c.field);
        ASSERT_NE(edit, nullptr);
        edit->clear();
        if (c.typed) {
            edit->setCursorPosition(0);
            TypeText(edit, c.text);
        } else {
            edit->setText(c.text);
        }
        EXPECT_EQ(edit->displayText(), c.shown);
    }
}
