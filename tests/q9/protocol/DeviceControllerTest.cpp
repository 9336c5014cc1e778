/*
 * Exercises TDeviceController through Rig, which wires the controller to a ScriptedLink that
 * answers each frame, a recording log, a fake host and a page registry. Each test builds a fresh
 * Rig, adjusts the scripted version, panel byte or replies, and identifies. It then clears the
 * recorded frames, log and timer so the asserts see only the call under test. The expectations pin
 * down identification across firmware texts, the error and log wordings, how device-wide commands
 * turn the host poll timer off and back on, and how pages dispatch by class and firmware row.
 */
#include "q9/link/Exceptions.h"
#include "q9/protocol/DeviceController.h"

#include "support/FakeHost.h"
#include "support/RecordingLog.h"
#include "support/ScriptedLink.h"

#include <QTimer>

#include <gtest/gtest.h>

namespace {

// A scripted device: answers "v" with its version, "typepan" with its panel
// byte (or not at all), "id" with OK for the right key, and every other frame
// with the reply given for it, or plain OK.
struct Rig {
    ScriptedLink link;
    RecordingLog log;
    FakeHost host;
    TPageOperations pages;
    FakeClock clock;
    // Declared last because members are built in declaration order, so the link, log, host, pages
    // and clock it takes already exist when it is constructed.
    TDeviceController controller{link, &log, host, pages, clock};

    // The default identifies as version 4, build 335, as the second test checks; tests overwrite
    // version and panelType before calling Identify.
    QString version = "REV 11.004.335";
    QString panelType = "C7";  // empty: no answer
    QString masterKey = "1234";
    std::map<QString, QString> replies;

    Rig() {
        // The lambda reads the fields through this at call time, so changing version, panelType or
        // replies after construction changes the answers.
        link.answer = [this](const QString& frame) -> QString {
            if (frame == "+v\r")
                return version.isEmpty() ? QString() : ">" + version + "\r\nOK\r\n";
            if (frame == "+typepan\r")
                return panelType.isEmpty() ? QString() : ">" + panelType + "\r\nOK\r\n";
            // Only the exact frame built from masterKey gets OK; a +id9999 frame, for example,
            // gets NOK.
            if (frame.startsWith("+id"))
                return frame == "+id" + masterKey + "\r" ? "OK\r\n" : "NOK\r\n";
            const auto it = replies.find(frame);
            // Frames with no scripted reply get a bare OK, so commands succeed unless a test
            // scripts otherwise.
            return it != replies.end() ? it->second : QStringLiteral("\r\nOK\r\n");
        };
    }
    bool Identify(const QString& key = "1234") { return controller.IdentifyDevice(key); }
    // Gathers captions of log entries whose kind is error; this is the log's view, separate from
    // controller.Errors(), which parameter reads and writes fill.
    QStringList Errors() const {
        QStringList out;
        for (const auto& e : log.Entries())
            if (e.kind == "error")
                out << e.caption;
        return out;
    }
};

} // namespace

