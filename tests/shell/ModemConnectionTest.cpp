/*
 * Drives the main window and its TVQ9FormsController through a modem call to a Simulator over a
 * pseudo-terminal. ModemRig builds the simulator, a temporary folder, recording dialogs and a
 * FastClock, then gives the controller that clock through its environment; Connect fills a
 * ConnectionRequest and passes the result to SetConnected. The tests cover a call dropped during a
 * page command, a refused master key, and a wait that keeps the window working while refusing any
 * second command.
 */
#include "link/ModemWorker.h"
#include "shell/VQ9FormsController.h"
#include "shell/fMain.h"
#include "sim/Simulator.h"

#include "support/FastClock.h"
#include "support/RecordingDialogs.h"

#include <QTemporaryDir>
#include <QTimer>
#include <QTreeWidget>

#include <gtest/gtest.h>

#include <functional>

namespace {

// The program through a modem call to the simulated device, over a real
// pseudo-terminal.
struct ModemRig {
    // Members are built in declaration order, so dir and dialogs already exist when window's
    // constructor takes dialogs and Folder().
    Simulator sim;
    QTemporaryDir dir;
    RecordingDialogs dialogs;
    FastClock clock;
    TFormMain window;
    // Points at the controller that window owns; it is read back after SetController in the
    // constructor.
    TVQ9FormsController* c;

    static SimOptions Options() {
        SimOptions options;
        options.modem = true;
        options.registration = QStringLiteral(" 0, 5");  // roaming, written with a blank
        options.dialDelayMs = 30;
        options.latencyMs = 0;
        options.baud = 0;
        return options;
    }

    explicit ModemRig(const SimOptions& options = Options())
        : sim(options), window(dialogs, Folder(), {}) {
        TFormConnect::Environment env;
        env.clock = &clock;
        window.SetController(std::make_unique<TVQ9FormsController>(window, dialogs, Folder(), env));
        c = window.Controller();
    }
    QString Folder() const { return dir.path() + "/"; }

    bool Connect(const QString& masterKey = QStringLiteral("1234")) {
        TVQ9FormsController::ConnectionRequest request;
        request.port = sim.PortName();
        request.modem = true;
        request.phone = QStringLiteral("89001234567");
        request.masterKey = masterKey;
        request.dialWindow = false;
        const bool connected = c->ConnectTo(request);
        // Connect reports ConnectTo's result and also hands it to SetConnected.
        c->SetConnected(connected);
        return connected;
    }

    // Collects column 0 of each top-level row of the window's log.
    QStringList LogTexts() const {
        QStringList out;
        for (int i = 0; i < window.tvLog->topLevelItemCount(); ++i)
            out << window.tvLog->topLevelItem(i)->text(0);
        return out;
    }
};

} // namespace

TEST(ModemConnection, CallDroppedDuringAPageCommandDisconnects) {
    ModemRig r;
    ASSERT_TRUE(r.sim.Start());
    ASSERT_TRUE(r.Connect());
    EXPECT_TRUE(r.c->ModemConnection());
    EXPECT_TRUE(r.sim.InCall());
    // Build 335 comes from the simulator's version reply, showing the device session is up.
    EXPECT_EQ(r.c->DeviceController()->BuildNumber(), 335);

    // After the call is dropped, the next page read must tear down both the device controller and
    // the link and leave the connect button enabled.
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
    // The simulator must have received the identification frame carrying the wrong key, and the
    // log must record the refusal.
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

    // Each second command is tried from a zero-delay timer, which can fire only while SyncTime
    // waits inside the event loop; none may send a frame or show a dialog.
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
    bool tried = false;
    QTimer::singleShot(0, &r.window, [&] {
        for (const auto& [name, command] : second) {
            SCOPED_TRACE(name);
            command();
        }
        tried = true;
    });
    r.sim.ClearLog();
    const int dialogsBefore = r.dialogs.dialogsShown;
    r.c->SyncTime();
    // tried is set only if the timer ran, proving the wait processed events.
    ASSERT_TRUE(tried) << "the wait did not let the window work";
    const QStringList frames = r.sim.ReceivedFrames();
    // After ClearLog exactly one frame, the clock set, reached the simulator, so all nine attempts
    // were refused.
    ASSERT_EQ(frames.size(), 1) << frames.join('|').toStdString();
    EXPECT_TRUE(frames.first().startsWith("+AS\"")) << frames.first().toStdString();
    EXPECT_EQ(r.dialogs.dialogsShown, dialogsBefore);
    EXPECT_FALSE(r.dialogs.warnings.join('|').contains("синхронизировать")) << "the clock was set";
    ASSERT_NE(r.c->DeviceController(), nullptr);
    EXPECT_TRUE(r.sim.InCall());

    // Once the first has ended, the next runs.
    r.sim.ClearLog();
    // With SyncTime finished, a page read must go through and send more than one frame.
    r.window.tbRead->trigger();
    EXPECT_GT(r.sim.ReceivedFrames().size(), 1);
}
