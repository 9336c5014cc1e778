/*
 * Tests the background update worker against the simulated device. Each test builds an UpdateRig
 * and gives its controller and clock to a TUpdateThread along with a RecordingView. RunToEnd then
 * runs the worker while the test's thread serves the view's calls. Results come from three places:
 * the worker's Result, what the view recorded, and the frames the simulator received, which
 * BlockNumbers reduces to block numbers. Faults come in through the simulator. Stops come in
 * through the view's onStep and onStatus callbacks, which fire on the test's thread during the
 * run. Several tests then use the controller directly, which shows the worker handed the link back
 * to this thread.
 */
#include "q9/update/UpdateThread.h"

#include "UpdateRig.h"

#include <QEventLoop>
#include <QRegularExpression>
#include <QTimer>

#include <functional>

namespace {

// The update window as the worker sees it, recording on the test's thread.
class RecordingView final : public QObject, public TUpdateView {
public:
    // CheckThread here and in StepProgress fails the test when the worker calls the view from its
    // own thread rather than delivering the call on the view's thread.
    void SetUpdateState(int s) override {
        CheckThread();
        state = s;
    }
    int UpdateState() const override { return state; }
    void StopPollTimer() override { timerStopped = true; }
    void SetProgressTotal(int parts) override { total = parts; }
    void StepProgress() override {
        CheckThread();
        ++steps;
        if (onStep)
            onStep(steps);
    }
    void FillProgress() override { filled = true; }
    void ShowTimes(const QString& e, const QString& r) override {
        elapsed = e;
        remaining = r;
    }
    void ShowElapsed(const QString& e) override { elapsed = e; }
    void ShowStatus(const QString& text) override {
        // A status equal to the last one is not added again, so the expected list holds each phase
        // once however often the worker repeats it; onStatus still fires every time.
        if (statuses.isEmpty() || statuses.last() != text)
            statuses << text;
        if (onStatus)
            onStatus(text);
    }
    void DisableExit() override { exitDisabled = true; }
    // Success sets the state to Done directly, so state reads Done after a successful run even
    // without a separate SetUpdateState call.
    void ShowSuccess() override {
        state = Done;
        ++successes;
    }
    void ShowFailure() override { ++failures; }

    // Compares the calling thread with the thread that owns this QObject, which is the test's
    // thread where the view was created.
    void CheckThread() const { EXPECT_EQ(QThread::currentThread(), thread()); }

    int state = Idle;
    bool timerStopped = false;
    int total = 0;
    int steps = 0;
    bool filled = false;
    QString elapsed, remaining;
    QStringList statuses;
    bool exitDisabled = false;
    int successes = 0;
    int failures = 0;
    // These let a test act mid-run from inside the view's calls, such as requesting a stop at a
    // given step or status.
    std::function<void(int)> onStep;
    std::function<void(const QString&)> onStatus;
};

// Runs the worker to its end while this thread serves the view.
void RunToEnd(TUpdateThread& worker) {
    QEventLoop loop;
    // The ended callback quits the local loop, and the single-shot timer quits it after 60 s of
    // real time so a hung worker cannot block the test forever; the wait then checks the thread
    // really finished.
    worker.SetOnEnded([&loop] { loop.quit(); });
    QTimer::singleShot(60000, &loop, &QEventLoop::quit);
    worker.Start();
    loop.exec();
    ASSERT_TRUE(worker.wait(1000)) << "worker still running";
}

// Keeps the four characters after 'W' in each block-write frame. A block's number is its first
// record in hex and steps by 8 records per block, so the second block is "0008".
QStringList BlockNumbers(const QStringList& frames) {
    QStringList numbers;
    for (const QString& f : frames)
        if (f.startsWith('W'))
            numbers << f.mid(1, 4);
    return numbers;
}

} // namespace

