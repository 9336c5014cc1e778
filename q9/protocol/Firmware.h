#pragma once

// Firmware version number V and build number B of a connected device; every
// page operation, the history layout and several commands branch on them.
struct Firmware {
    int V = 0;
    int B = 0;

    // One-letter word set: V = 2 with build 35 or 41.
    bool IsCompact() const { return V == 2 && (B == 35 || B == 41); }
    // Spelled-out word set.
    bool IsExtended() const { return (V > 2 && B > 99) || V > 4; }
    // Firmware that knows an erase command for its history.
    bool ErasesHistory() const { return ExtendedErase() || IsCompact(); }
    bool ExtendedErase() const { return (V >= 3 && B >= 100) || V > 4; }
};

// Which word set a parameter operation speaks.
enum class Gen { Compact, Extended };
