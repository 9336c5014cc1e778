/*
 * Keeps the device's clock as a set point: the wall time it was last set to and the monotonic
 * milliseconds at that moment, so Now adds the milliseconds elapsed since. SetFromText parses the
 * set command's quoted text, while OffsetToPc and SetOffsetToPc convert to and from a plain offset
 * against the given clock's current time for the state file.
 */
#include "sim/DeviceClock.h"

#include <QRegularExpression>

namespace {
constexpr int kCentury = 2000;
}

DeviceClock::DeviceClock(Clock& clock, const QDateTime& start)
    : m_clock(clock), m_pcAtStart(WallTime(clock.Now())), m_startMs(clock.ElapsedMs()) {
    // Set runs after m_pcAtStart and m_startMs are initialised, since an invalid start falls back
    // to m_pcAtStart.
    Set(start.isValid() ? start : m_pcAtStart);
}

QDateTime DeviceClock::WallTime(const QDateTime& time) {
    // Keeps the date and time fields but relabels them UTC, so 12:00 local stays 12:00 whatever
    // the PC's offset.
    return QDateTime(time.date(), time.time(), Qt::UTC);
}

QDateTime DeviceClock::PcTime() const {
    return m_pcAtStart.addMSecs(m_clock.ElapsedMs() - m_startMs);
}

QDateTime DeviceClock::Now() const {
    return m_setTo.addMSecs(m_clock.ElapsedMs() - m_setAtMs);
}

void DeviceClock::Set(const QDateTime& time) {
    m_setTo = WallTime(time);
    m_setAtMs = m_clock.ElapsedMs();
}

DeviceClock::SetResult DeviceClock::SetFromText(const QString& quoted) {
    static const QRegularExpression re(
        QStringLiteral("^\"(\\d\\d)/(\\d\\d)/(\\d\\d),(\\d\\d):(\\d\\d):(\\d\\d)([+-]\\d\\d)\"$"));
    const QRegularExpressionMatch m = re.match(quoted);
    if (!m.hasMatch())
        return SetResult::Malformed;
    // Two-digit years land in 2000 to 2099. A pattern-valid but impossible date such as "23/02/30"
    // gives Impossible, not Malformed.
    const QDate date(kCentury + m.captured(1).toInt(), m.captured(2).toInt(),
                     m.captured(3).toInt());
    const QTime time(m.captured(4).toInt(), m.captured(5).toInt(), m.captured(6).toInt());
    if (!date.isValid() || !time.isValid())
        return SetResult::Impossible;
    Set(QDateTime(date, time, Qt::UTC));
    // The zone is kept as text only and never shifts the time.
    m_zone = m.captured(7);
    return SetResult::Done;
}

QString DeviceClock::Format(const QDateTime& time) {
    // The zone is not part of the output; callers append Zone() where the reply needs it.
    return time.toString(QStringLiteral("yy/MM/dd,HH:mm:ss"));
}

qint64 DeviceClock::OffsetToPc() const {
    return m_clock.Now().secsTo(Now());
}

void DeviceClock::SetOffsetToPc(qint64 seconds) {
    Set(m_clock.Now().addSecs(seconds));
}
