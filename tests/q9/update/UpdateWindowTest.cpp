/*
 * Tests the update window. It covers whether an update is offered for a board and version, how the
 * offer is shown, and how leaving behaves after success, after failure, during a long device wait,
 * when the worker cannot start, and before it reports. The window reaches the rest of the program
 * only through TUpdateHooks, and Calls turns those into an ordered log so each test can check the
 * exact sequence on leaving. The worker runs on its own thread. ServeUntilDone or a polling loop
 * processes events so the worker's calls reach the window, and the rig clock measures how long
 * leaving takes in compressed milliseconds.
 */
#include "q9/update/fUpdateIns.h"

#include "UpdateRig.h"
#include "support/FastClock.h"

#include "common/Exception.h"

#include <QElapsedTimer>
#include <QLabel>
#include <QMainWindow>
#include <QProgressBar>
#include <QPushButton>
#include <QtTest/QTest>

namespace {

struct Calls {
    QStringList log;
    QString versionPanel;
    // Returns six callbacks in the order TUpdateHooks takes them. All but the version callback
    // append to log; that one stores the shown version apart. Info keeps only the text up to the
    // first "\r\n".
    TUpdateHooks Hooks() {
        return {[this](bool on) { log << QString("timer %1").arg(on); },
                [this](const QString& v) { versionPanel = v; },
                [this] { log << "leave"; },
                [this] { log << "disconnect"; },
                [this](const QString& text) { log << "info " + text.section("\r\n", 0, 0); },
                [this] { log << "reconnect"; }};
    }
};

// Serves the worker's calls as they come until it has ended.
void ServeUntilDone(const TformUpdateIns& window) {
    QElapsedTimer guard;
    guard.start();
    while (window.WorkerRunning() && guard.elapsed() < 60000)
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 100);
    ASSERT_FALSE(window.WorkerRunning());
}

// The offer for the rig's device, as after connecting to REV 11.004.300.
void ShowOffer(TformUpdateIns& window, UpdateRig& rig) {
    // The processor, flash and ADC values come from the identified simulator device, so the offer
    // check sees what a real connection reports.
    ASSERT_TRUE(window.UpdateApplies(rig.controller.ProcessorKind(), rig.controller.FlashKind(),
                                     "REV 11.004.300", rig.controller.HasAdc()));
    window.ShowUpdate(rig.controller, "REV 11.004.300");
}

// A link that refuses to go to another thread.
class UnmovableLink final : public TCommunication {
public:
    int GetTimeout() const override { return 2000; }
    bool Send(const QString&) override { return false; }
    bool WaitFor(QString&, const QString&, int) override { return false; }
    bool WaitReply(QString&, const QString&, int) override { return false; }
    bool WaitAny(QString&, const QStringList&, int) override { return false; }
    // Every transfer fails at once and the move throws, so the window's handing of the link to a
    // worker fails before any I/O.
    void MoveToThread(QThread*) override {
        throw TException(QStringLiteral("the port cannot change threads"));
    }
};

} // namespace

