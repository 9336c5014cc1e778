/*
 * Drives the device controller's identification and device-wide commands against a simulator
 * reached through a real pseudo-terminal, then compares the frames the simulator received with the
 * frames expected. Each test builds a SimRig, which starts the simulator with no latency, baud or
 * restart delay, opens the link on the simulator's port and wires the controller to that link, a
 * recording log, a fake host and the pages.
 */
#include "q9/link/ComPortWorker.h"
#include "q9/protocol/DeviceController.h"
#include "sim/Simulator.h"

#include "support/FakeHost.h"
#include "support/RecordingLog.h"

#include <gtest/gtest.h>

namespace {

// The controller against the simulated device over a real pseudo-terminal.
struct SimRig {
    Simulator sim;
    TComPortWorker link{true};
    RecordingLog log;
    FakeHost host;
    TPageOperations pages;
    // Declared after link, log, host and pages, so those members are already built when the
    // controller receives them; moving this field above them would hand it unconstructed objects.
    TDeviceController controller{link, &log, host, pages};

    explicit SimRig(SimOptions options) : sim(Fast(std::move(options))) {
        QString error;
        EXPECT_TRUE(sim.Start(&error)) << error.toStdString();
        link.OpenPort(sim.PortName());
    }
    static SimOptions Fast(SimOptions o) {
        o.latencyMs = 0;
        o.baud = 0;
        o.restartMs = 0;
        return o;
    }
};

SimOptions Device(const char* firmware, quint8 panelType = 0xC7, const char* key = "1234") {
    SimOptions o;
    o.firmware = firmware;
    o.panelType = panelType;
    o.masterKey = key;
    return o;
}

} // namespace

TEST(IdentifyOnSimulator, FirmwareEdges) {
    struct Case {
        const char* firmware;
        quint8 panelType;
        bool typepanFails;
        bool ok;
        QStringList frames;
        int processor, flash;
    };
    // Each row gives the frames expected during identification: REV 11.004.312 sends only +v and
    // +typepan, while 11.004.313 adds +id1234, 11.004.192 stops after +v, and 11.003.335 fails
    // with both kinds left at zero.
    const Case cases[] = {
        {"REV 11.004.312", 0xC7, false, true, {"+v", "+typepan"}, 1, 2},
        {"REV 11.004.313", 0xC7, false, true, {"+v", "+id1234", "+typepan"}, 1, 2},
        {"REV 11.004.192", 0x9C, false, true, {"+v"}, 1, 1},
        {"REV 11.004.193", 0x9C, false, true, {"+v", "+typepan"}, 3, 2},
        {"REV 11.004.170", 0x9C, true, true, {"+v", "+typepan", "+typepan", "+typepan"}, 1, 1},
        {"REV 11.004.200", 0x9C, true, false, {"+v", "+typepan", "+typepan", "+typepan"}, 1, 1},
        {"REV 11.003.335", 0xC7, false, false, {"+v"}, 0, 0},
        {"REV 11.002.041", 0xC7, false, true, {"+v"}, 1, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.firmware);
        SimRig r(Device(c.firmware, c.panelType));
        // With typepan answered ERROR, the rows expect three +typepan frames; identification still
        // succeeds for 11.004.170 but fails for 11.004.200.
        if (c.typepanFails)
            r.sim.AnswerWith("typepan", "ERROR");
        EXPECT_EQ(r.controller.IdentifyDevice("1234"), c.ok);
        QStringList frames = r.sim.ReceivedFrames();
        // Trimming strips the line ending from each received frame, so the table can hold bare
        // commands.
        for (QString& f : frames)
            f = f.trimmed();
        EXPECT_EQ(frames, c.frames);
        EXPECT_EQ(r.controller.Device().ProcessorKind, c.processor);
        EXPECT_EQ(r.controller.Device().FlashKind, c.flash);
    }
}

TEST(IdentifyOnSimulator, MasterKeyIsChecked) {
    SimRig r(Device("REV 11.004.335", 0x98, "4321"));
    // The same rig is reused: after the wrong key is refused, identifying with the simulator's own
    // key still succeeds.
    EXPECT_FALSE(r.controller.IdentifyDevice("1234"));
    EXPECT_TRUE(r.controller.IdentifyDevice("4321"));
    EXPECT_EQ(r.controller.HardwareText(), "PIC18F67K22 M45PE16 with ADC");
}

TEST(IdentifyOnSimulator, DeviceWideCommandsAgainstTheDevice) {
    SimRig r(Device("REV 11.004.335"));
    ASSERT_TRUE(r.controller.IdentifyDevice("1234"));
    r.sim.ClearLog();
    r.controller.SyncTime();
    EXPECT_TRUE(r.host.warnings.isEmpty());
    r.controller.TestOutputsOn();
    r.controller.TestOutputsOff();
    r.controller.DeleteHistory();
    EXPECT_TRUE(r.log.Captions().contains("Удаление истории!"));
    QStringList frames = r.sim.ReceivedFrames();
    ASSERT_EQ(frames.size(), 4);
    EXPECT_TRUE(frames[0].startsWith("+AS\""));
    EXPECT_EQ(frames.mid(1), (QStringList{"+OUTS03", "+OUTS00", "+erase"}));

    // A device that refuses the clock: the warning, and nothing else.
    r.sim.AnswerWith("AS", "ERROR");
    r.controller.SyncTime();
    EXPECT_EQ(r.host.warnings, QStringList{"Не смогли \n\rсинхронизировать время!"});
}
