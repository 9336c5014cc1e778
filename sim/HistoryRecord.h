#pragma once

#include "sim/HistoryEvent.h"

#include <QString>

#include <optional>

// The two shapes of a stored event on the wire.
class HistoryRecord {
public:
    static constexpr int kCompactSlots = 0x10000; // 16-bit record numbers
    static constexpr int kExtendedSlots = 0x5FF4; // records 0000..5FF3
    static constexpr int kExtendedLength = 95;

    // 16 bytes as 32 hex digits: source, date and time, the message, a check
    // byte; 32 "F" for an empty slot.
    static QString Compact(const std::optional<HistoryEvent>& event);

    // The message, the clock as the modem gave it, the source, the global
    // number, delivery kind and ways, and a check byte that makes the record's
    // byte sum, with the record number, a multiple of 256.
    static QString Extended(int index, const std::optional<HistoryEvent>& event);
};
