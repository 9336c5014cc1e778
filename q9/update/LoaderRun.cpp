#include "q9/update/LoaderRun.h"

#include "common/Clock.h"
#include "q9/link/ReplyWords.h"
#include "q9/protocol/DeviceController.h"
#include "serial/CommException.h"

#include <algorithm>

namespace {

// A link's wait may overrun its time by one of its polls: waiting in half
// the stop check keeps every look at the stop request in time.
constexpr int kWaitSliceMs = kLoaderStopCheckMs / 2;
constexpr int kVersionTries = 3;
constexpr int kBlockTries = 3;
constexpr int kFinishTries = 3;
constexpr int kProgressTickMs = 150;
const QString kLoaderIdentity = QStringLiteral("BootLdr v1.0");

struct Stopped {};

class Run {
public:
    Run(TDeviceController& c, TLoaderHost& host, Clock& clock, const LoaderSettings& s)
        : m_c(c), m_host(host), m_clock(clock), m_s(s) {}

    LoaderResult Execute(const std::vector<firmware::Block>& blocks) {
        try {
            return Steps(blocks);
        } catch (const Stopped&) {
            return LoaderResult::Stopped;
        }
    }

private:
    void Check() const {
        if (m_host.StopRequested())
            throw Stopped{};
    }
    void Status(const QString& text) {
        Check();
        m_host.ShowStatus(text);
    }
    void Step() {
        Check();
        m_host.StepProgress();
    }
    void Elapsed() {
        Check();
        m_host.ShowElapsed();
    }
    bool Once(const QString& command, QString& reply) {
        Check();
        return m_c.LoaderExecOnce(command, reply, m_s.log, Sliced());
    }
    bool LongOnce(const QString& command, QString& reply) {
        Check();
        return m_c.LoaderExecLongOnce(command, reply, m_s.log, Sliced());
    }
    bool LongRetry(const QString& command, QString& reply) {
        Check();
        return m_c.LoaderExecLongRetry(command, reply, m_s.log, Sliced());
    }

    // The device's reply awaited in short slices: a stop request never waits
    // out the loader's long time-outs.
    TDevice::ReplyWait Sliced() {
        return [this](QString& reply, const QString& expected, int waitMs) {
            return WaitReply(m_c.Device().Link(), expected, waitMs, reply);
        };
    }

    bool WaitReply(TCommunication& link, const QString& expected, int waitMs, QString& reply) {
        const qint64 end = m_clock.ElapsedMs() + waitMs;
        for (;;) {
            Check();
            const qint64 sliceStart = m_clock.ElapsedMs();
            const int slice = static_cast<int>(std::min<qint64>(kWaitSliceMs, end - sliceStart));
            if (slice < 0)
                return false;
            QString part;
            const bool held = link.WaitReply(part, expected, slice);
            // A reply may arrive across slices: judge all of it.
            reply += part;
            if (held || replywords::Holds(reply, expected))
                return true;
            if (replywords::FailsEarly(reply))
                return false;
            // A slice that gave up before its time, without a refusal, found
            // the line gone: waiting on would only spin.
            if (part.isEmpty() && m_clock.ElapsedMs() - sliceStart < slice)
                throw TCommException(QStringLiteral("Нет связи с устройством"));
        }
    }

    LoaderResult Steps(const std::vector<firmware::Block>& blocks) {
        QString reply;
        Status(QStringLiteral("Идет переход в режим перепрошивки..."));
        Once(QStringLiteral("BL"), reply);
        Step();

        bool loader = false;
        for (int i = 0; i < kVersionTries && !loader; ++i) {
            loader = Once(QStringLiteral("v"), reply) && reply.contains(kLoaderIdentity);
            Elapsed();
        }
        if (!loader)
            return LoaderResult::NoLoader;

        Status(QStringLiteral("Идет очистка памяти..."));
        Step();
        const bool erased = LongRetry(QStringLiteral("BE"), reply);
        Elapsed();
        if (!erased)
            return LoaderResult::EraseFailed;

        Step();
        for (const firmware::Block& block : blocks) {
            Status(QStringLiteral("Идет загрузка новой версии прошивки..."));
            bool written = false;
            for (int i = 0; i < kBlockTries && !written; ++i) {
                written =
                    LongOnce(block.Command(), reply) && reply.trimmed().startsWith(block.number);
                Elapsed();
            }
            if (!written)
                return LoaderResult::BlockFailed;
            Step();
        }

        Check();
        m_host.DisableExit();
        const std::array<quint8, 4> x = firmware::RunningChecks(blocks);
        QString finish = QStringLiteral("EE");
        for (quint8 check : x)
            finish += TDevice::Hex(check, 2);
        bool finished = false;
        for (int i = 0; i < kFinishTries && !finished; ++i) {
            Status(QStringLiteral("Идет перепрошивка..."));
            finished = LongRetry(finish, reply);
            Elapsed();
        }
        if (!finished)
            return LoaderResult::FinishFailed;

        WaitForProgramming();
        return LoaderResult::Done;
    }

    // The bar moves on every tick while the device writes its flash.
    void WaitForProgramming() {
        const qint64 end = m_clock.ElapsedMs() + m_s.programmingWaitMs;
        qint64 nextTick = end - m_s.programmingWaitMs + kProgressTickMs;
        for (;;) {
            Check();
            const qint64 now = m_clock.ElapsedMs();
            if (nextTick <= end && now >= nextTick) {
                Step();
                nextTick += kProgressTickMs;
                continue;
            }
            if (now >= end)
                break;
            // Sleeping to the next tick rather than by the millisecond: the
            // same bar, without spinning the processor for a minute; never
            // longer than a stop request may wait.
            const qint64 until = std::min({nextTick, end, now + kWaitSliceMs});
            m_clock.Sleep(static_cast<int>(std::max<qint64>(1, until - now)));
        }
    }

    TDeviceController& m_c;
    TLoaderHost& m_host;
    Clock& m_clock;
    const LoaderSettings& m_s;
};

} // namespace

LoaderResult RunLoader(TDeviceController& controller, const std::vector<firmware::Block>& blocks,
                       TLoaderHost& host, Clock& clock, const LoaderSettings& settings) {
    return Run(controller, host, clock, settings).Execute(blocks);
}
