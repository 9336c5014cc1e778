/*
 * Exercises the history page through the main window's controller against a simulated device whose
 * long waits cost no real time. The tests cover erasing with and without the minute wait, a
 * refused or unsupported erase, the grid layout and paging buttons for each firmware, and stopping
 * a read of all older pages by Esc or by the progress window's cancel button. ShellRig starts a
 * zero-latency simulator for a firmware and panel type and sends the connect dialog's demo start
 * to the simulator's port. It also gives the dialog a skipping clock, then connects through the
 * demo port name. ReadHistory selects the history page and reads it, which fills the first screen
 * of events that the paging and erase tests rely on.
 */
#include "q9/forms/fProgress.h"
#include "q9/history/HistoryDecode.h"
#include "q9/history/fHistory.h"
#include "q9/shell/VQ9FormsController.h"
#include "q9/shell/fConnect.h"
#include "q9/shell/fMain.h"
#include "sim/Simulator.h"

#include "support/RecordingDialogs.h"
#include "support/SkippingClock.h"

#include <QCoreApplication>
#include <QKeyEvent>
#include <QPushButton>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTimer>
#include <QTreeWidget>

#include <gtest/gtest.h>

namespace {

// The program's window and page controller on a simulated device; long
// fixed waits pass at once on the clock.
struct ShellRig {
    Simulator sim;
    QTemporaryDir dir;
    RecordingDialogs dialogs;
    SkippingClock clock;
    std::unique_ptr<TFormMain> window;
    TVQ9FormsController* c = nullptr;
    TFormHistory* page = nullptr;

    explicit ShellRig(const char* firmware, quint8 panelType = 0x98)
        : sim([&] {
              SimOptions o;
              o.firmware = firmware;
              o.panelType = panelType;
              o.latencyMs = 0;
              o.baud = 0;
              o.eraseMs = 0;
              return o;
          }()) {
        QString error;
        EXPECT_TRUE(sim.Start(&error)) << error.toStdString();
        TFormConnect::Environment env;
        env.clock = &clock;
        // The demo start hook ignores its error out-parameter and returns the running simulator's
        // port, so connecting to the demo port name reaches this simulator.
        env.startDemo = [this](QString*) { return sim.PortName(); };
        const QString folder = dir.path() + "/";
        window = std::make_unique<TFormMain>(dialogs, folder, QString());
        window->SetController(std::make_unique<TVQ9FormsController>(*window, dialogs, folder, env));
        c = window->Controller();
        page = static_cast<TFormHistory*>(c->Page(TVQ9FormsController::History));
        TVQ9FormsController::ConnectionRequest request;
        request.port = kDemoPortName;
        request.masterKey = "1234";
        request.dialWindow = false;
        c->SetConnected(c->ConnectTo(request));
        // Only an EXPECT, so a failed connect still lets each test reach its own assertions.
        EXPECT_NE(c->DeviceController(), nullptr);
    }
    void ReadHistory() {
        c->SelectPage(TVQ9FormsController::History);
        c->ReadCurrentPage();
    }
};

} // namespace

TEST(HistoryShell, EraseWaitsTheMinuteOnlyForTheSlowFlash) {
    struct Case {
        quint8 panelType;
        bool slowFlash;
    } const cases[] = {{0x98, true}, {0xB8, false}};
    for (const Case& k : cases) {
        ShellRig r("REV 11.004.335", k.panelType);
        ASSERT_EQ(r.c->DeviceController()->FlashKind(), k.slowFlash ? 2 : 1);
        r.ReadHistory();
        ASSERT_EQ(r.page->Store().Size(), 32);
        r.sim.ClearLog();
        // The clock skips fixed waits instead of sleeping, so the elapsed difference is the time
        // the erase asked to wait, not the test's real duration.
        const qint64 before = r.clock.ElapsedMs();
        EXPECT_TRUE(r.c->EraseHistoryWithWaiting());
        const qint64 waited = r.clock.ElapsedMs() - before;
        EXPECT_EQ(waited >= 60000, k.slowFlash) << waited;
        // The log is cleared just before erasing, so frames from connecting and reading are not
        // counted and exactly one erase frame must remain.
        EXPECT_TRUE(r.sim.ReceivedFrames().filter("+erase").size() == 1);
        r.sim.WithDevice([](DeviceModel& d) { EXPECT_EQ(d.History().Stored(), 0); });
        EXPECT_TRUE(r.page->Store().IsEmpty());
        // After the erase, row 1 is blank while row 0 still holds the extended column titles.
        EXPECT_EQ(r.page->Row(r.page->StringGrid1, 1)[0], "");
        EXPECT_EQ(r.page->Row(r.page->StringGrid1, 0), history::ExtendedTitles());
        EXPECT_TRUE(r.window->tv1->isEnabled());
        EXPECT_FALSE(r.c->Busy());
    }
}

TEST(HistoryShell, EraseTheDeviceRefusesIsReportedAsNotDone) {
    ShellRig r("REV 11.004.335", 0xB8);
    // The simulator answers the erase command with ERROR; the stored history must stay on the
    // device and the connection must stay up.
    r.sim.AnswerWith("erase", "ERROR");
    EXPECT_FALSE(r.c->EraseHistoryWithWaiting());
    r.sim.WithDevice([](DeviceModel& d) { EXPECT_GT(d.History().Stored(), 0); });
    EXPECT_NE(r.c->DeviceController(), nullptr);
    EXPECT_FALSE(r.c->Busy());
}

