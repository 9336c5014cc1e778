/*
 * Builds the two wire shapes of a stored event. Compact is the source code as two hex digits, a
 * yyMMddHHmmss stamp and the contact ID, closed by the XOR of its hex byte pairs. Extended is a
 * fixed 95-character record: contact ID, padded modem clock line, source text, 8-digit number,
 * spare area, delivery kind, ways and a check byte. Both shapes give a run of "F" when the slot
 * holds no event.
 */
#include "sim/HistoryRecord.h"

namespace {

constexpr int kClockAreaLength = 31;  // record positions 17-47
constexpr int kSourceAreaLength = 22; // positions 48-69
constexpr int kSpareLength = 12;      // positions 78-89, unwritten flash
// Areas the check counts as unwritten flash bytes whatever they show.
constexpr int kErasedByte = 0xFF;

QString Hex(uint value, int digits) {
    return QStringLiteral("%1").arg(value, digits, 16, QLatin1Char('0')).toUpper();
}

int SourceCode(HistoryEvent::Source s) {
    switch (s) {
    case HistoryEvent::Source::Panel:
        return 1;
    case HistoryEvent::Source::Inputs:
        return 2;
    case HistoryEvent::Source::Device:
        return 3;
    }
    return 0;
}

QString SourceText(const HistoryEvent& e) {
    static const char* const kNames[] = {"PANEL", "INPUTS", "DEVICE"};
    // The signal and voltage figures follow the event number, so every event gets a repeatable
    // text. Number 25 gives CSQ=15 and U=12.5V.
    const int csq = 14 + static_cast<int>(e.number % 12);
    const QString text = QStringLiteral("%1 CSQ=%2 U=12.%3V")
                             .arg(QLatin1String(kNames[SourceCode(e.source) - 1]))
                             .arg(csq)
                             .arg(e.number % 10);
    // The truncate flag cuts or pads the text to exactly 22 characters, keeping every later field
    // in place.
    return text.leftJustified(kSourceAreaLength, QLatin1Char(' '), true);
}

int HexByteSum(const QString& hex) {
    int sum = 0;
    // Reads two digits at a time; an odd last digit is ignored.
    for (qsizetype i = 0; i + 1 < hex.size(); i += 2)
        sum += hex.mid(i, 2).toInt(nullptr, 16);
    return sum;
}

int CharSum(const QString& text) {
    int sum = 0;
    for (QChar c : text)
        sum += c.unicode() & 0xFF;
    return sum;
}

} // namespace

QString HistoryRecord::Compact(const std::optional<HistoryEvent>& event) {
    if (!event)
        return QString(32, QLatin1Char('F'));
    QString cid = event->contactId;
    // The dialer form: a check value of ten is the digit 0.
    if (cid.endsWith(QLatin1Char('A')))
        cid[cid.size() - 1] = QLatin1Char('0');
    QString record = Hex(static_cast<uint>(SourceCode(event->source)), 2) +
                     event->time.toString(QStringLiteral("yyMMddHHmmss")) + cid;
    int x = 0;
    // Each pair of hex digits is read as one byte and XORed in; with 2 + 12 + 16 digits before it,
    // the check makes 32.
    for (qsizetype i = 0; i + 1 < record.size(); i += 2)
        x ^= record.mid(i, 2).toInt(nullptr, 16);
    return record + Hex(static_cast<uint>(x), 2);
}

QString HistoryRecord::Extended(int index, const std::optional<HistoryEvent>& event) {
    if (!event)
        return QString(kExtendedLength, QLatin1Char('F'));
    const HistoryEvent& e = *event;
    const QString clock = QStringLiteral("+CCLK: \"%1+00\"")
                              .arg(e.time.toString(QStringLiteral("yy/MM/dd,HH:mm:ss")))
                              .leftJustified(kClockAreaLength, QLatin1Char(' '), true);
    const QString source = SourceText(e);
    const QString number = Hex(e.number, 8);
    const QString spare(kSpareLength, QLatin1Char('F'));
    const QString kind = Hex(static_cast<uint>(e.delivery), 2);
    const QString ways = Hex(e.ways, 2);

    // The record number counts as two bytes: 0x1234 adds 0x12 + 0x34. The clock and spare areas
    // count as 31 and 12 bytes of 0xFF whatever they show. The contact ID and source text count by
    // character, and the hex fields by byte.
    int sum = (index >> 8) + (index & 0xFF) + CharSum(e.contactId) +
              kErasedByte * kClockAreaLength + CharSum(source) + HexByteSum(number) +
              kErasedByte * kSpareLength + HexByteSum(kind) + HexByteSum(ways);
    // A sum of 1000 leaves 232, so the check is 24; a sum of 768 gives 0, not 256.
    const int check = (256 - sum % 256) % 256;
    // 16 + 31 + 22 + 8 + 12 + 2 + 2 + 2 characters make the 95 of kExtendedLength.
    return e.contactId + clock + source + number + spare + kind + ways +
           Hex(static_cast<uint>(check), 2);
}
