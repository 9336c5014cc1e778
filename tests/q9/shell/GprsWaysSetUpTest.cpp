/*
 * Checks that the GPRS and communication-ways pages reshape themselves to the firmware of a
 * connected simulated device, and that they read their values through the program's own page
 * controller. ProgramRig starts a fast simulator for one firmware string and builds the main
 * window with its controller in a temporary folder. Connect then opens a cable connection to the
 * simulator's port with the default master key. The page accessors cast the controller's pages to
 * their form types, so the rig must be built, and for the first test connected, before any page is
 * inspected.
 */
#include "q9/pages/fGPRS.h"
#include "q9/pages/fWays.h"
#include "q9/forms/Controls.h"
#include "common/ProgramDefaults.h"
#include "q9/shell/VQ9FormsController.h"
#include "q9/shell/fMain.h"
#include "sim/Simulator.h"

#include "q9/pages/SimPageRig.h"
#include "support/RecordingDialogs.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// The program connected by cable to a simulated device of the given firmware.
struct ProgramRig {
    QTemporaryDir dir;
    RecordingDialogs dialogs;
    Simulator sim;
    std::unique_ptr<TFormMain> window;
    TVQ9FormsController* c = nullptr;

    explicit ProgramRig(const char* firmware) : sim(FastSimOptions(firmware)) {
        QString error;
        // A failed Start is reported with the simulator's error text but does not stop
        // construction; the window and its controller share the same folder and recording dialogs.
        EXPECT_TRUE(sim.Start(&error)) << error.toStdString();
        const QString folder = dir.path() + "/";
        window = std::make_unique<TFormMain>(dialogs, folder, QString());
        window->SetController(std::make_unique<TVQ9FormsController>(*window, dialogs, folder));
        c = window->Controller();
    }
    bool Connect() {
        TVQ9FormsController::ConnectionRequest request;
        request.port = sim.PortName();
        request.masterKey = defaults::kMasterKey;
        const bool ok = c->ConnectTo(request);
        // The controller is marked connected only when ConnectTo succeeded, and the same result
        // goes back to the caller.
        c->SetConnected(ok);
        return ok;
    }
    // The pages are looked up by controller slot and cast without a check, so each slot and its
    // form type must match.
    TformGPRS& Gprs() const { return *static_cast<TformGPRS*>(c->Page(TVQ9FormsController::Gprs)); }
    TformWays& Ways() const { return *static_cast<TformWays*>(c->Page(TVQ9FormsController::Ways)); }
};

} // namespace

TEST(GprsWaysSetUp, PagesFollowTheConnectedFirmware) {
    struct Case {
        const char* firmware;
        bool compact;
        int family;
        bool backup;
        bool simLink;
    };
    // Compact firmware hides the time box, the first Ways panel, the LAN and direction groups, and
    // gets the other port hint. Only the newest firmware shows the second server group and enables
    // the SIM link check box; each row also gives the Ways family number the page must report.
    const Case cases[] = {{"REV 11.002.041", true, 0, false, false},
                          {"REV 11.004.170", false, 1, false, false},
                          {"REV 11.004.335", false, 2, true, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.firmware);
        ProgramRig r(c.firmware);
        ASSERT_TRUE(r.Connect());
        TformGPRS& g = r.Gprs();
        EXPECT_EQ(g.cbZTime->isHidden(), c.compact);
        EXPECT_EQ(g.etTryesGPRS->isHidden(), !c.compact);
        EXPECT_EQ(TformIncl::Hint(g.etSIM1Port), c.compact ? "3057" : "3058");
        EXPECT_EQ(g.gbServer2->isHidden(), !c.backup);
        EXPECT_EQ(g.CheckSIMLink->isEnabled(), c.simLink);
        TformWays& w = r.Ways();
        EXPECT_EQ(w.Family(), c.family);
        EXPECT_EQ(w.Panel[0]->isHidden(), c.compact);
        EXPECT_EQ(w.lan->isHidden(), c.compact);
        EXPECT_EQ(w.gbDirection->isHidden(), c.compact);
        EXPECT_EQ(w.ExtendedLayout(), !c.compact);

        // Both pages read through the program's own controller.
        ASSERT_TRUE(r.sim.SetParameter(c.compact ? "k" : "IPadr", "10.20.30.40"));
        r.c->SelectPage(TVQ9FormsController::Gprs);
        r.c->ReadCurrentPage();
        EXPECT_EQ(g.etSIM1IP->text(), "10.20.30.40");
        r.c->SelectPage(TVQ9FormsController::Ways);
        r.c->ReadCurrentPage();
        // The Ways read has no value check of its own; it passes when no errors window was
        // collected.
        EXPECT_TRUE(r.dialogs.errorWindows.empty());
        r.c->Disconnect();
    }
}

TEST(GprsWaysSetUp, WrongNumberBoxGoesThroughTheProgramsDialogs) {
    ProgramRig r("REV 11.004.335");
    TformWays& w = r.Ways();
    // No connection is made: the error comes from editing the page alone, with "+7" typed as the
    // number before the wired-pulse kind is chosen.
    w.SetKind(0, 1);
    w.etP[0]->setText("+7");
    w.cb[0]->setCurrentIndex(TformWays::kWiredPulse);
    EXPECT_EQ(r.dialogs.errors, QStringList{"Неправильно введен номер!"});
}
