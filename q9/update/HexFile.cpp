/*
 * Reads Intel HEX text into a grid of 16-byte rows and packs those rows into loader blocks.
 * ReadHexLines checks each record's shape, length and checksum, and follows rows in strict address
 * order across at most sixteen pages. It also records why and on which line reading stopped.
 * ReadHexFile only supplies the lines, and RowBlocks turns the rows, eight at a time, into blocks
 * whose empty cells are sent as FF.
 */
#include "q9/update/HexFile.h"

#include "q9/protocol/Device.h"

#include <QFile>

namespace firmware {

namespace {

// 0x1000 rows of 16 bytes make one 64 KiB page, the reach of a 4-digit record address.
constexpr int kRowsPerPage = 0x1000;
constexpr int kDataRecord = 0x00;
constexpr int kEndRecord = 0x01;
constexpr int kSegmentAddressRecord = 0x02;
constexpr int kUpperAddressRecord = 0x04;
const QString kEmptyCell = QStringLiteral("FF");

bool IsHex(const QString& text) {
    for (QChar c : text)
        if (!((c >= QLatin1Char('0') && c <= QLatin1Char('9')) ||
              (c.toUpper() >= QLatin1Char('A') && c.toUpper() <= QLatin1Char('F'))))
            return false;
    return true;
}

} // namespace

HexRows ReadHexLines(const QStringList& lines) {
    HexRows result;
    result.opened = true;
    int page = 0;
    int previous = -1; // row number within the page
    // Sets the 1-based line, the reason and whether the file counts as damaged, and returns the
    // rows read so far.
    auto stop = [&](int line, const QString& why, bool damaged = true) {
        result.stopLine = line + 1;
        result.stopReason = why;
        result.damaged = damaged;
        return result;
    };
    for (qsizetype i = 0; i < lines.size(); ++i) {
        const QString line = lines[i].trimmed();
        const int at = static_cast<int>(i);
        // Only the final line may be blank, as the one left after a trailing newline.
        if (line.isEmpty() && i == lines.size() - 1)
            break;
        if (!line.startsWith(QLatin1Char(':')))
            return stop(at, QStringLiteral("not a HEX record"));
        const QString record = line.mid(1);
        if (record.size() < 10 || record.size() % 2 != 0 || !IsHex(record))
            return stop(at, QStringLiteral("not a HEX record"));
        const int count = record.left(2).toInt(nullptr, 16);
        if (record.size() != 10 + 2 * count)
            return stop(at, QStringLiteral("record length does not match its byte count"));
        // Every byte, checksum included, must sum to 0 modulo 256.
        quint8 sum = 0;
        for (int b = 0; b < record.size(); b += 2)
            sum = static_cast<quint8>(sum + record.mid(b, 2).toUInt(nullptr, 16));
        if (sum != 0)
            return stop(at, QStringLiteral("bad checksum"));
        const int type = record.mid(6, 2).toInt(nullptr, 16);
        if (type == kEndRecord)
            break;
        if (type == kSegmentAddressRecord || type == kUpperAddressRecord) {
            if (count != 2)
                return stop(at, QStringLiteral("not a HEX record"));
            // Toolchains open with an upper address of 0; one past the first
            // 64 KiB leads to what this loader does not flash (configuration words).
            if (record.mid(8, 4).toInt(nullptr, 16) != 0)
                return stop(at, QStringLiteral("address beyond the first 64 KiB"), false);
            continue;
        }
        if (type != kDataRecord)
            return stop(at, QStringLiteral("unsupported record type"));

        const QString address = record.mid(2, 4).toUpper();
        // Example: address "1A35" gives row 0x1A3 and offset 5; a count of 12 there would run past
        // byte 15 and stop reading.
        const int row = address.left(3).toInt(nullptr, 16);
        const int offset = address.right(1).toInt(nullptr, 16);
        if (offset + count > kRowBytes)
            return stop(at, QStringLiteral("record crosses a 16-byte row"));
        if (previous >= 0 && row != previous) {
            // The only allowed change is to the next row; after row FFF that is row 0 of the next
            // page, so a 17th page stops. Any other change, backwards included, ends reading as a
            // jump rather than damage.
            if (row == (previous + 1) % kRowsPerPage) {
                // Past row FFF the labels go on in the next page.
                if (row == 0 && ++page > 0xF)
                    return stop(at, QStringLiteral("address beyond the last page"));
            } else {
                return stop(at, QStringLiteral("address jump"), false);
            }
        }
        if (previous < 0 || row != previous) {
            HexRow r;
            // Page 0 and address row 1A3 give the label "01A3".
            r.label = QString::number(page, 16).toUpper() + address.left(3);
            r.cells = QStringList(kRowBytes, QString());
            result.rows.push_back(r);
        }
        previous = row;
        QStringList& cells = result.rows.back().cells;
        // Later records of the same row fill further cells; a byte given twice keeps the last
        // value.
        for (int b = 0; b < count; ++b)
            cells[offset + b] = record.mid(8 + 2 * b, 2).toUpper();
    }
    return result;
}

HexRows ReadHexFile(const QString& path) {
    QFile file(path);
    // A file that cannot open gives default rows with opened false and no stop reason.
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return {};
    const QString text = QString::fromLatin1(file.readAll());
    return ReadHexLines(text.split(QLatin1Char('\n')));
}

std::vector<Block> RowBlocks(const std::vector<HexRow>& rows) {
    std::vector<Block> blocks;
    for (size_t first = 0; first < rows.size(); first += kLinesPerBlock) {
        Block b;
        b.number = rows[first].label;
        for (size_t r = first; r < first + kLinesPerBlock; ++r)
            for (int c = 0; c < kRowBytes; ++c) {
                // Rows past the end pad the last block, so every block carries 8 × 16 cells, 256
                // hex digits.
                const QString cell = r < rows.size() ? rows[r].cells[c] : QString();
                b.data += cell.isEmpty() ? kEmptyCell : cell;
            }
        b.check = XorOfHex(b.data);
        blocks.push_back(b);
    }
    return blocks;
}

} // namespace firmware
