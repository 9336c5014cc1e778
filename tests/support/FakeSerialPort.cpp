/*
 * Implements the in-memory port. Each write is recorded and handed to the responder, which may
 * queue reply chunks. Reads release a chunk only once the shared clock has reached its time, and
 * chunks stay sorted by that time.
 */
#include "FakeSerialPort.h"

#include "q9/link/Exceptions.h"

void FakeSerialPort::Open(const QString& name, int baud) {
    // A pending open failure leaves the port closed and unnamed.
    if (!m_openError.isEmpty())
        throw TSerialPortException(name + QStringLiteral(": ") + m_openError);
    m_name = name;
    baudRate = baud;
    m_open = true;
}

qint64 FakeSerialPort::PendingInput() {
    qint64 n = 0;
    // Counts only chunks already due; a closed port reports none but keeps its queue.
    for (const Chunk& c : m_input)
        if (m_open && c.at <= m_clock.ElapsedMs())
            n += c.bytes.size();
    return n;
}

QByteArray FakeSerialPort::ReadAll() {
    // Returns one chunk per call: a reply queued as "OK" and "\r\n" takes two reads.
    if (!m_open || m_input.empty() || m_input.front().at > m_clock.ElapsedMs())
        return {};
    QByteArray bytes = m_input.front().bytes;
    m_input.pop_front();
    return bytes;
}

void FakeSerialPort::WriteAll(const QByteArray& bytes) {
    if (!m_open)
        throw TSerialPortException(QStringLiteral("port closed"));
    if (!m_writeError.isEmpty())
        throw TSerialPortException(m_name + QStringLiteral(": ") + m_writeError);
    writes << bytes;
    // The responder runs inside the write, so a reply is queued before WriteAll returns.
    if (m_responder)
        m_responder(bytes);
}

void FakeSerialPort::PurgeInput() {
    ++purgeInputCount;
    const qint64 now = m_clock.ElapsedMs();
    // Only due chunks are dropped; chunks still in the future survive the purge.
    std::erase_if(m_input, [now](const Chunk& c) { return c.at <= now; });
}

bool FakeSerialPort::WaitForInput(int ms) {
    // Sleeps the full ms only when nothing is due yet.
    if (PendingInput() == 0)
        m_clock.Sleep(ms);
    return PendingInput() > 0;
}

void FakeSerialPort::QueueInput(const QByteArray& bytes, qint64 delayMs) {
    Chunk c{m_clock.ElapsedMs() + delayMs, bytes};
    // Keep arrival order even when a later call queues an earlier chunk.
    auto at = m_input.end();
    // Walks back past later chunks: with chunks at 10 and 30, a new one at 20 goes between them,
    // and one with an equal time goes after.
    while (at != m_input.begin() && std::prev(at)->at > c.at)
        --at;
    m_input.insert(at, std::move(c));
}
