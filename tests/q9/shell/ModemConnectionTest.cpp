/*
 * Drives the program's controller against a simulated device reached through a modem call, using
 * ModemRig, which only switches SimProgramRig's options to modem mode. Each test starts the
 * simulator and connects through the rig's Connect. It then checks what the controller, its link,
 * the connect button and the recorded dialogs and log show after the call drops, after the access
 * code is refused, or when a second command is tried while one still waits for the device.
 */
#include "SimProgramRig.h"

#include <QTimer>

#include <gtest/gtest.h>

#include <functional>

namespace {

struct ModemRig : SimProgramRig {
    // Same options as the cable rig but with the modem flag set, so the rig's Connect also
    // supplies a phone number.
    static SimOptions Options() { return SimProgramRig::Options(true); }
    explicit ModemRig(const SimOptions& options = Options()) : SimProgramRig(options) {}
};

} // namespace

TEST(ModemConnection, CallDroppedDuringAPageCommandDisconnects) {
    ModemRig r;
    ASSERT_TRUE(r.sim.Start());
    ASSERT_TRUE(r.Connect());
    EXPECT_TRUE(r.c->ModemConnection());
    EXPECT_TRUE(r.sim.InCall());
    EXPECT_EQ(r.c->DeviceController()->BuildNumber(), 335);

    // The drop is only noticed when the next command talks to the device, so a page read follows
    // it.
    r.sim.DropCall();
    r.c->ReadCurrentPage();
    EXPECT_EQ(r.c->DeviceController(), nullptr);
    EXPECT_EQ(r.c->Link(), nullptr);
    EXPECT_FALSE(r.c->ModemConnection());
    EXPECT_TRUE(r.window.tbConnect->isEnabled());
    EXPECT_TRUE(r.dialogs.errorWindows.empty());  // a dropped call shows no errors window
}

TEST(ModemConnection, RefusedAccessCodeRefusesTheConnectionAsOnTheCable) {
    ModemRig r;
    ASSERT_TRUE(r.sim.Start());
    EXPECT_FALSE(r.Connect(QStringLiteral("4321")));  // the device answers "NOK"
    // The refused key was still sent to the device in its identify frame.
    EXPECT_TRUE(r.sim.ReceivedFrames().contains("+id4321"));
    EXPECT_TRUE(r.LogTexts().contains("Неверный мастер-ключ")) << r.LogTexts().join('|').toStdString();
    EXPECT_EQ(r.c->DeviceController(), nullptr);
    EXPECT_EQ(r.c->Link(), nullptr);
    EXPECT_TRUE(r.window.tbConnect->isEnabled());
}

TEST(ModemConnection, NoSecondCommandStartsWhileOneWaitsForTheDevice) {
    SimOptions options = ModemRig::Options();
    options.latencyMs = 10;  // the clock command waits, keeping the window alive meanwhile
    ModemRig r(options);
    ASSERT_TRUE(r.sim.Start());
    ASSERT_TRUE(r.Connect());
    ASSERT_TRUE(r.window.tbRead->isEnabled());

    const std::vector<std::pair<const char*, std::function<void()>>> second = {
        {"read page", [&] { r.window.tbRead->trigger(); }},
        {"write page", [&] { r.window.tbWrite->trigger(); }},
        {"read all", [&] { r.window.tbReadAll->trigger(); }},
        {"write all", [&] { r.window.tbWriteAll->trigger(); }},
        {"disconnect", [&] { r.window.tbDisconnect->trigger(); }},
        {"connect", [&] { r.c->Connect(); }},
        {"sync", [&] { r.c->SyncTime(); }},
        {"reboot", [&] { r.c->Reboot(); }},
        {"terminal", [&] { EXPECT_FALSE(r.window.SendTerminalCommand("v")); }},
    };
    // Set by the timer only if the event loop ran while SyncTime waited; the assertion after
    // SyncTime relies on it.
    bool tried = false;
    QTimer::singleShot(0, &r.window, [&] {
        for (const auto& [name, command] : second) {
            SCOPED_TRACE(name);
            command();
        }
        tried = true;
    });
    // Cleared first so the frame count covers only SyncTime and whatever the nine queued commands
    // manage to send.
    r.sim.ClearLog();
    const int dialogsBefore = r.dialogs.dialogsShown;
    r.c->SyncTime();
    ASSERT_TRUE(tried) << "the wait did not let the window work";
    const QStringList frames = r.sim.ReceivedFrames();
    // Exactly one frame, the clock command's, shows that every command tried from the timer was
    // turned away without reaching the device.
    ASSERT_EQ(frames.size(), 1) << frames.join('|').toStdString();
    EXPECT_TRUE(frames.first().startsWith("+AS\"")) << frames.first().toStdString();
    EXPECT_EQ(r.dialogs.dialogsShown, dialogsBefore);
    EXPECT_FALSE(r.dialogs.warnings.join('|').contains("синхронизировать")) << "the clock was set";
    ASSERT_NE(r.c->DeviceController(), nullptr);
    EXPECT_TRUE(r.sim.InCall());

    // Once the first has ended, the next runs.
    r.sim.ClearLog();
    r.window.tbRead->trigger();
    EXPECT_GT(r.sim.ReceivedFrames().size(), 1);
}
