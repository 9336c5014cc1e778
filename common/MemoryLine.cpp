/*
 * Carries bytes between two sides of one line under a single mutex, and one condition variable
 * wakes every waiter. Each side has its own input buffer: Write appends to the opposite side's
 * buffer, and Read or WaitForInput at a side waits on that side's buffer with a timeout. A
 * per-side interrupt flag ends only Read, and Read clears it. The shared closed flag ends every
 * wait. A process-wide registry keeps lines under generated names, so Find can return the same
 * shared line to any caller.
 */
#include "common/MemoryLine.h"

#include <QHash>

#include <algorithm>
#include <chrono>
#include <utility>

bool MemoryLine::Write(Side from, const QByteArray& bytes) {
    {
        std::lock_guard lock(m_mutex);
        if (m_closed)
            return false;
        // Bytes written from the Device side wait at the Program side and the reverse, so At(side)
        // is always the input still to be read at that side.
        At(from == Side::Device ? Side::Program : Side::Device).bytes += bytes;
    }
    // One condition variable serves both sides and both kinds of wait, so notify_all is needed;
    // notifying after the lock is released lets woken threads take the mutex at once.
    m_changed.notify_all();
    return true;
}

QByteArray MemoryLine::Read(Side at, int ms) {
    std::unique_lock lock(m_mutex);
    Direction& d = At(at);
    // A negative ms is clamped to zero, which checks the condition once and returns without
    // blocking.
    m_changed.wait_for(lock, std::chrono::milliseconds(std::max(ms, 0)),
                       [&] { return !d.bytes.isEmpty() || d.interrupted || m_closed; });
    // An interrupt wins over waiting bytes and is used up here: those bytes stay for the next
    // Read, which returns them.
    if (std::exchange(d.interrupted, false))
        return {};
    return std::exchange(d.bytes, QByteArray());
}

qint64 MemoryLine::Pending(Side at) const {
    std::lock_guard lock(m_mutex);
    return At(at).bytes.size();
}

bool MemoryLine::WaitForInput(Side at, int ms) {
    std::unique_lock lock(m_mutex);
    const Direction& d = At(at);
    m_changed.wait_for(lock, std::chrono::milliseconds(std::max(ms, 0)),
                       [&] { return !d.bytes.isEmpty() || m_closed; });
    return !d.bytes.isEmpty();
}

void MemoryLine::Purge(Side at) {
    std::lock_guard lock(m_mutex);
    At(at).bytes.clear();
}

void MemoryLine::Interrupt(Side at) {
    {
        std::lock_guard lock(m_mutex);
        At(at).interrupted = true;
    }
    m_changed.notify_all();
}

void MemoryLine::Close() {
    {
        std::lock_guard lock(m_mutex);
        m_closed = true;
    }
    m_changed.notify_all();
}

bool MemoryLine::IsClosed() const {
    std::lock_guard lock(m_mutex);
    return m_closed;
}

bool MemoryLine::ClaimProgramSide() {
    std::lock_guard lock(m_mutex);
    // The first claim sees false and gets true; a second claim before ReleaseProgramSide gets
    // false.
    return !std::exchange(m_programClaimed, true);
}

void MemoryLine::ReleaseProgramSide() {
    std::lock_guard lock(m_mutex);
    m_programClaimed = false;
}

namespace memorylines {
namespace {

const QString kScheme = QStringLiteral("memory://");

struct Registry {
    std::mutex mutex;
    QHash<QString, std::shared_ptr<MemoryLine>> lines;
    int lastNumber = 0;
};

Registry& TheRegistry() {
    static Registry registry;
    return registry;
}

} // namespace

bool IsMemoryName(const QString& name) {
    return name.trimmed().startsWith(kScheme, Qt::CaseInsensitive);
}

QString Offer(std::shared_ptr<MemoryLine> line) {
    Registry& r = TheRegistry();
    std::lock_guard lock(r.mutex);
    const QString name = kScheme + QString::number(++r.lastNumber);
    r.lines.insert(name, std::move(line));
    return name;
}

std::shared_ptr<MemoryLine> Find(const QString& name) {
    Registry& r = TheRegistry();
    std::lock_guard lock(r.mutex);
    return r.lines.value(name.trimmed().toLower());
}

void Withdraw(const QString& name) {
    Registry& r = TheRegistry();
    std::lock_guard lock(r.mutex);
    // Only the registry's shared_ptr is dropped; anyone still holding the line keeps a working
    // object.
    r.lines.remove(name);
}

} // namespace memorylines
