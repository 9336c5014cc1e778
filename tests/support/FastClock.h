#pragma once

#include "common/Clock.h"

#include <QCoreApplication>
#include <QThread>

#include <algorithm>

// Real time, compressed: every sleep counts in full on the clock but lasts a
// fraction of a millisecond, so a link's time-outs run out at once while a
// real simulator on the other side still gets real time to answer.
class FastClock final : public Clock {
public:
    static constexpr unsigned long kRealSleepUs = 200;

    qint64 ElapsedMs() const override { return m_real.ElapsedMs() + m_skipped; }
    void Sleep(int ms) override { Pass(ms); }
    void SleepProcessingEvents(int ms) override {
        QCoreApplication::processEvents();
        Pass(ms);
    }
    QDateTime Now() const override { return m_real.Now().addMSecs(m_skipped); }

private:
    void Pass(int ms) {
        if (ms <= 0)
            return;
        QThread::usleep(kRealSleepUs);
        m_skipped += std::max(0, ms - 1);
    }

    RealClock m_real;
    qint64 m_skipped = 0;
};