TEST(DeviceController, IdentificationAcrossFirmwareEdges) {
    struct Case {
        const char* version;
        const char* panelType;
        bool adcBoard;
        bool ok;
        const char* error;
        QStringList frames;
        int processor, flash, adc;
    };
    // Each row gives the scripted texts, the exact frames expected in order and the resulting
    // Device() kinds. The 312 and 313 rows show the +id exchange appearing between those builds.
    // With an ADC board at build 192 the panel byte is never asked for. A silent panel is tried
    // three times, which is tolerated at build 170 but fails at 200. A panel byte that does not
    // parse fails after one try.
    const Case cases[] = {
        {"REV 11.004.312", "C7", false, true, "", {"+v\r", "+typepan\r"}, 1, 2, 0},
        {"REV 11.004.313", "C7", false, true, "", {"+v\r", "+id1234\r", "+typepan\r"}, 1, 2, 0},
        {"REV 11.004.192", "C7", true, true, "", {"+v\r"}, 1, 1, 1},
        {"REV 11.004.193", "9C", true, true, "", {"+v\r", "+typepan\r"}, 3, 2, 1},
        {"REV 11.004.193", "40", true, true, "", {"+v\r", "+typepan\r"}, 2, 2, 1},
        {"REV 11.004.193", "39", true, true, "", {"+v\r", "+typepan\r"}, 1, 1, 0},  // 00 111 001
        {"REV 11.004.193", "F8", false, true, "", {"+v\r", "+typepan\r"}, 1, 1, 1},
        {"REV 11.004.170", "", false, true, "", {"+v\r", "+typepan\r", "+typepan\r", "+typepan\r"}, 1, 1, 0},
        {"REV 11.004.200", "", false, false, "Не удалось прочитать тип передающей панели",
         {"+v\r", "+typepan\r", "+typepan\r", "+typepan\r"}, 1, 1, 0},
        {"REV 11.004.200", "ZZ", false, false, "Не удалось прочитать тип передающей панели",
         {"+v\r", "+typepan\r"}, 1, 1, 0},
        // Only 11.004 and 11.002.0 texts are accepted, whatever V the text gives.
        {"REV 11.005.100", "C7", false, false, "Неверная версия прошивки", {"+v\r"}, 0, 0, 0},
        {"REV 11.002.041", "C7", false, true, "", {"+v\r"}, 1, 1, 0},
        {"REV 11.003.335", "C7", false, false, "Неверная версия прошивки", {"+v\r"}, 0, 0, 0},
        {"REV 12.004.335", "C7", false, false, "Неверная версия прошивки", {"+v\r"}, 0, 0, 0},
        {"GSM 11.004.335", "C7", false, false, "Неверная версия прошивки", {"+v\r"}, 0, 0, 0},
        {"REV 11.004.3x5", "C7", false, false, "'3x5' is not a valid integer value", {"+v\r"}, 1, 1, 0},
        {"REV 11.0x4.11.004.335", "C7", false, true, "", {"+v\r", "+id1234\r", "+typepan\r"}, 1, 2, 0},
        {"", "C7", false, false, "Не смогли прочесть версию", {"+v\r", "+v\r", "+v\r"}, 0, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.version) + " / " + c.panelType);
        // A fresh Rig per case keeps sent frames, log entries and host state from carrying over
        // between rows.
        Rig r;
        r.version = c.version;
        r.panelType = c.panelType;
        // The ADC board choice is set before Identify, since it changes both the frames sent and
        // HasAdc.
        r.controller.SetAdcBoardChosen(c.adcBoard);
        EXPECT_EQ(r.Identify(), c.ok);
        EXPECT_EQ(r.link.sent, c.frames);
        EXPECT_EQ(r.Errors(), c.ok ? QStringList{} : QStringList{c.error});
        EXPECT_EQ(r.controller.Device().ProcessorKind, c.processor);
        EXPECT_EQ(r.controller.Device().FlashKind, c.flash);
        EXPECT_EQ(r.controller.Device().HasAdc, c.adc);
        // The host's battery mode is expected to follow HasAdc in every row, failed ones included.
        EXPECT_EQ(r.host.batteryMode, c.adc);
        // The hardware panel shows the static text for exactly the kinds checked above.
        EXPECT_EQ(r.host.status[TControllerHost::HardwarePanel], r.controller.HardwareText());
        // Identification turns the poll timer off once and back on once, whether it succeeds or
        // fails.
        EXPECT_EQ(r.host.timer, (std::vector<bool>{false, true}));
    }
}

TEST(DeviceController, IdentificationTakesVersionAndBuildAndShowsTheText) {
    Rig r;
    ASSERT_TRUE(r.Identify());
    EXPECT_EQ(r.controller.VersionNumber(), 4);
    EXPECT_EQ(r.controller.BuildNumber(), 335);
    EXPECT_EQ(r.host.status[TControllerHost::VersionPanel], "REV 11.004.335");
    EXPECT_EQ(r.log.Entries()[0].caption, "Читаем версию");
    // The fourth entry, after the opening caption and the logged frames of the +v exchange,
    // carries the version text in black.
    const auto& versionLine = r.log.Entries()[3];
    EXPECT_EQ(versionLine.caption, "Прочли версию");
    EXPECT_EQ(versionLine.texts, QStringList{"REV 11.004.335"});
    EXPECT_EQ(versionLine.color, logcolor::Black);
    // The default C7 panel byte yields processor 1, flash 2 and no ADC, the kinds of the first
    // table row, rendered as this text.
    EXPECT_EQ(r.host.status[TControllerHost::HardwarePanel], "PIC18F6525 M45PE16 without ADC");
}

TEST(DeviceController, WrongMasterKeyRefusesTheConnection) {
    Rig r;
    // A refused key is not retried: one +id frame is sent, then the connection is refused with a
    // logged error.
    EXPECT_FALSE(r.Identify("9999"));
    EXPECT_EQ(r.Errors(), QStringList{"Неверный мастер-ключ"});
    EXPECT_EQ(r.link.sent, (QStringList{"+v\r", "+id9999\r"}));  // one attempt only
    // The +id exchange waits 3000 ms for its reply.
    EXPECT_EQ(r.link.waits.back(), 3000);
}

