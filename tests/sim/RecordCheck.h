#pragma once

#include <QString>

// The check every extended history record carries: the index bytes, the
// record's fields and its check byte add up to a multiple of 256 (the blank
// stretches count as 255 each, whatever they hold).
inline int ExtendedRecordSum(int index, const QString& r) {
    int sum = (index >> 8) + (index & 0xFF) + 255 * 31 + 255 * 12;
    for (int i = 0; i < 16; ++i)
        sum += r[i].unicode();
    for (int i = 47; i < 69; ++i)
        sum += r[i].unicode();
    for (int i : {69, 71, 73, 75, 89, 91, 93})
        sum += r.mid(i, 2).toInt(nullptr, 16);
    return sum;
}
