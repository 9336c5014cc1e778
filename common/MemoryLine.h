#pragma once

#include <QByteArray>
#include <QString>

#include <condition_variable>
#include <memory>
#include <mutex>

// A serial line inside one process: a device served in this process (the
// demo device) on one side, a program's port on the other. Bytes written at
// one side wait for the other in order, as on a cable; a close by either side
// is the line going away for both, and it ends every wait at once. Thread-safe.
class MemoryLine {
public:
    enum class Side { Device, Program };

    // Every byte, or nothing once the line is closed.
    bool Write(Side from, const QByteArray& bytes);
    // Waits up to ms for input at the side, then takes what is there (possibly
    // nothing). Returns early, empty, on Interrupt of the side or a close.
    QByteArray Read(Side at, int ms);
    // Bytes waiting at the side.
    qint64 Pending(Side at) const;
    // Waits up to ms for input at the side; true when some is there. Returns
    // at once on a closed line.
    bool WaitForInput(Side at, int ms);
    // Drops the input waiting at the side.
    void Purge(Side at);
    // Wakes a Read waiting at the side in another thread.
    void Interrupt(Side at);
    // What is already waiting at a side can still be read after a close.
    void Close();
    bool IsClosed() const;

    // One program port at a time, as a serial port opens only once.
    bool ClaimProgramSide();
    void ReleaseProgramSide();

private:
    struct Direction {
        QByteArray bytes;
        bool interrupted = false;
    };
    Direction& At(Side side) { return m_at[side == Side::Device ? 0 : 1]; }
    const Direction& At(Side side) const { return m_at[side == Side::Device ? 0 : 1]; }

    mutable std::mutex m_mutex;
    std::condition_variable m_changed;
    Direction m_at[2];
    bool m_closed = false;
    bool m_programClaimed = false;
};

// Lines offered by name, so a serial port opens one like any port. The name
// space is the process, as a pseudo-terminal's is the system.
namespace memorylines {

// True for the names Offer gives ("memory://N").
bool IsMemoryName(const QString& name);
// Registers the line under a new name.
QString Offer(std::shared_ptr<MemoryLine> line);
// The line of that name; null when none is offered under it.
std::shared_ptr<MemoryLine> Find(const QString& name);
void Withdraw(const QString& name);

} // namespace memorylines