// Firmware without an erase command: nothing is sent, the grids keep what
// they show, and the user is told instead of a silent "done".
TEST(HistoryShell, EraseOnFirmwareWithoutTheCommandSaysSoAndKeepsThePage) {
    for (const char* firmware : {"REV 11.004.099", "REV 11.002.040"}) {
        SCOPED_TRACE(firmware);
        ShellRig r(firmware);
        ASSERT_NE(r.c->DeviceController(), nullptr);
        // A marker value in row 1 shows whether the grid was cleared by the refused erase.
        r.page->StringGrid1->setItem(1, 0, new QTableWidgetItem(QStringLiteral("17")));
        r.sim.ClearLog();
        r.dialogs.warnings.clear();
        EXPECT_FALSE(r.c->EraseHistoryWithWaiting());
        EXPECT_TRUE(r.sim.ReceivedFrames().filter("erase", Qt::CaseInsensitive).isEmpty())
            << r.sim.ReceivedFrames().join(' ').toStdString();
        EXPECT_EQ(r.page->Row(r.page->StringGrid1, 1)[0], "17");
        ASSERT_EQ(r.dialogs.warnings.size(), 1);
        EXPECT_TRUE(r.dialogs.warnings[0].contains("не умеет стирать историю"));
        EXPECT_FALSE(r.c->Busy());
    }
}

TEST(HistoryShell, LayoutAndButtonsFollowTheLink) {
    ShellRig r("REV 11.004.335");
    EXPECT_FALSE(r.page->StringGrid1->isHidden());
    EXPECT_TRUE(r.page->StringGrid3->isHidden());
    EXPECT_FALSE(r.page->Button2->isHidden());
    r.ReadHistory();
    EXPECT_EQ(r.page->Row(r.page->StringGrid1, 1)[0], "119");
    r.c->HistoryPage(true);
    // The first read left PageStart at 88, so one step back moves it by 32 to 56, and the store
    // now holds two pages, 64 events.
    EXPECT_EQ(r.page->PageStart, 56);
    EXPECT_EQ(r.page->Store().Size(), 64);
    EXPECT_TRUE(r.page->Button2->isEnabled());
    EXPECT_TRUE(r.page->btnBackward->isEnabled());
    r.c->Disconnect();
    // Disconnect empties the store and turns every history button off.
    EXPECT_TRUE(r.page->Store().IsEmpty());
    for (QPushButton* b :
         {r.page->btnBackward, r.page->Button2, r.page->btnClear, r.page->Button1, r.page->Button3})
        EXPECT_FALSE(b->isEnabled()) << b->objectName().toStdString();

    ShellRig compact("REV 11.002.041");
    EXPECT_TRUE(compact.page->StringGrid1->isHidden());
    EXPECT_FALSE(compact.page->StringGrid3->isHidden());
    EXPECT_TRUE(compact.page->Button2->isHidden());
    EXPECT_TRUE(compact.page->Button3->isHidden());
    compact.ReadHistory();
    // 120 events: an older page exists, and after it the oldest is reached.
    EXPECT_EQ(compact.page->Row(compact.page->StringGrid3, 1)[0], "119");
    EXPECT_TRUE(compact.page->btnBackward->isEnabled());
    // Three backward steps reach the oldest events: the backward button goes off and row 1 starts
    // at event 23.
    compact.c->HistoryPage(true);
    compact.c->HistoryPage(true);
    compact.c->HistoryPage(true);
    EXPECT_FALSE(compact.page->btnBackward->isEnabled());
    EXPECT_EQ(compact.page->Row(compact.page->StringGrid3, 1)[0], "23");
}

TEST(HistoryShell, ReadAllStopsOnEscAndWithoutALink) {
    ShellRig r("REV 11.004.335");
    r.ReadHistory();
    ASSERT_EQ(r.page->PageStart, 88);
    // Esc waits in the queue; the first page read lets it through.
    QCoreApplication::postEvent(r.page,
                                new QKeyEvent(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier));
    r.page->ReadAllBackwards();
    EXPECT_TRUE(r.page->StopFlag);
    // The stop leaves PageStart at 56, exactly one 32-event step back from 88.
    EXPECT_EQ(r.page->PageStart, 56);
    r.c->Disconnect();
    r.page->ReadAllBackwards(); // returns at once: the button is off with the link
    // The flag left by the Esc no longer reads true after this call.
    EXPECT_FALSE(r.page->StopFlag);
}

TEST(HistoryShell, CancelInTheProgressWindowEndsTheWholeReadAll) {
    ShellRig r("REV 11.004.335");
    r.ReadHistory();
    ASSERT_EQ(r.page->PageStart, 88);
    // "Отмена" as soon as the first older page shows its progress window.
    QTimer::singleShot(0, r.window.get(), [&r] {
        if (auto* progress = r.window->findChild<TFormProgress*>())
            progress->CancelButton()->click();
    });
    r.page->ReadAllBackwards();
    EXPECT_TRUE(r.page->StopFlag);
    EXPECT_GE(r.page->PageStart, 56); // no page after the cancelled one
    // Busy must be cleared even though the command ended by cancellation.
    EXPECT_FALSE(r.c->Busy());
}
