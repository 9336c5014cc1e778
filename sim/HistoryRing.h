#pragma once

#include "sim/ContactIdGen.h"
#include "sim/HistoryEvent.h"

#include <deque>
#include <map>
#include <optional>

class IniFile;

// The device's event memory: a ring of slots written one after another, the
// write pointer naming the slot the next event goes to. Events are numbered
// in the order they were written; the first ones come from a generator, later
// ones are kept as they are appended.
class HistoryRing {
public:
    HistoryRing(int slotCount, ContactIdGen generated);

    int Slots() const { return m_slots; }
    int WritePointer() const;
    // Nothing for a slot never written since the last erase.
    std::optional<HistoryEvent> At(int slot) const;
    // The newest slot whose event has been sent; nothing when none has.
    std::optional<int> LastDelivered() const;
    // Events written since the last erase, at most one ring's worth counted.
    qint64 Stored() const;

    // Gives the event the next global number and writes it at the pointer.
    void Append(HistoryEvent event);
    // Every slot empty and the pointer back at 0; global numbers go on.
    void Erase();
    // Puts what a worn or disturbed device may hold into one slot: an event
    // of any text (a bad check digit, an odd qualifier), or nothing (an
    // empty slot inside the written part). Lasts until the slot is written or
    // the ring erased; not kept in the state file.
    void Overwrite(int slot, std::optional<HistoryEvent> event);

    void Save(IniFile& ini) const;
    // False, leaving the ring as it was, when the file holds no ring of this size.
    bool Load(const IniFile& ini);

private:
    std::optional<HistoryEvent> EventAt(qint64 seq) const;

    int m_slots;
    ContactIdGen m_generated;
    qint64 m_total;    // events ever written
    qint64 m_base = 0; // sequence number written to slot 0 after the last erase
    std::deque<HistoryEvent> m_appended;
    qint64 m_appendedFirst; // sequence number of m_appended.front()
    std::map<int, std::optional<HistoryEvent>> m_overwritten;
};