TEST(DeviceController, HardwareTextExamples) {
    // HardwareText joins processor, flash and ADC words; an unknown kind index becomes Unknown,
    // while processor 7 with flash -1 leaves only the ADC word.
    EXPECT_EQ(TDeviceController::HardwareText(2, 1, 1), "PIC18F6527 AT45DB161D with ADC");
    EXPECT_EQ(TDeviceController::HardwareText(0, 2, 0), "Unknown M45PE16 without ADC");
    EXPECT_EQ(TDeviceController::HardwareText(3, 0, 1), "PIC18F67K22 Unknown with ADC");
    EXPECT_EQ(TDeviceController::HardwareText(7, -1, 0), "without ADC");
}

TEST(DeviceController, CheckAliveJudgesTheVersionAndLeavesThePollOff) {
    struct Case {
        const char* version;
        int outcome;  // 1 true, 0 false, -1 raises
    };
    // An accepted version yields true, silence or foreign text yields false, and 11.002.041 raises
    // TCommException instead.
    const Case cases[] = {{"REV 11.004.335", 1}, {"", 0}, {"XYZ", 0}, {"REV 11.002.041", -1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.version);
        Rig r;
        r.version = c.version;
        if (c.outcome < 0)
            EXPECT_THROW(r.controller.CheckAlive(), TCommException);
        else
            EXPECT_EQ(r.controller.CheckAlive(), c.outcome == 1);
        // CheckAlive turns the poll timer off and never turns it back on, even when it raises.
        EXPECT_EQ(r.host.timer, std::vector<bool>{false});
    }
}

TEST(DeviceController, DeleteHistoryPerFirmware) {
    struct Case {
        const char* version;
        QStringList frames;
    };
    // 11.004 builds send the lower-case erase and 11.002 builds the upper-case one; the refused
    // firmware and build 099 send nothing, yet still log the caption.
    const Case cases[] = {
        {"REV 11.004.335", {"+erase\r"}},
        {"REV 11.003.100", {}},  // refused at identification: no firmware, nothing sent
        {"REV 11.002.041", {"+ERASE\r"}},
        {"REV 11.002.035", {"+ERASE\r"}},
        {"REV 11.004.099", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.version);
        Rig r;
        r.version = c.version;
        // The result is not checked, so the refused firmware row still goes on to DeleteHistory.
        r.Identify();
        // Clearing frames, log and timer here leaves only what DeleteHistory itself records.
        r.link.sent.clear();
        r.log.Clear();
        r.host.timer.clear();
        r.controller.DeleteHistory();
        EXPECT_EQ(r.link.sent, c.frames);
        EXPECT_EQ(r.log.Entries().front().caption, "Удаление истории!");
        EXPECT_TRUE(r.Errors().isEmpty());
        // The poll is stopped and restored even when no frame is sent.
        EXPECT_EQ(r.host.timer, (std::vector<bool>{false, true}));
        if (c.frames.isEmpty())
            EXPECT_EQ(r.log.Entries().size(), 1u);
        else
            EXPECT_EQ(r.link.waits.back(), 120000);
    }
}

TEST(DeviceController, DeleteHistoryFailureIsLoggedNotRaised) {
    Rig r;
    r.Identify();
    r.replies["+erase\r"] = "ERROR\r\n";
    // An ERROR reply becomes a logged error; DeleteHistory still returns normally.
    r.controller.DeleteHistory();
    EXPECT_EQ(r.Errors(), QStringList{"Ошибка при удалении истории!"});
}

