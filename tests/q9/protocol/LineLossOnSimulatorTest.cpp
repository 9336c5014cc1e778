#include "q9/link/ComPortWorker.h"
#include "q9/protocol/DeviceController.h"
#include "serial/CommException.h"
#include "serial/PortProblem.h"
#include "sim/Simulator.h"

#include "support/FakeHost.h"
#include "support/FastClock.h"
#include "support/RecordingLog.h"
#include "support/SimFrames.h"

#include <gtest/gtest.h>

#include <functional>
#include <thread>

namespace {

constexpr int kRealWaitMs = 20000;

// The controller against the simulated device over a real pseudo-terminal, on
// a compressed clock so that a long time-out would run out in seconds.
struct LossRig {
    Simulator sim;
    FastClock clock;
    TComPortWorker link{true, MakeSystemSerialPort(), clock};
    RecordingLog log;
    FakeHost host;
    TPageOperations pages;
    TDeviceController controller{link, &log, host, pages, clock};

    LossRig() : sim(Options()) {
        QString error;
        EXPECT_TRUE(sim.Start(&error)) << error.toStdString();
        link.OpenPort(sim.PortName());
    }
    static SimOptions Options() {
        SimOptions o;
        o.firmware = "REV 11.004.335";
        o.latencyMs = 0;
        o.baud = 0;
        o.restartMs = 0;
        return o;
    }
};

enum class Loss { LineClosed, SimulatorStopped };

bool AnyFrameArrives(const Simulator& sim) {
    return WaitForFrames(sim, kRealWaitMs,
                         [](const QStringList& frames) { return !frames.isEmpty(); });
}

struct LongWait {
    const char* name;
    QString frame; // the command whose reply never comes
    int timeoutMs; // what the link would wait for it
    std::function<void(TDeviceController&)> run;
};

} // namespace

// The device takes the command, its reply is lost and then the line goes: the
// wait ends with the port's message as a link failure, long before its time-out.
TEST(LineLossOnSimulator, LongWaitEndsAtOnceWithThePortsMessage) {
    const LongWait waits[] = {
        {"history erase", QStringLiteral("+erase"), 120000,
         [](TDeviceController& c) { c.DeleteHistory(); }},
        {"loader wait", QStringLiteral("+v"), 45000,
         [](TDeviceController& c) {
             QString reply;
             c.LoaderExecLongOnce(QStringLiteral("v"), reply, false);
         }},
    };
    for (const LongWait& w : waits) {
        for (const Loss loss : {Loss::LineClosed, Loss::SimulatorStopped}) {
            SCOPED_TRACE(std::string(w.name) +
                         (loss == Loss::LineClosed ? ", line closed" : ", simulator stopped"));
            LossRig r;
            ASSERT_TRUE(r.controller.IdentifyDevice("1234"));
            const QString port = r.sim.PortName();
            r.sim.ClearLog();
            r.sim.DropReplies(1);
            if (loss == Loss::LineClosed)
                r.sim.CloseAfterFrames(1);
            std::thread stopper;
            if (loss == Loss::SimulatorStopped)
                stopper = std::thread([&] {
                    if (AnyFrameArrives(r.sim))
                        r.sim.Stop();
                });
            QString message;
            const qint64 start = r.clock.ElapsedMs();
            try {
                w.run(r.controller);
            } catch (const TCommException& e) {
                message = e.Message();
            }
            const qint64 waited = r.clock.ElapsedMs() - start;
            if (stopper.joinable())
                stopper.join();
            EXPECT_EQ(r.sim.ReceivedFrames(), QStringList{w.frame});
            EXPECT_EQ(message, PortProblemText({PortProblem::Vanished, port, {}, {}, {}}));
            EXPECT_LT(waited, w.timeoutMs);
            EXPECT_FALSE(r.link.IsOpen());
        }
    }
}
