#pragma once

#include "common/Clock.h"

#include <QDateTime>
#include <QString>

// The device's real-time clock. It runs on from the moment it was last set,
// measured on a monotonic clock, so a test's fake clock moves it too.
class DeviceClock {
public:
    enum class SetResult { Done, Malformed, Impossible };

    // An invalid start means the PC's local time.
    DeviceClock(Clock& clock, const QDateTime& start);

    // The device knows no time zones: its times are bare wall-clock readings,
    // kept as UTC so that nothing consults the PC's zone rules.
    static QDateTime WallTime(const QDateTime& time);

    QDateTime Now() const;
    void Set(const QDateTime& time);
    // Three characters after the time, as the clock was last set ("+00").
    QString Zone() const { return m_zone; }

    // Takes "yy/mm/dd,hh:mm:ss+zz" in double quotes, as the set command carries it.
    SetResult SetFromText(const QString& quoted);

    // yy/mm/dd,hh:mm:ss
    static QString Format(const QDateTime& time);
    // Seconds the device runs ahead of the PC; kept in the state file.
    qint64 OffsetToPc() const;
    void SetOffsetToPc(qint64 seconds);

private:
    QDateTime PcTime() const;

    Clock& m_clock;
    // The PC's wall time once, so later readings need only the monotonic clock.
    QDateTime m_pcAtStart;
    qint64 m_startMs = 0;
    QDateTime m_setTo;
    qint64 m_setAtMs = 0;
    QString m_zone = QStringLiteral("+00");
};
