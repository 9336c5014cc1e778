#pragma once

#include "common/Clock.h"

#include <QCoreApplication>
#include <QThread>

#include <algorithm>

// Real time, compressed tenfold: every sleep counts in full on the clock but
// lasts a tenth of that, so a link's time-outs run out quickly while a real
// simulator on the other side, even on a busy machine, still gets real time
// to answer.
class FastClock final : public Clock {
public:
    static constexpr int kCompression = 10;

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
        const unsigned long realUs = std::max(200UL, 1000UL * unsigned(ms) / kCompression);
        QThread::usleep(realUs);
        m_skipped += std::max<qint64>(0, ms - qint64(realUs / 1000));
    }

    RealClock m_real;
    qint64 m_skipped = 0;
};
