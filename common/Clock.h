#pragma once

#include <QDateTime>
#include <QElapsedTimer>

#include <functional>

// Time as the program sees it. Device code takes a Clock so that tests can
// pass through the long fixed waits of the protocol instantly.
class Clock {
public:
    virtual ~Clock() = default;

    // Monotonic milliseconds since an arbitrary origin.
    virtual qint64 ElapsedMs() const = 0;
    // Blocks the calling thread; windows do not react meanwhile.
    virtual void Sleep(int ms) = 0;
    // Waits while the calling thread keeps processing window messages.
    virtual void SleepProcessingEvents(int ms) = 0;
    virtual QDateTime Now() const = 0;

    // Waits up to ms for something that `block` can wait on itself (input on a
    // port): block(realMs) blocks at most realMs and is true once it has come.
    // A real clock lets it block, so the wait ends as soon as the input is
    // there; a test clock passes the time its own way and then asks.
    virtual bool WaitFor(int ms, const std::function<bool(int realMs)>& block) {
        Sleep(ms);
        return block(0);
    }
    // The same, keeping the windows alive.
    virtual bool WaitForProcessingEvents(int ms, const std::function<bool(int realMs)>& block) {
        SleepProcessingEvents(ms);
        return block(0);
    }

    // 32-bit millisecond tick, wrapping like the platform's tick counter.
    quint32 Tick() const { return static_cast<quint32>(ElapsedMs()); }
};

class RealClock final : public Clock {
public:
    RealClock();
    qint64 ElapsedMs() const override;
    void Sleep(int ms) override;
    void SleepProcessingEvents(int ms) override;
    QDateTime Now() const override;
    bool WaitFor(int ms, const std::function<bool(int realMs)>& block) override;
    bool WaitForProcessingEvents(int ms, const std::function<bool(int realMs)>& block) override;

private:
    QElapsedTimer m_timer;
};

// The process-wide real clock; stateless apart from its origin.
Clock& SystemClock();

// Time stands still until something sleeps or a test advances it.
class FakeClock final : public Clock {
public:
    explicit FakeClock(QDateTime start = QDateTime(QDate(2015, 6, 1), QTime(9, 5, 7)));

    qint64 ElapsedMs() const override { return m_elapsed; }
    void Sleep(int ms) override;
    void SleepProcessingEvents(int ms) override { Sleep(ms); }
    QDateTime Now() const override { return m_start.addMSecs(m_elapsed); }

    void Advance(qint64 ms);
    // Called after every advance with the new elapsed time; lets a test make
    // things happen "while" the code under test waits.
    void SetOnAdvance(std::function<void(qint64)> hook) { m_onAdvance = std::move(hook); }
    qint64 TotalSlept() const { return m_slept; }

private:
    QDateTime m_start;
    qint64 m_elapsed = 0;
    qint64 m_slept = 0;
    std::function<void(qint64)> m_onAdvance;
};
