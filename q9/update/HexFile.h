#pragma once

#include "q9/update/FirmwareImage.h"

#include <QString>
#include <QStringList>

#include <vector>

namespace firmware {

constexpr int kRowBytes = 16;

// One 16-byte row of a HEX file as the update-from-file grid shows it: its
// label (a page digit and the row's address in 16-byte units) and its bytes as
// hex digit pairs, empty where the file gave none.
struct HexRow {
    QString label;
    QStringList cells; // kRowBytes entries
};

struct HexRows {
    std::vector<HexRow> rows;
    // Why reading stopped before the end of the file, with its line (1-based);
    // empty when the whole file was taken.
    QString stopReason;
    int stopLine = 0;
    bool opened = false;
    // Reading stopped at a damaged line (not at an address jump, where an
    // image's program memory ends): flashing what came before it would leave
    // the device with part of a firmware.
    bool damaged = false;
};

// Reads record by record until the end, an end record, an address jump or the
// first line that is no sound data record; what was read before stays.
HexRows ReadHexFile(const QString& path);
HexRows ReadHexLines(const QStringList& lines);

// Blocks of eight rows numbered by their first row's label; rows past the end
// and cells the file left empty are sent as FF.
std::vector<Block> RowBlocks(const std::vector<HexRow>& rows);

} // namespace firmware