TEST(DeviceController, SyncTimeSendsThePcClockAndWarnsOnFailure) {
    struct Case {
        const char* version;
        const char* reply;
        QStringList frames;
        bool warned;
    };
    // 11.004 firmware uses the AS command and 11.002.035 the T command. A NOK reply is tried three
    // times before the warning. 11.002.040 is accepted yet sends no clock frame and warns at once.
    const Case cases[] = {
        {"REV 11.004.335", "\r\nOK\r\n", {"+AS\"15/06/01,09:05:07+00\"\r"}, false},
        {"REV 11.002.035", "\r\nOK\r\n", {"+T\"15/06/01,09:05:07+00\"\r"}, false},
        {"REV 11.004.335", "NOK\r\n", QStringList(3, "+AS\"15/06/01,09:05:07+00\"\r"), true},
        {"REV 11.002.040", "\r\nOK\r\n", {}, true},  // accepted firmware without a clock command
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.version);
        Rig r;
        r.version = c.version;
        ASSERT_TRUE(r.Identify());
        r.link.sent.clear();
        r.host.timer.clear();
        // Replacing the answer after Identify gives every later frame this case's reply; c is
        // captured by reference and outlives the call.
        r.link.answer = [&](const QString&) { return QString(c.reply); };
        r.controller.SyncTime();
        EXPECT_EQ(r.link.sent, c.frames);
        EXPECT_EQ(r.host.warnings,
                  c.warned ? QStringList{"Не смогли \n\rсинхронизировать время!"} : QStringList{});
        EXPECT_EQ(r.host.timer, (std::vector<bool>{false, true}));
    }
}

TEST(DeviceController, DeviceWideCommandsStopThePollAndRestoreIt) {
    Rig r;
    r.Identify();
    r.link.sent.clear();
    r.host.timer.clear();
    r.controller.RebootPanel();
    r.controller.TestOutputsOn();
    r.controller.TestOutputsOff();
    EXPECT_EQ(r.link.sent, (QStringList{"+reset\r", "+OUTS03\r", "+OUTS00\r"}));
    // Each of the three commands brackets its exchange with the poll turned off, then on.
    EXPECT_EQ(r.host.timer, (std::vector<bool>{false, true, false, true, false, true}));
    // Only one cursor pair appears after three commands, so only the reboot shows the busy cursor.
    EXPECT_EQ(r.host.cursor, (std::vector<bool>{true, false}));

    // A link failure still gives the cursor and the poll back.
    r.host.timer.clear();
    // Every send now raises, as a dropped modem call would.
    r.link.answer = [](const QString&) -> QString { throw TModemException("NO CARRIER"); };
    EXPECT_THROW(r.controller.RebootPanel(), TModemException);
    // The exception passes out of RebootPanel, yet the timer and cursor are restored on the way
    // out.
    EXPECT_EQ(r.host.timer, (std::vector<bool>{false, true}));
    EXPECT_EQ(r.host.cursor, (std::vector<bool>{true, false, true, false}));
}

TEST(DeviceController, SaveToEepromFailureAddsItsWriteError) {
    Rig r;
    r.version = "REV 11.002.041";
    r.Identify();
    // On 11.002.041, saving is the +J frame; an ERROR reply adds a write error naming the EEPROM
    // parameter to controller.Errors().
    r.replies["+J\r"] = "ERROR\r\n";
    r.controller.SaveToEeprom();
    EXPECT_EQ(r.controller.Errors(),
              QStringList{"Ошибка при записи параметра \"Сохранение параметров EEPROM\""});
    EXPECT_TRUE(r.log.Captions().contains("Пишу \"Сохранение параметров EEPROM\""));
    // ClearErrors empties the list so the second, successful save can be checked on its own.
    r.controller.ClearErrors();
    r.replies.clear();
    r.controller.SaveToEeprom();
    EXPECT_TRUE(r.controller.Errors().isEmpty());
}

TEST(DeviceController, ErrorListWordings) {
    Rig r;
    // Read and write errors quote the parameter name; AddWriteErrorText appends its detail after a
    // colon.
    r.controller.AddReadError("Номер объекта");
    r.controller.AddWriteError("IP адрес");
    r.controller.AddWriteErrorText("Мастер-ключ", "должен быть числом");
    EXPECT_EQ(r.controller.Errors(),
              (QStringList{"Ошибка при чтении параметра \"Номер объекта\"",
                           "Ошибка при записи параметра \"IP адрес\"",
                           "Ошибка при записи параметра \"Мастер-ключ\": должен быть числом"}));
    // LogReading and LogWriting each add one quoted caption to the log.
    r.controller.LogReading("Номер объекта");
    r.controller.LogWriting("IP адрес");
    EXPECT_EQ(r.log.Captions(), (QStringList{"Читаю \"Номер объекта\"", "Пишу \"IP адрес\""}));
}

namespace {

// A page sequence of three parameters, as the pages build theirs.
void ReadThree(TDeviceController& c, QObject&) {
    // The progress total is announced before the first read, and one step follows each parameter
    // whether its read succeeded or not.
    c.ProgressStart(3);
    for (const char* word : {"o", "hsparam", "slowcid"}) {
        c.LogReading(word);
        QString value;
        // A failed read only records an error; the loop goes on to the next parameter.
        if (!c.Device().ReadParam(word, value))
            c.AddReadError(word);
        c.ProgressStep();
    }
}

} // namespace

