/*
 * Generates synthetic Contact ID history events on demand. Event hashes the sequence number with
 * Mix and uses separate bit fields of the hash to pick the event kind, the jitter added to its
 * evenly spaced time, and how it was delivered. Message and CheckDigit build the sixteen-character
 * message text. The generator keeps only the account, the origin time and the count, so the same
 * sequence number always yields the same event, and FromOrigin recreates an identical generator
 * from saved values.
 */
#include "sim/ContactIdGen.h"

namespace {

// Events come every 41 minutes, give or take up to half an hour, so their
// times always rise with their numbers.
constexpr qint64 kSpacingSec = 41 * 60;
constexpr qint64 kJitterSec = 30 * 60;
// With the origin set this far plus count spacings before newest, the last event falls between 51
// and 21 minutes before newest, depending on its jitter.
constexpr qint64 kNewestGapSec = 10 * 60;
// The newest events are still waiting to be sent.
constexpr qint64 kPendingNewest = 2;
// The modulus is 15 rather than 10 because the check digit is written in hex, 1 to F.
constexpr int kCheckModulus = 15;

// One kind of event: the qualifier, event code, partition and zone that go into the message, and
// where the event came from.
struct EventKind {
    char qualifier;
    const char* code;
    const char* partition;
    const char* zone;
    HistoryEvent::Source source;
};

// Event picks one of these 16 rows by the hash modulo the table size, so the rows are about
// equally likely.
constexpr EventKind kKinds[] = {
    {'1', "130", "01", "001", HistoryEvent::Source::Inputs}, // burglary, input 1
    {'3', "130", "01", "001", HistoryEvent::Source::Inputs},
    {'1', "130", "01", "002", HistoryEvent::Source::Inputs}, // burglary, input 2
    {'3', "130", "01", "002", HistoryEvent::Source::Inputs},
    {'1', "401", "01", "003", HistoryEvent::Source::Panel}, // opened by user 3
    {'3', "401", "01", "003", HistoryEvent::Source::Panel}, // closed by user 3
    {'1', "110", "02", "005", HistoryEvent::Source::Panel}, // fire
    {'3', "110", "02", "005", HistoryEvent::Source::Panel},
    {'1', "120", "01", "004", HistoryEvent::Source::Panel},  // panic
    {'1', "570", "01", "006", HistoryEvent::Source::Panel},  // zone bypass
    {'1', "301", "00", "000", HistoryEvent::Source::Device}, // mains lost
    {'3', "301", "00", "000", HistoryEvent::Source::Device},
    {'1', "302", "00", "000", HistoryEvent::Source::Device}, // battery low
    {'3', "302", "00", "000", HistoryEvent::Source::Device},
    {'1', "602", "00", "000", HistoryEvent::Source::Device}, // periodic test
    {'1', "305", "00", "000", HistoryEvent::Source::Device}, // restart
};

// Ways that took an event: way 1, way 2, both, way 3.
constexpr quint8 kWayMasks[] = {0xFE, 0xFD, 0xFC, 0xFB};

// Scrambles a 64-bit number so that neighbouring sequence numbers give unrelated bits; it is a
// fixed function, so equal inputs give equal outputs.
quint64 Mix(quint64 x) {
    x += 0x9E3779B97F4A7C15ull;
    x = (x ^ (x >> 30)) * 0xBF58476D1CE4E5B9ull;
    x = (x ^ (x >> 27)) * 0x94D049BB133111EBull;
    return x ^ (x >> 31);
}

// Characters count their hex value, so "A" counts 10 just like "0" does, and "F" counts 15.
int DigitValue(QChar c) {
    const int v = QString(c).toInt(nullptr, 16);
    return v == 0 ? 10 : v;
}

} // namespace

// The origin is placed so that event count-1 lands shortly before newest: newest minus the
// ten-minute gap minus count spacings.
ContactIdGen::ContactIdGen(QString account, const QDateTime& newest, qint64 count)
    : m_account(std::move(account)), m_origin(newest.addSecs(-kNewestGapSec - count * kSpacingSec)),
      m_count(count) {}

ContactIdGen ContactIdGen::FromOrigin(QString account, const QDateTime& origin, qint64 count) {
    ContactIdGen g;
    g.m_account = std::move(account);
    g.m_origin = origin;
    g.m_count = count;
    return g;
}

QChar ContactIdGen::CheckDigit(const QString& first15) {
    int sum = 0;
    for (QChar c : first15)
        sum += DigitValue(c);
    // Example: "005018113001001" has seven zeros counting 70 and other digits summing 21, 91 in
    // all. 91 % 15 is 1, so the digit is 14, written "E". A sum already divisible by 15 gives "F",
    // never "0".
    const int digit = kCheckModulus - sum % kCheckModulus;
    return QString::number(digit, 16).toUpper().at(0);
}

QString ContactIdGen::Message(const QString& account, QChar qualifier, const QString& code,
                              const QString& partition, const QString& zone) {
    // With a four-character account such as "0050", the body is fifteen characters: account, "18",
    // qualifier, three-digit code, two-digit partition and three-digit zone.
    const QString body = account + QStringLiteral("18") + qualifier + code + partition + zone;
    return body + CheckDigit(body);
}

HistoryEvent ContactIdGen::Event(qint64 seq) const {
    // Separate bits of one hash decide separately: the low bits the kind, bits from 8 on the
    // jitter in seconds, bits from 24 on a roll of 0 to 9, and bits from 32 on the way mask.
    const quint64 h = Mix(static_cast<quint64>(seq));
    const EventKind& kind = kKinds[h % std::size(kKinds)];
    HistoryEvent e;
    e.time = m_origin.addSecs(seq * kSpacingSec + static_cast<qint64>((h >> 8) % kJitterSec));
    e.contactId = Message(m_account, QLatin1Char(kind.qualifier), QLatin1String(kind.code),
                          QLatin1String(kind.partition), QLatin1String(kind.zone));
    e.source = kind.source;
    // Event numbers start at 1 for sequence 0.
    e.number = static_cast<quint32>(seq + 1);
    const int roll = static_cast<int>((h >> 24) % 10);
    // The last kPendingNewest sequence numbers are always pending. Of the rest, rolls 0 to 6
    // (about 70%) went over ways, 7 and 8 are kGprs, and 9 is kLan.
    if (seq >= m_count - kPendingNewest) {
        e.delivery = HistoryEvent::kPending;
    } else if (roll < 7) {
        e.delivery = HistoryEvent::kWays;
        e.ways = kWayMasks[(h >> 32) % std::size(kWayMasks)];
    } else {
        e.delivery = roll < 9 ? HistoryEvent::kGprs : HistoryEvent::kLan;
    }
    return e;
}
