#pragma once

#include "q9/protocol/PageOperations.h"

#include <QDateTime>
#include <QString>
#include <QStringList>

#include <array>
#include <optional>

// The device's two history layouts, decoded into the cells of the history
// page's grids. Pure functions: no device, no widgets.
namespace history {

constexpr int kPageRows = 32; // record rows of a page, under the title row
constexpr int kExtendedColumns = 16;
constexpr int kCompactColumns = 11;
// Extended ring: indices 0..kExtendedLast, then 0 again.
constexpr int kExtendedLast = 0x5FF3;
constexpr int kExtendedSlots = kExtendedLast + 1;
// Compact record indices are 16-bit.
constexpr int kCompactNone = 0xFFFF;
constexpr int kCompactModulus = 65535;

extern const QString kAlarm;   // "Тревога"
extern const QString kRestore; // "Восстановление"
extern const QString kYes;
extern const QString kNo;

// The message-file key of a row: its event code and "3" for a restore, else "1".
QString EventKey(const QString& code, const QString& kind);

const QStringList& ExtendedTitles();
const QStringList& CompactTitles();
// Default column widths; the compact grid uses the first eleven.
const std::array<int, kExtendedColumns>& DefaultWidths();

// ---- compact layout

// The record's date and time (record digits 3-14), the two-digit year placed
// within fifty years before currentYear; nothing when any part is impossible.
std::optional<QDateTime> CompactDate(const QString& record, int currentYear);
// "1.2.2015 7:05:09" as the page shows it: day and month two digits, the hour
// without a leading zero, midnight as "00:00:00".
QString CompactDateText(const QDateTime& moment);

// Record lines of a block reply, in order: NULs dropped, lines split at CR
// and LF, lines shorter than a record skipped, ended by a line that begins
// with "OK" in any case.
QStringList CompactRecordLines(const QString& reply);

// The eleven cells of one record line; transmitted is the last delivered
// record (0xFFFF: none).
QStringList DecodeCompactLine(const QString& line, int transmitted, int currentYear);

// ---- extended layout

struct DeliveryTexts {
    QString phones; // way digits, "i" after each of a delivered direction
    QString fact;   // way digits, "i" after each delivered way
};

QString DeliveryKind(const QString& record); // "00".."03", or what stands there
DeliveryTexts BuildDeliveryTexts(const QString& record, const ChannelLayout& ways);
// "Да" when every way in the phones text was delivered (and there is one).
bool AllWaysDelivered(const QString& phones);
// The device clock of the record as day/month/year, or "неправильный формат".
QString ExtendedClockText(const QString& record);
// "Да", "Нет", or empty when a byte field is not hexadecimal.
QString RecordCheck(int index, const QString& record);
// The sixteen cells of a record; phones is its stored phones text (kind "00").
QStringList DecodeExtendedRecord(int index, const QString& record, const QString& phones);

// ---- ring arithmetic of the extended layout, s the page start

int ExtendedNext(int index);
int ExtendedFirstPageStart(int pointer);
int ExtendedOlderStart(int s);
struct Range {
    int first;
    int stop; // not included
};
Range ExtendedNewerRange(int s);

} // namespace history
