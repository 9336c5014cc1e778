#include "link/ModemWorker.h"
#include "shell/VQ9FormsController.h"
#include "shell/fMain.h"
#include "sim/Simulator.h"

#include "support/RecordingDialogs.h"
#include "support/SkippingClock.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

// The program through a modem call to the simulated device, over a real
// pseudo-terminal.
TEST(ModemConnection, CallDroppedDuringAPageCommandDisconnects) {
    SimOptions options;
    options.modem = true;
    options.registration = QStringLiteral(" 0, 5");  // roaming, written with a blank
    options.dialDelayMs = 30;
    options.latencyMs = 0;
    options.baud = 0;
    Simulator sim(options);
    ASSERT_TRUE(sim.Start());

    QTemporaryDir dir;
    const QString folder = dir.path() + "/";
    RecordingDialogs dialogs;
    SkippingClock clock;
    TFormConnect::Environment env;
    env.clock = &clock;
    TFormMain window(dialogs, folder, {});
    window.SetController(std::make_unique<TVQ9FormsController>(window, dialogs, folder, env));
    TVQ9FormsController& c = *window.Controller();

    TVQ9FormsController::ConnectionRequest request;
    request.port = sim.PortName();
    request.modem = true;
    request.phone = QStringLiteral("89001234567");
    request.masterKey = QStringLiteral("1234");
    request.dialWindow = false;
    ASSERT_TRUE(c.ConnectTo(request));
    c.SetConnected(true);
    EXPECT_TRUE(c.ModemConnection());
    EXPECT_TRUE(sim.InCall());
    EXPECT_EQ(c.DeviceController()->BuildNumber(), 335);

    sim.DropCall();
    c.ReadCurrentPage();
    EXPECT_EQ(c.DeviceController(), nullptr);
    EXPECT_EQ(c.Link(), nullptr);
    EXPECT_FALSE(c.ModemConnection());
    EXPECT_TRUE(window.tbConnect->isEnabled());
    EXPECT_TRUE(dialogs.errorWindows.empty());  // a dropped call shows no errors window
}
