/*
 * Turns the device's history records, given as text, into the cell texts of the page's grids.
 * Compact lines carry a four-digit hex index and a record whose digits hold a date and a Contact
 * ID. Extended records keep their fields at fixed positions: Contact ID, quoted clock, event text,
 * global number, delivery kind, mask byte and check byte. BuildDeliveryTexts makes a phones text
 * when a record is read, and DecodeExtendedRecord later reads that text back through
 * AllWaysDelivered. The ring functions compute page starts in the extended ring of kExtendedSlots
 * indices.
 */
#include "q9/history/HistoryDecode.h"

#include "common/ContactID.h"
#include "common/Cp1251.h"

#include <QRegularExpression>

#include <bitset>

namespace history {

const QString kAlarm = QStringLiteral("Тревога");
const QString kRestore = QStringLiteral("Восстановление");
const QString kYes = QStringLiteral("Да");
const QString kNo = QStringLiteral("Нет");

namespace {

const QString kError = QStringLiteral("Ошибка");
const QString kDateError = QStringLiteral("ОШИБКА!");
const QString kBadClock = QStringLiteral("неправильный формат");

constexpr int kCompactRecordDigits = 32;
constexpr int kCompactLineMin = 30;
constexpr int kCenturyWindow = 50;
// Record positions (0-based) of the extended layout.
constexpr int kClockFrom = 16, kClockLength = 31;
constexpr int kTextFrom = 47, kTextLength = 22;
constexpr int kNumberFrom = 69, kNumberLength = 8;
constexpr int kSpareLength = 12;
constexpr int kKindFrom = 89, kMaskFrom = 91, kCheckFrom = 93;
constexpr int kErasedByte = 0xFF;
constexpr int kWays = 8;

// Only ASCII 0-9 count, and an empty text is rejected, so a record too short to hold the date
// digits fails too.
bool AllDigits(const QString& s) {
    for (QChar c : s)
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return false;
    return !s.isEmpty();
}

// The hex value of a text of whole bytes, or nothing.
std::optional<int> HexBytesSum(const QString& hex, int bytes) {
    // The bytes are added, not joined: "0102" as two bytes gives 1 + 2 = 3, while a single byte
    // gives its own value. A text of the wrong length gives nothing.
    if (hex.size() != bytes * 2)
        return std::nullopt;
    int sum = 0;
    for (int i = 0; i < bytes; ++i) {
        bool ok = false;
        const QString pair = hex.mid(i * 2, 2);
        const int v = pair.toInt(&ok, 16);
        // toInt accepts a leading sign, so "-1" or "+F" would parse; the sign test keeps each pair
        // to two hex digits.
        if (!ok || pair.startsWith(QLatin1Char('+')) || pair.startsWith(QLatin1Char('-')))
            return std::nullopt;
        sum += v;
    }
    return sum;
}

// Each character counts as its CP1251 byte taken unsigned, 0..255, which is the byte sum
// RecordCheck needs.
int CharSum(const QString& text) {
    int sum = 0;
    for (char c : cp1251::encode(text))
        sum += static_cast<unsigned char>(c);
    return sum;
}

} // namespace

// Any kind other than kRestore gives "1", including an alarm or an empty cell. For example, code
// "130" with kRestore gives "1303".
QString EventKey(const QString& code, const QString& kind) {
    return code + (kind == kRestore ? QLatin1Char('3') : QLatin1Char('1'));
}

const QStringList& ExtendedTitles() {
    static const QStringList titles = {QStringLiteral("№"),
                                       QStringLiteral("Время"),
                                       QStringLiteral("Объект"),
                                       QStringLiteral("Код"),
                                       QStringLiteral("Т\\В"),
                                       QStringLiteral("Событие"),
                                       QStringLiteral("Раздел"),
                                       QStringLiteral("Шлейф"),
                                       QStringLiteral("Посылка"),
                                       QStringLiteral("КС CID"),
                                       QStringLiteral("Передано по одному номеру"),
                                       QStringLiteral("Передано по всем номерам"),
                                       QStringLiteral("Передано по факту"),
                                       QStringLiteral("Телефоны"),
                                       QStringLiteral("Глоб №"),
                                       QStringLiteral("КС записи")};
    return titles;
}

const QStringList& CompactTitles() {
    static const QStringList titles = {
        QStringLiteral("№"),      QStringLiteral("Время"),   QStringLiteral("№ объекта"),
        QStringLiteral("Код"),    QStringLiteral("Т\\В"),    QStringLiteral("Событие"),
        QStringLiteral("Раздел"), QStringLiteral("Шлейф"),   QStringLiteral("Посылка"),
        QStringLiteral("КС"),     QStringLiteral("Передано")};
    return titles;
}

const std::array<int, kExtendedColumns>& DefaultWidths() {
    static const std::array<int, kExtendedColumns> widths = {50,  105, 40,  25,  95, 140, 40,  40,
                                                             210, 30,  100, 100, 70, 100, 100, 30};
    return widths;
}

// ---- compact

std::optional<QDateTime> CompactDate(const QString& record, int currentYear) {
    // Record characters 2..13 are read as six two-digit pairs: year, month, day, hour, minute and
    // second.
    const QString digits = record.mid(2, 12);
    if (digits.size() != 12 || !AllDigits(digits))
        return std::nullopt;
    auto pair = [&](int i) { return digits.mid(i * 2, 2).toInt(); };
    // Explicit century window: the program's locale and date format stay as they are.
    const int base = currentYear - kCenturyWindow;
    // With currentYear 2024, base is 1974. "15" gives 1915, which is below base, so it becomes
    // 2015; "80" stays 1980. Years always land in base..base+99.
    int year = pair(0) + base / 100 * 100;
    if (year < base)
        year += 100;
    const QDate date(year, pair(1), pair(2));
    const QTime time(pair(3), pair(4), pair(5));
    if (!date.isValid() || !time.isValid())
        return std::nullopt;
    return QDateTime(date, time);
}

QString CompactDateText(const QDateTime& moment) {
    const QString day = moment.date().toString(QStringLiteral("dd.MM.yyyy"));
    const QTime t = moment.time();
    // "H:mm:ss" would print midnight as "0:00:00". Every other time keeps the hour without a
    // leading zero, so 00:05:09 shows "0:05:09".
    const QString time =
        t == QTime(0, 0) ? QStringLiteral("00:00:00") : t.toString(QStringLiteral("H:mm:ss"));
    return day + QLatin1Char(' ') + time;
}

QStringList CompactRecordLines(const QString& reply) {
    QString text = reply;
    text.remove(QChar(0));
    QStringList out;
    // CR and LF split separately, so a CRLF leaves an empty line between them, and the length test
    // drops it.
    for (const QString& line : text.split(QRegularExpression(QStringLiteral("[\\r\\n]")))) {
        // Lines after the first "OK" line are ignored even when they look like records.
        if (line.startsWith(QLatin1String("OK"), Qt::CaseInsensitive))
            break;
        if (line.size() >= kCompactLineMin)
            out << line;
    }
    return out;
}

QStringList DecodeCompactLine(const QString& line, int transmitted, int currentYear) {
    QStringList cells(kCompactColumns);
    bool ok = false;
    const QString indexText = line.left(4);
    const int index = indexText.toInt(&ok, 16);
    // The index must be exactly four hex digits with no sign. Otherwise cell 0 shows the error
    // text and cell 10 stays empty.
    const bool indexOk = ok && indexText.size() == 4 && !indexText.startsWith(QLatin1Char('+')) &&
                         !indexText.startsWith(QLatin1Char('-'));
    cells[0] = indexOk ? QString::number(index) : kError;
    const QString record = line.mid(5);
    cells[8] = record;
    // Thirty-two upper-case "F" characters mark an erased slot, so only the index and the raw
    // record are shown.
    if (record.left(kCompactRecordDigits) == QString(kCompactRecordDigits, QLatin1Char('F')))
        return cells;
    const std::optional<QDateTime> moment = CompactDate(record, currentYear);
    cells[1] = moment ? CompactDateText(*moment) : kDateError;
    // The Contact ID is record characters 14..29, right after the date digits.
    const TContactID cid(record.mid(14, 16));
    cells[2] = cid.Account();
    const QChar q = cid.Qualifier();
    if (q == QLatin1Char('1') || q == QLatin1Char('3')) {
        cells[4] = q == QLatin1Char('1') ? kAlarm : kRestore;
        cells[3] = cid.EventCode();
    } else {
        cells[4] = QStringLiteral(" ");
        // Without qualifier 1 or 3, the code cell is taken raw from line characters 25..28, which
        // are record characters 20..23.
        cells[3] = line.mid(25, 4);
    }
    cells[6] = cid.Partition();
    cells[7] = cid.Zone();
    cells[9] = cid.CompactCheckDigitValid() ? kYes : kNo;
    // A record counts as transmitted when its index is at most the last transmitted one. With
    // transmitted 16, index 17 gives "Нет" and index 16 gives "Да". kCompactNone marks every
    // record as not transmitted.
    if (indexOk)
        cells[10] = transmitted == kCompactNone || transmitted < index ? kNo : kYes;
    return cells;
}

// ---- extended

QString DeliveryKind(const QString& record) {
    return record.mid(kKindFrom, 2);
}

// Bit n of the mask byte being clear means way n was delivered, and a mask that is not hex marks
// nothing delivered. fact marks each delivered way, while phones marks every way of a group once
// any way in it was delivered. Example: ways 0-2 used, orNext[0] set and mask 0xFE give fact
// "1i23", groups {0,1} and {2}, and phones "1i2i3".
DeliveryTexts BuildDeliveryTexts(const QString& record, const ChannelLayout& ways) {
    const std::optional<int> mask = HexBytesSum(record.mid(kMaskFrom, 2), 1);
    const std::bitset<kWays> bits(mask ? static_cast<unsigned>(*mask) : 0xFFu);
    auto delivered = [&](int n) { return mask && !bits.test(static_cast<size_t>(n)); };

    // Groups of ways joined by "Или"; each group is one direction.
    QList<QList<int>> groups{{}};
    QString fact;
    for (int n = 0; n < kWays; ++n) {
        if (!ways.used[static_cast<size_t>(n)])
            continue;
        groups.back() << n;
        fact += QString::number(n + 1);
        if (delivered(n))
            fact += QLatin1Char('i');
        // An unused way is skipped without closing the group, because the way before it already
        // closed it: orNext also needs the next way to be used. The n < kWays - 1 test keeps n + 1
        // inside the arrays.
        const bool orNext = n < kWays - 1 && ways.orNext[static_cast<size_t>(n)] &&
                            ways.used[static_cast<size_t>(n + 1)];
        if (!orNext)
            groups << QList<int>{};
    }
    QString phones;
    for (const QList<int>& group : groups) {
        bool any = false;
        for (int n : group)
            any = any || delivered(n);
        for (int n : group) {
            phones += QString::number(n + 1);
            if (any)
                phones += QLatin1Char('i');
        }
    }
    return {phones, fact};
}

// Every digit must be followed at once by "i". So "1i2i" gives true, "1i2i3" gives false, and a
// text with no digits gives false.
bool AllWaysDelivered(const QString& phones) {
    bool any = false;
    for (qsizetype i = 0; i < phones.size(); ++i) {
        if (!phones[i].isDigit())
            continue;
        any = true;
        if (i + 1 >= phones.size() || phones[i + 1] != QLatin1Char('i'))
            return false;
    }
    return any;
}

// The text between the first two double quotes loses its last three characters. Its first eight
// are then reordered as characters 6-7, 2-5 and 0-1, with the rest kept: "24/05/17,10:20:30+00"
// becomes "17/05/24,10:20:30".
QString ExtendedClockText(const QString& record) {
    const qsizetype open = record.indexOf(QLatin1Char('"'));
    const qsizetype close = open < 0 ? -1 : record.indexOf(QLatin1Char('"'), open + 1);
    QString text = QStringLiteral(" ");
    if (close > open) {
        text = record.mid(open + 1, close - open - 1);
        text.chop(3);
        if (text.size() >= 8)
            text = text.mid(6, 2) + text.mid(2, 4) + text.left(2) + text.mid(8);
    }
    // Without a quoted pair the text stays " ", and the space fails the character test, so the
    // cell shows kBadClock. Any letter or other sign does the same.
    bool ok = !text.isEmpty();
    for (QChar c : text)
        ok = ok && (c.isDigit() || c == QLatin1Char('/') || c == QLatin1Char(':') ||
                    c == QLatin1Char(','));
    return ok ? text : kBadClock;
}

// The sum takes both bytes of the index, the CP1251 bytes of the Contact ID and the event text,
// and the byte sums of the number, kind, mask and check fields. It also adds 0xFF for each of the
// 31 clock and 12 spare positions, whatever the record holds there. The record checks when the
// total is a multiple of 256.
QString RecordCheck(int index, const QString& record) {
    const std::optional<int> number = HexBytesSum(record.mid(kNumberFrom, kNumberLength), 4);
    const std::optional<int> kind = HexBytesSum(record.mid(kKindFrom, 2), 1);
    const std::optional<int> mask = HexBytesSum(record.mid(kMaskFrom, 2), 1);
    const std::optional<int> check = HexBytesSum(record.mid(kCheckFrom, 2), 1);
    // A byte field that is short or not hex leaves the check cell empty rather than "Нет".
    if (!number || !kind || !mask || !check)
        return {};
    const int sum = (index >> 8 & 0xFF) + (index & 0xFF) + CharSum(record.left(16)) +
                    kErasedByte * kClockLength + CharSum(record.mid(kTextFrom, kTextLength)) +
                    *number + kErasedByte * kSpareLength + *kind + *mask + *check;
    return sum % 256 == 0 ? kYes : kNo;
}

QStringList DecodeExtendedRecord(int index, const QString& record, const QString& phones) {
    QStringList cells(kExtendedColumns);
    cells[0] = QString::number(index);
    const TContactID cid(record.left(16));
    // Bad characters fill account, code, partition and zone with the error text and leave every
    // other cell except the index empty.
    if (!cid.CharactersValid()) {
        for (int col : {2, 3, 6, 7})
            cells[col] = kError;
        return cells;
    }
    // An empty reply (a read that failed) shows as an empty slot.
    if (cid.Text().isEmpty() || cid.Text() == QString(16, QLatin1Char('F')))
        return cells;
    cells[8] = cid.Text();
    cells[1] = ExtendedClockText(record);
    cells[2] = cid.Account();
    cells[3] = cid.EventCode();
    cells[4] = cid.Qualifier() == QLatin1Char('1')   ? kAlarm
               : cid.Qualifier() == QLatin1Char('3') ? kRestore
                                                     : QString();
    cells[6] = cid.Partition();
    cells[7] = cid.Zone();
    cells[9] = cid.CheckDigitValid() ? kYes : kNo;
    const QString kind = DeliveryKind(record);
    // Kind "01" counts as not delivered, while "02" and "03" count as delivered over GPRS and LAN
    // with both channel cells set. Kind "00" counts as sent on one number, and as sent on all
    // numbers only when AllWaysDelivered accepts phones. Any other kind leaves cells 10..13 empty.
    if (kind == QLatin1String("01")) {
        cells[10] = cells[11] = kNo;
    } else if (kind == QLatin1String("02") || kind == QLatin1String("03")) {
        cells[10] = cells[11] = kYes;
        cells[12] = cells[13] =
            kind == QLatin1String("02") ? QStringLiteral("GPRS") : QStringLiteral("LAN");
    } else if (kind == QLatin1String("00")) {
        cells[10] = kYes;
        cells[11] = AllWaysDelivered(phones) ? kYes : kNo;
    }
    cells[14] = record.mid(kNumberFrom, kNumberLength);
    cells[15] = RecordCheck(index, record);
    return cells;
}

// ---- ring arithmetic

int ExtendedNext(int index) {
    // After kExtendedLast the index wraps to 0.
    return (index + 1) % kExtendedSlots;
}

// The page is the 32 slots before the pointer. Pointer 40 gives 8 and pointer 10 gives 24542; from
// either start, RingDistance to the pointer is 32.
int ExtendedFirstPageStart(int pointer) {
    return pointer > 31 ? pointer - 32 : kExtendedLast + pointer - 31;
}

// Same rule for the page before s: s 32 gives 0, and s 5 gives 24537.
int ExtendedOlderStart(int s) {
    return s >= 32 ? s - 32 : kExtendedLast + s - 31;
}

// first is s + 32 and stop is s + 64, each wrapped on its own by kExtendedSlots. So s 24550 gives
// 18 and 50, and s 24510 gives 24542 and 10.
Range ExtendedNewerRange(int s) {
    const int first = s + 32 > kExtendedLast ? s - kExtendedLast + 31 : s + 32;
    const int stop = s + 64 > kExtendedLast ? s - kExtendedLast + 63 : s + 64;
    return {first, stop};
}

} // namespace history