TEST(UpdateWindow, OfferByHardwareAndVersion) {
    FastClock clock;
    TformUpdateIns window(nullptr, clock);
    struct Case {
        int processor, flash, adc;
        const char* version;
        bool offered;
    };
    // Only the first case is offered: a version already current, no ADC, another board or an empty
    // version each rule the update out.
    const Case cases[] = {
        {3, 2, 1, "REV 11.004.300", true},
        {3, 2, 1, "REV 11.004.335", false},
        {3, 2, 0, "REV 11.004.300", false},
        {1, 1, 1, "REV 11.004.300", false}, // only the placeholder for that board
        {3, 2, 1, "", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(window.UpdateApplies(c.processor, c.flash, c.version, c.adc), c.offered)
            << c.processor << c.flash << c.adc << c.version;
    EXPECT_EQ(window.CaptionAddition(), QString());
}

TEST(UpdateWindow, EscOnTheOfferLeavesAsTheExitButtonDoes) {
    UpdateRig rig;
    QMainWindow main;
    Calls calls;
    TformUpdateIns window(&main, rig.clock);
    window.SetHooks(calls.Hooks());
    ASSERT_NO_FATAL_FAILURE(ShowOffer(window, rig));
    // Showing the offer disables the main window; the check after Esc proves leaving enables it
    // again.
    ASSERT_FALSE(main.isEnabled());
    QTest::keyClick(&window, Qt::Key_Escape);
    EXPECT_TRUE(calls.log.contains("leave")) << calls.log.join('|').toStdString();
    EXPECT_TRUE(main.isEnabled()) << "the main window is not left disabled";
    EXPECT_TRUE(window.isHidden());
}

TEST(UpdateWindow, SuccessfulUpdateThenReconnect) {
    UpdateRig rig;
    QMainWindow main;
    Calls calls;
    TformUpdateIns window(&main, rig.clock);
    window.SetHooks(calls.Hooks());
    ASSERT_NO_FATAL_FAILURE(ShowOffer(window, rig));
    EXPECT_FALSE(main.isEnabled());
    EXPECT_EQ(window.lbOldName->text(), "REV 11.004.300");
    EXPECT_EQ(window.lbNewName->text(), "REV 11.004.335");
    EXPECT_TRUE(window.btnUpdateVer->isEnabled());
    EXPECT_TRUE(window.lbTimeAfter->isHidden());

    QTest::mouseClick(window.btnUpdateVer, Qt::LeftButton);
    // State is Started at once, before any event lets the worker report.
    EXPECT_EQ(window.UpdateState(), TUpdateView::Started);
    ServeUntilDone(window);
    EXPECT_EQ(window.UpdateState(), TUpdateView::Done);
    EXPECT_EQ(window.lbError->text(), "Перепрошивка успешно завершена!");
    EXPECT_EQ(window.btnExit->text(), "Завершить перепрошивку");
    EXPECT_TRUE(window.btnExit->isEnabled());
    EXPECT_FALSE(window.btnUpdateVer->isEnabled());
    EXPECT_TRUE(window.lbNewName->isHidden());
    EXPECT_EQ(window.RzProgressBar1->value(), 539);
    EXPECT_EQ(calls.versionPanel, "REV 11.004.335");
    EXPECT_EQ(rig.sim.Firmware(), "REV 11.004.335");

    QTest::mouseClick(window.btnExit, Qt::LeftButton);
    // Leaving after success gives timer off, leave, disconnect, the notice (first line only), then
    // reconnect. The notice appears only after success.
    EXPECT_EQ(calls.log, QStringList({"timer 0", "leave", "disconnect",
                                      "info После перепрошивки НЕОБХОДИМО ОЧИСТИТЬ ИСТОРИЮ ПАНЕЛИ!",
                                      "reconnect"}));
    EXPECT_TRUE(window.ReconnectRequested());
    EXPECT_TRUE(main.isEnabled());
    EXPECT_TRUE(window.isHidden());
}

TEST(UpdateWindow, FailureCountsDownThenReconnects) {
    UpdateRig rig;
    rig.sim.AnswerWith("BE", "ERROR");
    QMainWindow main;
    Calls calls;
    TformUpdateIns window(&main, rig.clock);
    window.SetHooks(calls.Hooks());
    ASSERT_TRUE(window.UpdateApplies(3, 2, "REV 11.004.300", 1));
    window.ShowUpdate(rig.controller, "REV 11.004.300");
    QTest::mouseClick(window.btnUpdateVer, Qt::LeftButton);
    ServeUntilDone(window);
    EXPECT_EQ(window.UpdateState(), TUpdateView::Failed);
    EXPECT_EQ(window.lbError->text(), "В процессе перепрошивки возникли ошибки!");
    EXPECT_EQ(window.lbError->palette().color(QPalette::WindowText), QColor(Qt::red));
    EXPECT_FALSE(window.btnUpdateVer->isEnabled());

    const qint64 before = rig.clock.ElapsedMs();
    QTest::mouseClick(window.btnExit, Qt::LeftButton);
    // Leaving after a failure runs a countdown of at least 20 s on the rig clock; the label keeps
    // the text of its last second.
    EXPECT_GE(rig.clock.ElapsedMs() - before, 20000);
    EXPECT_EQ(calls.log, QStringList({"timer 0", "leave", "disconnect", "reconnect"}));
    EXPECT_EQ(window.lbError->text(), "До выхода осталось 1 сек...");
    EXPECT_TRUE(window.ReconnectRequested());
}

TEST(UpdateWindow, LeavingDuringALongDeviceWaitTakesOnlyTheCountdown) {
    // The device erases for an hour: the worker waits out its longest replies.
    UpdateRig rig("REV 11.004.300", [](SimOptions& o) { o.flashEraseMs = 3600000; });
    QMainWindow main;
    Calls calls;
    TformUpdateIns window(&main, rig.clock);
    window.SetHooks(calls.Hooks());
    ASSERT_NO_FATAL_FAILURE(ShowOffer(window, rig));
    QTest::mouseClick(window.btnUpdateVer, Qt::LeftButton);
    QElapsedTimer guard;
    guard.start();
    // Polls until the erase command has gone out, so the worker sits in its long wait for the
    // erase reply when exit is clicked.
    while (!rig.Frames().contains("BE") && guard.elapsed() < 30000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    ASSERT_TRUE(rig.Frames().contains("BE"));
    ASSERT_TRUE(window.btnExit->isEnabled());

    const qint64 before = rig.clock.ElapsedMs();
    QTest::mouseClick(window.btnExit, Qt::LeftButton);
    const qint64 took = rig.clock.ElapsedMs() - before;
    EXPECT_GE(took, TformUpdateIns::kExitCountdownS * 1000);
    // Far less than one of the loader's 45 s waits beyond the countdown.
    EXPECT_LT(took, TformUpdateIns::kExitCountdownS * 1000 + 1000);
    EXPECT_FALSE(window.WorkerRunning());
    EXPECT_EQ(calls.log, QStringList({"timer 0", "leave", "disconnect", "reconnect"}));
    EXPECT_TRUE(main.isEnabled());
    EXPECT_TRUE(window.isHidden());
}

TEST(UpdateWindow, WorkerThatCannotStartLeavesTheExitEnabled) {
    RigClock clock;
    UnmovableLink link;
    RecordingLog log;
    FakeHost host;
    TPageOperations pages;
    TDeviceController controller(link, &log, host, pages, clock);
    QMainWindow main;
    Calls calls;
    TformUpdateIns window(&main, clock);
    window.SetHooks(calls.Hooks());
    ASSERT_TRUE(window.UpdateApplies(3, 2, "REV 11.004.300", 1));
    window.ShowUpdate(controller, "REV 11.004.300");

    QTest::mouseClick(window.btnUpdateVer, Qt::LeftButton);
    // The link throws on the move, so no worker runs and the window goes straight to Failed with
    // exit enabled.
    EXPECT_FALSE(window.WorkerRunning());
    EXPECT_EQ(window.UpdateState(), TUpdateView::Failed);
    EXPECT_EQ(window.lbError->text(), "В процессе перепрошивки возникли ошибки!");
    ASSERT_TRUE(window.btnExit->isEnabled());

    QTest::mouseClick(window.btnExit, Qt::LeftButton);
    // No "timer 0" entry here, unlike the runs where the worker started.
    EXPECT_EQ(calls.log, QStringList({"leave", "disconnect", "reconnect"}));
    EXPECT_TRUE(main.isEnabled());
    EXPECT_TRUE(window.isHidden());
}

TEST(UpdateWindow, ExitBeforeTheWorkerReportsLeavesAsAfterAFailure) {
    UpdateRig rig;
    QMainWindow main;
    Calls calls;
    TformUpdateIns window(&main, rig.clock);
    window.SetHooks(calls.Hooks());
    ASSERT_NO_FATAL_FAILURE(ShowOffer(window, rig));
    // No events between the two: the worker has not been heard from yet.
    window.StartUpdate();
    ASSERT_EQ(window.UpdateState(), TUpdateView::Started);
    const qint64 before = rig.clock.ElapsedMs();
    // Called directly with no events processed: leaving still ends the worker within the countdown
    // plus a second, and the hooks run as in the cannot-start case.
    window.ExitClicked();
    EXPECT_LT(rig.clock.ElapsedMs() - before, TformUpdateIns::kExitCountdownS * 1000 + 1000);
    EXPECT_FALSE(window.WorkerRunning());
    EXPECT_EQ(calls.log, QStringList({"leave", "disconnect", "reconnect"}));
    EXPECT_TRUE(main.isEnabled());
    EXPECT_TRUE(window.isHidden());
}