TEST(UpdateThread, CarriedImageUpdatesTheDevice) {
    UpdateRig rig;
    RecordingView view;
    const QStringList image = firmware::LoadCarriedImage(9);
    // The log size is taken before the worker exists, so the last check can show the run added no
    // entries.
    const size_t logged = rig.log.Entries().size();
    TUpdateThread worker(image, rig.controller, rig.clock.Now(), view, rig.clock);
    RunToEnd(worker);

    EXPECT_EQ(worker.Result(), LoaderResult::Done);
    EXPECT_EQ(view.state, TUpdateView::Done);
    EXPECT_EQ(view.successes, 1);
    EXPECT_EQ(view.failures, 0);
    EXPECT_TRUE(view.timerStopped);
    EXPECT_TRUE(view.exitDisabled);
    EXPECT_TRUE(view.filled);
    EXPECT_EQ(view.total, 539);
    // BL, BE, the step before the blocks, 435 blocks and 400 ticks of the 60 s wait.
    EXPECT_EQ(view.steps, 3 + 435 + 400);
    EXPECT_EQ(view.statuses,
              QStringList({"Идет переход в режим перепрошивки...", "Идет очистка памяти...",
                           "Идет загрузка новой версии прошивки...", "Идет перепрошивка..."}));

    const QStringList frames = rig.Frames();
    ASSERT_GE(frames.size(), 5);
    EXPECT_EQ(frames.mid(0, 3), QStringList({"BL", "v", "BE"}));
    const QStringList numbers = BlockNumbers(frames);
    ASSERT_EQ(numbers.size(), 435);
    EXPECT_EQ(numbers.first(), "0000");
    EXPECT_EQ(numbers[1], "0008");
    // 435 blocks of 8 records each: the last block starts at record 434 × 8 = 3472, which is 0D90
    // in hex.
    EXPECT_EQ(numbers.last(), "0D90");
    EXPECT_TRUE(frames.last().startsWith("EE"));
    rig.sim.WithDevice([&](DeviceModel& m) { EXPECT_EQ(m.Loader().Image(), ImageCode(image)); });
    EXPECT_EQ(rig.sim.Firmware(), "REV 11.004.335");
    // Nothing of the loader's dialogue goes to the log from the worker.
    EXPECT_EQ(rig.log.Entries().size(), logged);

    // The link is back on this thread: the device answers with its new version.
    rig.sim.ClearLog();
    // Identifying again works only if the worker gave the link back, and the version read must now
    // be the carried image's.
    EXPECT_TRUE(rig.controller.IdentifyDevice("1234"));
    EXPECT_EQ(rig.controller.GetFirmware().B, 335);
}

TEST(UpdateThread, DeviceAndLineFaults) {
    struct Case {
        const char* name;
        std::function<void(Simulator&)> fault;
        LoaderResult result;
        bool failureShown;
        std::function<void(const QStringList& frames)> check;
    };
    // 20 records give blocks at records 0, 8 and 16, shown as "0010"; the last block holds records
    // 16 to 19.
    const QStringList image = SmallImage(20); // 3 blocks, the last of 4 lines
    const Case cases[] = {
        {"short last block", [](Simulator&) {}, LoaderResult::Done, false,
         [](const QStringList& f) {
             EXPECT_EQ(BlockNumbers(f), QStringList({"0000", "0008", "0010"}));
         }},
        {"block echoing another number is sent again",
         [](Simulator& s) { s.WithDevice([](DeviceModel& m) { m.Loader().EchoOtherBlock(1); }); },
         LoaderResult::Done, false,
         [](const QStringList& f) {
             // The echo mismatch makes the worker send block 0000 a second time, and the run still
             // ends in Done.
             EXPECT_EQ(BlockNumbers(f), QStringList({"0000", "0000", "0008", "0010"}));
         }},
        {"loader answering on the third try",
         [](Simulator& s) {
             s.WithDevice([](DeviceModel& m) { m.Loader().AnswerIdentityOnTry(3); });
         },
         LoaderResult::Done, false,
         [](const QStringList& f) {
             // The identity probe "v" may go out three times: an answer on the third try still
             // leads on to the erase.
             EXPECT_EQ(f.mid(0, 5), QStringList({"BL", "v", "v", "v", "BE"}));
         }},
        {"no loader",
         [](Simulator& s) {
             s.WithDevice([](DeviceModel& m) { m.Loader().AnswerIdentityOnTry(4); });
         },
         LoaderResult::NoLoader, true,
         [](const QStringList& f) {
             // An answer only on a fourth try is never reached, so after three "v" frames the
             // worker gives up with NoLoader and sends nothing more.
             EXPECT_EQ(f, QStringList({"BL", "v", "v", "v"}));
         }},
        {"erase refused", [](Simulator& s) { s.AnswerWith("BE", "ERROR"); },
         LoaderResult::EraseFailed, true,
         [](const QStringList& f) { EXPECT_EQ(f.count("BE"), 3); }},
        {"block refused three times", [](Simulator& s) { s.AnswerWith("W0008", "ERROR"); },
         LoaderResult::BlockFailed, true,
         [](const QStringList& f) {
             // Block 0000 is accepted, then 0008 is tried three times before the run ends with
             // BlockFailed.
             EXPECT_EQ(BlockNumbers(f), QStringList({"0000", "0008", "0008", "0008"}));
         }},
        {"finish refused", [](Simulator& s) { s.AnswerWith("EE", "ERROR"); },
         LoaderResult::FinishFailed, true,
         [](const QStringList& f) { EXPECT_EQ(f.filter(QRegularExpression("^EE")).size(), 9); }},
        {"line lost in the transfer", [](Simulator& s) { s.CloseAfterFrames(5); },
         LoaderResult::LinkLost, true, [](const QStringList&) {}},
    };
    // Each case gets a fresh rig and view, so neither a fault nor the device's flash carries over
    // to the next case.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        UpdateRig rig;
        c.fault(rig.sim);
        RecordingView view;
        TUpdateThread worker(image, rig.controller, rig.clock.Now(), view, rig.clock);
        RunToEnd(worker);
        EXPECT_EQ(worker.Result(), c.result);
        EXPECT_EQ(view.failures, c.failureShown ? 1 : 0);
        EXPECT_EQ(view.state, c.failureShown ? TUpdateView::Failed : TUpdateView::Done);
        c.check(rig.Frames());
        // After success the device holds exactly the image's data bytes and reports the image's
        // version text. After any failure it keeps the old version.
        if (c.result == LoaderResult::Done) {
            rig.sim.WithDevice(
                [&](DeviceModel& m) { EXPECT_EQ(m.Loader().Image(), ImageCode(image)); });
            EXPECT_EQ(rig.sim.Firmware(), "REV 11.004.399");
        } else {
            EXPECT_EQ(rig.sim.Firmware(), "REV 11.004.300");
        }
    }
}

