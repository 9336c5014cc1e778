// Intel HEX files the user picks for an update from a file.
#include "FuzzCheck.h"

#include "q9/update/HexFile.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // As ReadHexFile takes the file.
    const QString text = QString::fromLatin1(fuzz::Bytes(data, size));
    // Splitting on LF alone leaves a trailing '\r' on every line of a CRLF file, so the row reader
    // is also tried on lines that end in CR.
    const QStringList lines = text.split(QLatin1Char('\n'));
    const firmware::HexRows rows = firmware::ReadHexLines(lines);
    FUZZ_CHECK(rows.opened);
    FUZZ_CHECK(rows.stopLine >= 0 && rows.stopLine <= lines.size());
    // A stop line of 0 must come with an empty stopReason, and any other stop line must come with
    // a reason.
    FUZZ_CHECK(rows.stopReason.isEmpty() == (rows.stopLine == 0));
    if (rows.damaged)
        FUZZ_CHECK(!rows.stopReason.isEmpty());
    for (const firmware::HexRow& row : rows.rows) {
        FUZZ_CHECK(row.label.size() == 4 && fuzz::UpperHex(row.label));
        FUZZ_CHECK(row.cells.size() == firmware::kRowBytes);
        for (const QString& cell : row.cells)
            FUZZ_CHECK(cell.isEmpty() || (cell.size() == 2 && fuzz::UpperHex(cell)));
    }

    const std::vector<firmware::Block> blocks = firmware::RowBlocks(rows.rows);
    // Blocks are the rows in groups of kLinesPerBlock, rounded up. For example, 10 rows with 4 per
    // block give (10 + 3) / 4 = 3 blocks. The size check below holds for the short last block too,
    // so that block must be padded to full length.
    FUZZ_CHECK(blocks.size() == (rows.rows.size() + firmware::kLinesPerBlock - 1) /
                                    firmware::kLinesPerBlock);
    for (size_t b = 0; b < blocks.size(); ++b) {
        // Each block takes the label of its first row as its number.
        FUZZ_CHECK(blocks[b].number == rows.rows[b * firmware::kLinesPerBlock].label);
        FUZZ_CHECK(blocks[b].data.size() ==
                   firmware::kLinesPerBlock * firmware::kRowBytes * 2);
        FUZZ_CHECK(fuzz::UpperHex(blocks[b].data));
        FUZZ_CHECK(blocks[b].check == firmware::XorOfHex(blocks[b].data));
    }
    return 0;
}
