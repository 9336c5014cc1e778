/*
 * Checks the firmware update path through the main window. OfferRig starts a simulator with a
 * given firmware caption, points the demo port at it, and answers every connect dialog with that
 * port, so ConnectCommand connects without a person. Connecting to older firmware opens the update
 * window and holds the main window until the update ends and the program reconnects. Current
 * firmware opens nothing, and UpdateFromFile flashes a hex file chosen in its dialog.
 */
#include "q9/shell/VQ9FormsController.h"
#include "q9/shell/fConnect.h"
#include "q9/shell/fMain.h"
#include "sim/Simulator.h"
#include "q9/update/fUpdateIns.h"

#include "support/FastClock.h"
#include "support/RecordingDialogs.h"
#include "q9/update/UpdateRig.h"

#include <QComboBox>
#include <QElapsedTimer>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTreeWidget>

#include <gtest/gtest.h>

namespace {

// The program connected through its connect command to a simulated device.
struct OfferRig {
    QTemporaryDir dir;
    Simulator sim;
    FastClock clock;
    RecordingDialogs dialogs;
    std::unique_ptr<TFormMain> window;
    TVQ9FormsController* c = nullptr;
    // Counts connect dialogs answered, so a test can tell a reconnect made without the dialog from
    // one made through it.
    int connectDialogs = 0;

    explicit OfferRig(const QString& firmware) : sim(UpdateRig::Options(firmware)) {
        EXPECT_TRUE(sim.Start());
        TFormConnect::Environment env;
        env.clock = &clock;
        env.listPorts = [] { return QStringList(); };
        env.startDemo = [this](QString*) { return sim.PortName(); };
        // Any dialog other than the connect dialog is rejected, which keeps unexpected dialogs
        // from blocking the test.
        dialogs.onExec = [this](QDialog& d) -> int {
            auto* connect = qobject_cast<TFormConnect*>(&d);
            if (!connect)
                return QDialog::Rejected;
            ++connectDialogs;
            connect->ComPorts->setEditText(kDemoPortName);
            connect->rb1->setChecked(true);
            return QDialog::Accepted;
        };
        window = std::make_unique<TFormMain>(dialogs, dir.path() + "/", "vkflsh");
        window->SetController(
            std::make_unique<TVQ9FormsController>(*window, dialogs, dir.path() + "/", env));
        c = window->Controller();
    }
};

} // namespace

TEST(UpdateOffer, NewerCarriedImageIsOfferedAndTheProgramReconnectsAfterIt) {
    OfferRig rig("REV 11.004.300");
    rig.window->ConnectCommand();
    TformUpdateIns& update = *rig.window->UpdateWindow();
    ASSERT_TRUE(update.isVisible());
    // While the offer is open the main window is disabled and the controller busy, so no other
    // command can start.
    EXPECT_FALSE(rig.window->isEnabled());
    EXPECT_TRUE(rig.c->Busy());
    EXPECT_EQ(update.lbOldName->text(), "REV 11.004.300");
    EXPECT_EQ(update.lbNewName->text(), "REV 11.004.335");

    QTest::mouseClick(update.btnUpdateVer, Qt::LeftButton);
    QElapsedTimer guard;
    guard.start();
    // The update runs on a worker; events are pumped in 100 ms waits until it stops, with 60 s as
    // the limit, so a stuck worker fails the test instead of hanging it.
    while (update.WorkerRunning() && guard.elapsed() < 60000)
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 100);
    ASSERT_EQ(update.UpdateState(), TUpdateView::Done);
    EXPECT_EQ(rig.window->StatusPanelText(TControllerHost::VersionPanel), "REV 11.004.335");

    QTest::mouseClick(update.btnExit, Qt::LeftButton);
    // Exit shows exactly one information dialog before the reconnect.
    EXPECT_EQ(rig.dialogs.informations.size(), 1);
    // Connected again without the dialog, to the new firmware, with nothing more to offer.
    EXPECT_EQ(rig.connectDialogs, 1);
    ASSERT_NE(rig.c->DeviceController(), nullptr);
    EXPECT_EQ(rig.c->DeviceController()->BuildNumber(), 335);
    EXPECT_FALSE(update.isVisible());
    EXPECT_TRUE(rig.window->isEnabled());
    EXPECT_FALSE(rig.c->Busy());
    EXPECT_FALSE(update.ReconnectRequested());
}

TEST(UpdateOffer, CurrentFirmwareIsNotOfferedAndTheCaptionStays) {
    OfferRig rig("REV 11.004.335");
    rig.window->ConnectCommand();
    ASSERT_NE(rig.c->DeviceController(), nullptr);
    EXPECT_FALSE(rig.window->UpdateWindow()->isVisible());
    EXPECT_TRUE(rig.window->isEnabled());
    EXPECT_FALSE(rig.c->Busy());
    EXPECT_FALSE(rig.window->windowTitle().contains("Update"));
    // The update menu of current.ini's service word, with its bar.
    EXPECT_TRUE(rig.window->mnuUpdateFromFile->isVisible() == rig.window->UpdateMenuUnlocked());
}

TEST(UpdateOffer, UpdateFromAFileChosenInItsDialog) {
    OfferRig rig("REV 11.004.335");
    rig.window->ConnectCommand();
    ASSERT_NE(rig.c->DeviceController(), nullptr);
    const QString path = rig.dir.filePath("fw.hex");
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // The caption line is dropped with mid(1), so the file holds only the hex records, joined with
    // CRLF.
    file.write(SmallImage(12).mid(1).join("\r\n").toLatin1());
    file.close();
    // Replaces the connect answerer: now only the insertion dialog is accepted, with the path
    // filled in.
    rig.dialogs.onExec = [&](QDialog& d) -> int {
        auto* dialog = qobject_cast<TformUpdateInsertion*>(&d);
        if (!dialog)
            return QDialog::Rejected;
        dialog->etPath->setText(path);
        return QDialog::Accepted;
    };
    rig.c->UpdateFromFile();
    EXPECT_EQ(rig.sim.Firmware(), "REV 11.004.399");
    // (13 - 1) / 8 + 103 is 1 + 103, so the maximum is 104.
    EXPECT_EQ(rig.window->progressBar->maximum(), (13 - 1) / 8 + 103); // 12 rows and the title row
    EXPECT_EQ(rig.window->progressBar->value(), rig.window->progressBar->maximum());
    EXPECT_FALSE(rig.c->Busy());
    // After the update Timer1 runs and tv1 is enabled again.
    EXPECT_TRUE(rig.window->Timer1.isActive());
    EXPECT_TRUE(rig.window->tv1->isEnabled());
}
