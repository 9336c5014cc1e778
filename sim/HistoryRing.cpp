/*
 * Maps an endless sequence of events onto a fixed ring of slots. Sequence numbers below the
 * generator's count are rebuilt by ContactIdGen on demand; later ones live in m_appended, trimmed
 * to one ring's worth. A slot's position is (sequence − m_base) mod the slot count, and m_base
 * moves to the current total on each erase. Single slots can be overlaid through m_overwritten.
 * Save and Load keep the generator's parameters, the base and the still-readable appended events
 * in the "History" section of an IniFile.
 */
#include "sim/HistoryRing.h"

#include "common/IniFile.h"
#include "sim/DeviceClock.h"

namespace {

const QString kSection = QStringLiteral("History");

QString EventText(const HistoryEvent& e) {
    // Six comma-separated fields: ISO time, contact ID, number, delivery, ways, and the source as
    // its enum index.
    return QStringLiteral("%1,%2,%3,%4,%5,%6")
        .arg(e.time.toString(Qt::ISODate), e.contactId)
        .arg(e.number)
        .arg(e.delivery)
        .arg(e.ways)
        .arg(static_cast<int>(e.source));
}

std::optional<HistoryEvent> ParseEvent(const QString& text) {
    const QStringList f = text.split(QLatin1Char(','));
    // A contact ID other than 16 characters long makes the line unreadable.
    if (f.size() != 6 || f[1].size() != 16)
        return std::nullopt;
    HistoryEvent e;
    e.time = DeviceClock::WallTime(QDateTime::fromString(f[0], Qt::ISODate));
    e.contactId = f[1];
    bool ok[4] = {};
    e.number = f[2].toUInt(&ok[0]);
    e.delivery = f[3].toInt(&ok[1]);
    e.ways = static_cast<quint8>(f[4].toUInt(&ok[2]));
    const int source = f[5].toInt(&ok[3]);
    // 0 to 2 are the enum's Panel, Inputs and Device.
    if (!e.time.isValid() || !ok[0] || !ok[1] || !ok[2] || !ok[3] || source < 0 || source > 2)
        return std::nullopt;
    e.source = static_cast<HistoryEvent::Source>(source);
    return e;
}

} // namespace

// The appended events continue numbering right after the generated ones, with the deque still
// empty. m_total can read m_generated because that member is declared, and so built, first.
HistoryRing::HistoryRing(int slotCount, ContactIdGen generated)
    : m_slots(slotCount), m_generated(std::move(generated)), m_total(m_generated.Count()),
      m_appendedFirst(m_total) {}

qint64 HistoryRing::Stored() const {
    // With 100 slots and 250 events since the erase, 100 are counted.
    return std::min<qint64>(m_total - m_base, m_slots);
}

int HistoryRing::WritePointer() const {
    // 250 events since the erase on 100 slots puts the pointer at slot 50.
    return static_cast<int>((m_total - m_base) % m_slots);
}

std::optional<HistoryEvent> HistoryRing::EventAt(qint64 seq) const {
    if (seq < m_generated.Count())
        return m_generated.Event(seq);
    // Sequences trimmed from the front of the deque, or not yet written, give nothing.
    if (seq < m_appendedFirst || seq - m_appendedFirst >= static_cast<qint64>(m_appended.size()))
        return std::nullopt;
    return m_appended[static_cast<size_t>(seq - m_appendedFirst)];
}

std::optional<HistoryEvent> HistoryRing::At(int slot) const {
    // The overlay wins even for a slot beyond the written part.
    if (const auto it = m_overwritten.find(slot); it != m_overwritten.end())
        return it->second;
    const qint64 written = m_total - m_base;
    if (slot < 0 || slot >= m_slots || slot >= written)
        return std::nullopt;
    // The last of the events that landed on this slot.
    return EventAt(m_base + slot + m_slots * ((written - 1 - slot) / m_slots));
}

std::optional<int> HistoryRing::LastDelivered() const {
    // Only the last ring's worth since the erase can still be read; the scan runs from newest to
    // oldest and ignores overlays.
    const qint64 oldest = std::max(m_base, m_total - m_slots);
    for (qint64 seq = m_total - 1; seq >= oldest; --seq) {
        const std::optional<HistoryEvent> e = EventAt(seq);
        if (e && e->delivery != HistoryEvent::kPending)
            return static_cast<int>((seq - m_base) % m_slots);
    }
    return std::nullopt;
}

