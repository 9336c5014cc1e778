/*
 * Implements the real clock on Qt's monotonic timer and thread sleeps, and the fake clock whose
 * time moves only through Sleep and Advance. The real clock hands WaitFor's whole wait to the
 * block, so the block can return as soon as input arrives.
 */
#include "common/Clock.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QThread>

#include <algorithm>

// The origin of ElapsedMs is this construction, which for SystemClock is its first call.
RealClock::RealClock() { m_timer.start(); }

qint64 RealClock::ElapsedMs() const { return m_timer.elapsed(); }

void RealClock::Sleep(int ms) {
    if (ms > 0)
        QThread::msleep(static_cast<unsigned long>(ms));
}

// Sleeps in slices of at most 10 ms and processes events between them. With ms 0, events are still
// processed once.
void RealClock::SleepProcessingEvents(int ms) {
    QDeadlineTimer deadline(ms);
    do {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        const qint64 left = deadline.remainingTime();
        if (left > 0)
            QThread::msleep(static_cast<unsigned long>(qMin<qint64>(left, 10)));
    } while (!deadline.hasExpired());
}

QDateTime RealClock::Now() const { return QDateTime::currentDateTime(); }

bool RealClock::WaitFor(int ms, const std::function<bool(int realMs)>& block) {
    return block(std::max(ms, 0));
}

bool RealClock::WaitForProcessingEvents(int ms, const std::function<bool(int realMs)>& block) {
    QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    return block(std::max(ms, 0));
}

Clock& SystemClock() {
    static RealClock clock;
    return clock;
}

FakeClock::FakeClock(QDateTime start) : m_start(std::move(start)) {}

void FakeClock::Sleep(int ms) {
    if (ms <= 0)
        return;
    // Only positive sleeps count toward TotalSlept; a test's direct Advance moves time without
    // adding to it.
    m_slept += ms;
    Advance(ms);
}

void FakeClock::Advance(qint64 ms) {
    m_elapsed += ms;
    if (m_onAdvance)
        m_onAdvance(m_elapsed);
}
