/*
 * Carries the link thread's visible effects to the user-interface thread through a fixed ring of
 * owned elements. Each Add helper wraps its arguments in the matching element kind and hands it to
 * Post, which waits while the ring is full. The consumer polls HasPending and takes elements with
 * TakeNext.
 */
#include "gsm/link/OutArray.h"

#include "common/Clock.h"

TOutArray::TOutArray(Clock& clock) : m_clock(clock) {}

TOutArray::~TOutArray() = default;

bool TOutArray::Post(std::unique_ptr<TOutElement> element) {
    const int w = m_write.load(std::memory_order_relaxed);
    // One slot always stays empty, so a full ring (next equals read) differs from an empty one
    // (read equals write), and at most 1023 elements wait. Example: with write at 1023, next wraps
    // to 0, and the ring is full if read is 0.
    const int next = (w + 1) % kSlots;
    while (next == m_read.load(std::memory_order_acquire)) {
        // On an abandoned queue the element is destroyed with its unique_ptr and nothing is
        // stored; the Add helpers ignore this result.
        if (m_abandoned.load(std::memory_order_acquire))
            return false;
        m_clock.Sleep(kFullWaitMs);
    }
    // The slot is filled before the release store of the write index, so the consumer never
    // reaches a half-written slot.
    m_slots[w] = std::move(element);
    m_write.store(next, std::memory_order_release);
    return true;
}

void TOutArray::AddMemoLine(const QString& text, bool show, bool stamp) {
    Post(std::make_unique<TMemoOut>(stamp ? Stamp() + QLatin1Char(' ') + text : text, show));
}

void TOutArray::AddControlValue(const QString& target, const QString& text) {
    Post(std::make_unique<TControlOut>(TOutElement::ControlValue, target, text));
}

void TOutArray::AddControlColor(const QString& target, const QString& colourName) {
    Post(std::make_unique<TControlOut>(TOutElement::ControlColor, target, colourName));
}

void TOutArray::AddMessage(const QString& text) {
    Post(std::make_unique<TMsgOut>(text));
}

void TOutArray::AddStatusText(const QString& text, int panel) {
    Post(std::make_unique<TStatusOut>(text, panel));
}

void TOutArray::AddGridCell(const QString& grid, const QString& text, int column, int row) {
    Post(std::make_unique<TOutStringGrid>(grid, row, column, text));
}

bool TOutArray::HasPending() const {
    return m_read.load(std::memory_order_relaxed) != m_write.load(std::memory_order_acquire);
}

std::unique_ptr<TOutElement> TOutArray::TakeNext() {
    const int r = m_read.load(std::memory_order_relaxed);
    if (r == m_write.load(std::memory_order_acquire))
        return nullptr;
    // Moving the element out leaves the slot empty before the read index hands it back to the
    // producer.
    std::unique_ptr<TOutElement> element = std::move(m_slots[r]);
    m_read.store((r + 1) % kSlots, std::memory_order_release);
    return element;
}

QString TOutArray::Stamp() const {
    return m_clock.Now().toString(QStringLiteral("dd.MM.yyyy hh:mm:ss"));
}
