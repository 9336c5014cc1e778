#pragma once

#include "common/Clock.h"

#include <QThread>

// Real time for the short polls that wait for a real device, but a long
// fixed pause (a modem settling, a device restarting) passes at once.
class SkippingClock final : public Clock {
public:
    static constexpr int kLongestRealSleepMs = 200;

    qint64 ElapsedMs() const override { return m_real.ElapsedMs() + m_skipped; }
    void Sleep(int ms) override {
        if (ms > kLongestRealSleepMs)
            m_skipped += ms;
        else
            m_real.Sleep(ms);
    }
    void SleepProcessingEvents(int ms) override {
        if (ms > kLongestRealSleepMs)
            m_skipped += ms;
        else
            m_real.SleepProcessingEvents(ms);
    }
    QDateTime Now() const override { return m_real.Now().addMSecs(m_skipped); }

private:
    RealClock m_real;
    qint64 m_skipped = 0;
};