TEST(UpdateThread, StopEndsAtTheNextCheckWithoutFailure) {
    UpdateRig rig;
    RecordingView view;
    TUpdateThread* self = nullptr;
    view.onStep = [&](int steps) {
        // The stop is requested from inside the tenth step: 3 steps before the blocks plus 7
        // blocks, so exactly 7 block frames went out and no further step is reported.
        if (steps == 10)
            self->RequestStop();
    };
    TUpdateThread worker(firmware::LoadCarriedImage(9), rig.controller, rig.clock.Now(), view,
                         rig.clock);
    self = &worker;
    RunToEnd(worker);
    EXPECT_EQ(worker.Result(), LoaderResult::Stopped);
    EXPECT_EQ(view.steps, 10);
    EXPECT_EQ(view.failures, 0);
    EXPECT_EQ(view.successes, 0);
    EXPECT_EQ(BlockNumbers(rig.Frames()).size(), 7);
    // The link came back: the device, still in its loader, answers there.
    QString reply;
    // The stopped device is still in its loader, so a raw loader query through the controller,
    // back on this thread, gets the loader's own reply.
    EXPECT_TRUE(rig.controller.LoaderExecOnce("v", reply, false));
    EXPECT_TRUE(reply.contains("BootLdr v1.0"));
}

TEST(UpdateThread, StopEndsALoaderWaitWithinAStopCheck) {
    // The device falls silent once the status shows; the user stops a moment
    // later, while the worker waits for a reply (or for the programming).
    struct Case {
        const char* name;
        const char* status;
        int lostReplies;
    };
    const Case cases[] = {
        {"switch to the loader", "Идет переход в режим перепрошивки...", 1},
        {"erase", "Идет очистка памяти...", 3},
        {"block", "Идет загрузка новой версии прошивки...", 3},
        {"programming wait", "Идет перепрошивка...", 0},
    };
    // Real milliseconds between the status appearing and the stop request. The timer fires on the
    // event loop that RunToEnd runs on the test's thread.
    constexpr int kStopAfterRealMs = 50;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        UpdateRig rig;
        RecordingView view;
        TUpdateThread* self = nullptr;
        // -1 marks a stop that never fired, which the assertion after the run catches.
        qint64 sleptAtStop = -1;
        bool armed = false;
        view.onStatus = [&](const QString& text) {
            // armed lets the fault and the timer start only on the first matching status, since
            // onStatus fires again on repeats.
            if (armed || text != QString::fromUtf8(c.status))
                return;
            armed = true;
            // Withheld replies leave the worker waiting in that phase when the stop arrives; the
            // programming-wait case withholds none.
            rig.sim.DropReplies(c.lostReplies);
            QTimer::singleShot(kStopAfterRealMs, [&] {
                sleptAtStop = rig.clock.Slept();
                self->RequestStop();
            });
        };
        TUpdateThread worker(SmallImage(20), rig.controller, rig.clock.Now(), view, rig.clock);
        self = &worker;
        RunToEnd(worker);
        ASSERT_GE(sleptAtStop, 0) << "never stopped";
        EXPECT_EQ(worker.Result(), LoaderResult::Stopped);
        // Slept counts compressed milliseconds slept on the rig clock. This bounds how long the
        // worker kept waiting after the stop to one stop-check interval.
        EXPECT_LE(rig.clock.Slept() - sleptAtStop, kLoaderStopCheckMs);
        EXPECT_EQ(view.failures, 0);
        EXPECT_EQ(view.successes, 0);
    }
}

TEST(UpdateThread, ThreadThatCannotStartKeepsTheLinkHere) {
    UpdateRig rig;
    RecordingView view;
    TUpdateThread worker(SmallImage(20), rig.controller, rig.clock.Now(), view, rig.clock);
    bool ended = false;
    worker.SetOnEnded([&] { ended = true; });
    // Below any system's least stack: the thread is never created.
    worker.setStackSize(1);
    // Start reports the failure itself: the ended callback must not fire and nothing reaches the
    // device.
    EXPECT_FALSE(worker.Start());
    EXPECT_FALSE(worker.isRunning());
    EXPECT_FALSE(ended);
    EXPECT_TRUE(rig.Frames().isEmpty());
    // The link never left: the device answers on this thread.
    EXPECT_TRUE(rig.controller.IdentifyDevice("1234"));
}
