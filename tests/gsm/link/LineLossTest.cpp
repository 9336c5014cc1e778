#include "gsm/protocol/DevHistory.h"
#include "gsm/protocol/DevSession.h"
#include "serial/PortProblem.h"

#include "gsm/protocol/LegacyRig.h"
#include "support/SimFrames.h"

#include <gtest/gtest.h>

#include <thread>

namespace {

enum class Loss { LineClosed, SimulatorStopped };

// A frame beginning with prefix reaches the device within the rig's real wait.
bool FrameArrives(const Simulator& sim, const QString& prefix) {
    return WaitForFrames(sim, LegacyRig::kRealWaitMs, [&](const QStringList& frames) {
        for (const QString& f : frames)
            if (f.startsWith(prefix))
                return true;
        return false;
    });
}

struct LongWait {
    const char* name;
    quint8 request;
    QString frame; // the command whose reply never comes
    int timeoutMs; // what the link would wait for it
    std::function<void(LegacyRig&)> prepare;
};

} // namespace

// The device takes the command, its reply is lost and then the line goes: the
// link thread ends with the port's message long before the command's time-out.
TEST(LegacyLineLoss, LongWaitEndsAtOnceWithThePortsMessage) {
    const LongWait waits[] = {
        {"erase", 18, QStringLiteral("+ERASE"), TDevHistory::kEraseTimeoutMs, [](LegacyRig&) {}},
        {"record block", 9, QStringLiteral("+r00120031"), 32 * TDevSession::kReplyTimeoutMs,
         [](LegacyRig& r) {
             r.values.Set(QStringLiteral("formRecords/etAddr"), QStringLiteral("18"));
             r.values.Set(QStringLiteral("formRecords/seNum"), QStringLiteral("32"));
         }},
    };
    for (const LongWait& w : waits) {
        for (const Loss loss : {Loss::LineClosed, Loss::SimulatorStopped}) {
            SCOPED_TRACE(std::string(w.name) +
                         (loss == Loss::LineClosed ? ", line closed" : ", simulator stopped"));
            LegacyRig rig;
            ASSERT_TRUE(rig.Connect());
            w.prepare(rig);
            const QString port = rig.sim.PortName();
            rig.sim.ClearLog();
            rig.sim.DropReplies(1);
            if (loss == Loss::LineClosed)
                rig.sim.CloseAfterFrames(1);
            std::thread stopper;
            if (loss == Loss::SimulatorStopped)
                stopper = std::thread([&] {
                    if (FrameArrives(rig.sim, w.frame))
                        rig.sim.Stop();
                });
            rig.modem->SetRequest(w.request);
            const bool ended = rig.WaitUntil([&] { return rig.modem->isFinished(); });
            if (stopper.joinable())
                stopper.join();
            QStringList texts;
            for (const Posted& p : rig.posted)
                texts << p.text;
            ASSERT_TRUE(ended) << texts.join('|').toStdString();
            // The clock is the link thread's: read once that thread is gone. It
            // counts the whole run, connecting included.
            rig.modem->wait();
            const qint64 waited = rig.clock.ElapsedMs();
            EXPECT_TRUE(rig.SentFrameStartingWith(w.frame)) << rig.Frames().join(' ').toStdString();
            EXPECT_TRUE(rig.Has(PortProblemText({PortProblem::Vanished, port, {}, {}, {}})));
            EXPECT_LT(waited, w.timeoutMs);
            EXPECT_TRUE(rig.modem->IsTerminated());
        }
    }
}