TEST(DeviceController, CancelStopsThePageBeforeTheNextParameter) {
    Rig r;
    // Registers ReadThree as the read operation for QObject pages on any firmware, with no write
    // operation.
    r.pages.Add("QObject", [](const Firmware&) { return true; }, ReadThree, {});
    r.Identify();
    r.link.sent.clear();
    // onStep runs as the host shows each progress step; setting cancelled at position 1 acts like
    // pressing the cancel button after the first parameter.
    r.host.onStep = [](FakeProgress& p) {
        if (p.position == 1)
            p.cancelled = true;  // "Отмена" pressed while the first step was shown
    };
    QObject page;
    // The stop comes out of ReadPage as TStopException, and only the first parameter's frame was
    // sent.
    EXPECT_THROW(r.controller.ReadPage(page), TStopException);
    EXPECT_EQ(r.link.sent, QStringList{"+o\r"});
    EXPECT_EQ(r.host.progressWindows, 1);
}

TEST(DeviceController, ReadPageRunsAllStepsAndCollectsErrors) {
    Rig r;
    r.pages.Add("QObject", [](const Firmware&) { return true; }, ReadThree, {});
    r.Identify();
    r.link.sent.clear();
    // The reply has no OK, so hsparam fails on every attempt.
    r.replies["+hsparam\r"] = "ERROR";
    r.host.timer.clear();
    QObject page;
    r.controller.ReadPage(page);
    EXPECT_EQ(r.host.timer, (std::vector<bool>{false, true}));  // no keep-alive in between
    // One +o, three +hsparam attempts and one +slowcid make five frames.
    EXPECT_EQ(r.link.sent.size(), 1 + 3 + 1);  // one failed word is tried three times
    // Only hsparam is listed; the other two reads succeed.
    EXPECT_EQ(r.controller.Errors(), QStringList{"Ошибка при чтении параметра \"hsparam\""});
}

TEST(DeviceController, PagesDispatchByClassAndFirstMatchingFirmwareRow) {
    Rig r;
    QStringList ran;
    // Each call makes an operation that records its name; ran is captured by reference and name by
    // value, so the operation stays valid after op returns.
    auto op = [&](const char* name) {
        return [&ran, name](TDeviceController&, QObject&) { ran << name; };
    };
    // Rows are tried in the order added, and the first whose predicate holds for the identified
    // firmware runs; an empty operation means that direction does nothing.
    r.pages.Add("QTimer", [](const Firmware& f) { return f.V >= 3 && f.B >= 100 && f.B <= 125; },
                op("read 100-125"), op("write 100-125"));
    r.pages.Add("QTimer", [](const Firmware& f) { return f.IsCompact(); }, op("read compact"), {});
    r.pages.Add("QTimer", [](const Firmware& f) { return (f.V >= 4 && f.B >= 134) || f.V > 4; },
                op("read current"), op("write current"));
    r.pages.Add("QObject", [](const Firmware& f) { return f.V == 2 && f.B == 41; }, op("events"), {});

    struct Case {
        const char* version;
        QStringList ran;
    };
    // Build 110 of version 4 falls in the first row. 11.002.041 and 11.002.035 take the compact
    // row, and 041 also matches the QObject row. 11.004.335 is past the first row's range and
    // reaches the third. 11.002.040 matches no row, so nothing runs.
    const Case cases[] = {
        {"REV 11.004.110", {"read 100-125", "write 100-125"}},
        {"REV 11.002.041", {"read compact", "events"}},
        {"REV 11.002.035", {"read compact"}},
        {"REV 11.004.335", {"read current", "write current"}},
        {"REV 11.002.040", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.version);
        Rig rig;
        // The registry is copied into a fresh Rig so every version is identified from scratch.
        rig.pages = r.pages;
        rig.version = c.version;
        ASSERT_TRUE(rig.Identify());
        ran.clear();
        QTimer timerPage;
        QObject eventsPage;
        rig.controller.ReadPage(timerPage);
        rig.controller.WritePage(timerPage);
        rig.controller.ReadPage(eventsPage);
        rig.controller.WritePage(eventsPage);
        EXPECT_EQ(ran, c.ran);
        // Four progress windows open even when a page runs nothing.
        EXPECT_EQ(rig.host.progressWindows, 4);
    }
}