void HistoryRing::Append(HistoryEvent event) {
    // Writing a slot drops its overlay.
    m_overwritten.erase(WritePointer());
    // Numbers start at 1: the first event ever written gets 1.
    event.number = static_cast<quint32>(m_total + 1);
    m_appended.push_back(std::move(event));
    ++m_total;
    // Events a whole ring older than the newest can never be read again.
    while (static_cast<qint64>(m_appended.size()) > m_slots) {
        m_appended.pop_front();
        ++m_appendedFirst;
    }
}

void HistoryRing::Erase() {
    // The total stays, so the pointer falls to 0 while global numbers go on.
    m_base = m_total;
    m_overwritten.clear();
}

void HistoryRing::Overwrite(int slot, std::optional<HistoryEvent> event) {
    // A slot outside the ring is ignored.
    if (slot >= 0 && slot < m_slots)
        m_overwritten[slot] = std::move(event);
}

void HistoryRing::Save(IniFile& ini) const {
    ini.EraseSection(kSection);
    ini.WriteInteger(kSection, QStringLiteral("Slots"), m_slots);
    ini.WriteString(kSection, QStringLiteral("Account"), m_generated.Account());
    ini.WriteString(kSection, QStringLiteral("Origin"), m_generated.Origin().toString(Qt::ISODate));
    ini.WriteString(kSection, QStringLiteral("Generated"), QString::number(m_generated.Count()));
    ini.WriteString(kSection, QStringLiteral("Base"), QString::number(m_base));
    // Only appended events still in the ring are worth keeping.
    const qint64 from = std::max({m_appendedFirst, m_base, m_total - m_slots});
    ini.WriteString(kSection, QStringLiteral("AppendedFirst"), QString::number(from));
    // m_total always equals m_appendedFirst plus the deque's size, so every index here falls
    // inside the deque.
    for (qint64 seq = from; seq < m_total; ++seq)
        ini.WriteString(kSection, QStringLiteral("Event%1").arg(seq),
                        EventText(m_appended[static_cast<size_t>(seq - m_appendedFirst)]));
}

bool HistoryRing::Load(const IniFile& ini) {
    if (ini.ReadInteger(kSection, QStringLiteral("Slots"), 0) != m_slots)
        return false;
    bool ok[3] = {};
    const qint64 generated =
        ini.ReadString(kSection, QStringLiteral("Generated")).toLongLong(&ok[0]);
    const qint64 base = ini.ReadString(kSection, QStringLiteral("Base")).toLongLong(&ok[1]);
    const qint64 first =
        ini.ReadString(kSection, QStringLiteral("AppendedFirst")).toLongLong(&ok[2]);
    const QDateTime origin = DeviceClock::WallTime(
        QDateTime::fromString(ini.ReadString(kSection, QStringLiteral("Origin")), Qt::ISODate));
    const QString account = ini.ReadString(kSection, QStringLiteral("Account"));
    // A start before the generated events, or a base more than a ring past it, makes the file
    // unusable.
    if (!ok[0] || !ok[1] || !ok[2] || !origin.isValid() || generated < 0 || first < generated ||
        base < 0 || base > first + m_slots)
        return false;
    std::deque<HistoryEvent> appended;
    // Reads Event keys one after another from the first number until one is missing.
    for (qint64 seq = first;; ++seq) {
        const QString key = QStringLiteral("Event%1").arg(seq);
        if (!ini.ValueExists(kSection, key))
            break;
        const std::optional<HistoryEvent> e = ParseEvent(ini.ReadString(kSection, key));
        // One bad line fails the whole load before any member has changed.
        if (!e)
            return false;
        appended.push_back(*e);
    }
    m_generated = ContactIdGen::FromOrigin(account, origin, generated);
    m_appended = std::move(appended);
    m_appendedFirst = first;
    m_total = first + static_cast<qint64>(m_appended.size());
    // Clamped so the written count since the erase is never negative.
    m_base = std::min(base, m_total);
    return true;
}
