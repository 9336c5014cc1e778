// The history export: any cell texts make a worksheet that reads back cell
// for cell.
#include "FuzzCheck.h"

#include "common/BiffWriter.h"
#include "common/Cp1251.h"
#include "q9/history/BiffWalker.h"

#include <fuzzer/FuzzedDataProvider.h>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzedDataProvider in(data, size);
    QList<QStringList> cells;
    // There are up to 40 rows of up to 20 texts of up to 64 bytes each; rows stop early once the
    // input runs out.
    const int rows = in.ConsumeIntegralInRange(0, 40);
    for (int r = 0; r < rows && in.remaining_bytes() > 0; ++r) {
        QStringList row;
        const int columns = in.ConsumeIntegralInRange(0, 20);
        for (int c = 0; c < columns; ++c)
            row << QString::fromUtf8(in.ConsumeRandomLengthString(64));
        cells << row;
    }
    // One long text past what a record holds.
    if (in.ConsumeBool() && !cells.isEmpty())
        cells.back() << QString(0x10010, QLatin1Char('x'));

    const QByteArray sheet = biff::Worksheet(cells);
    const std::optional<QList<BiffRecord>> records = WalkBiff(sheet);
    FUZZ_CHECK(records.has_value());
    FUZZ_CHECK(records->size() >= 3);
    FUZZ_CHECK(records->front().type == 0x0809 && records->back().type == 0x000A);
    // The first and last records have fixed types, and the second carries 1251, the code page of
    // the texts.
    FUZZ_CHECK((*records)[1].type == 0x0042 && Le16((*records)[1].body, 0) == 1251);

    // Column by column, every row, a missing cell written empty.
    qsizetype columns = 0;
    for (const QStringList& row : cells)
        columns = std::max(columns, row.size());
    // There are three records besides the cells and one cell record per row for each column up to
    // the widest row.
    FUZZ_CHECK(records->size() == 3 + columns * cells.size());
    qsizetype at = 2;
    for (qsizetype c = 0; c < columns; ++c)
        for (qsizetype r = 0; r < cells.size(); ++r) {
            const BiffRecord& record = (*records)[at++];
            FUZZ_CHECK(record.type == 0x0204 && record.body.size() >= 8);
            const BiffLabel label = Label(record);
            FUZZ_CHECK(label.row == r && label.col == c);
            const QByteArray text = c < cells[r].size() ? cp1251::encode(cells[r][c]) : QByteArray();
            // A text keeps at most 0xFFFF - 8 bytes, since the cell's own 8 header bytes share the
            // record body.
            FUZZ_CHECK(label.text == text.left(0xFFFF - 8));
            FUZZ_CHECK(record.body.size() == 8 + label.text.size());
        }
    return 0;
}
