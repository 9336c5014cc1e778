#pragma once

#include "common/Clock.h"

#include <algorithm>

// Real time, compressed: every sleep counts in full on the clock but lasts at
// most a millisecond, so a link's time-outs run out quickly while a real
// simulator on the other side still gets real time to answer.
class FastClock final : public Clock {
public:
    static constexpr int kRealSleepMs = 1;

    qint64 ElapsedMs() const override { return m_real.ElapsedMs() + m_skipped; }
    void Sleep(int ms) override { m_real.Sleep(Pass(ms)); }
    void SleepProcessingEvents(int ms) override { m_real.SleepProcessingEvents(Pass(ms)); }
    QDateTime Now() const override { return m_real.Now().addMSecs(m_skipped); }

private:
    int Pass(int ms) {
        const int real = std::clamp(ms, 0, kRealSleepMs);
        m_skipped += ms - real;
        return real;
    }

    RealClock m_real;
    qint64 m_skipped = 0;
};
