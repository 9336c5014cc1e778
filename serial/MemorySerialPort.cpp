/*
 * The program's end of an in-process MemoryLine, looked up by name. Open claims the line's program
 * side, so a second port on the same line gets Busy. Once the device closes the line and all input
 * sent before the close has been read, every use throws Vanished until Open or Close.
 */
#include "serial/MemorySerialPort.h"

#include "common/MemoryLine.h"
#include "serial/CommException.h"
#include "serial/PortProblem.h"

namespace {
constexpr auto kProgram = MemoryLine::Side::Program;
} // namespace

MemorySerialPort::~MemorySerialPort() {
    Close();
}

void MemorySerialPort::Open(const QString& name, int) {
    // Releases any line held before, so reopening never keeps two sides claimed.
    Close();
    m_name = name;
    std::shared_ptr<MemoryLine> line = memorylines::Find(name);
    if (!line || line->IsClosed())
        throw TSerialPortException(PortProblemText({PortProblem::Missing, name, {}, {}, {}}));
    if (!line->ClaimProgramSide())
        throw TSerialPortException(PortProblemText({PortProblem::Busy, name, {}, {}, {}}));
    m_line = std::move(line);
}

void MemorySerialPort::Close() {
    if (m_line)
        m_line->ReleaseProgramSide();
    m_line.reset();
    // Close is the only way, besides Open, to clear the vanished state.
    m_vanished = false;
}

void MemorySerialPort::Vanish() {
    Close();
    m_vanished = true;
    throw TSerialPortException(PortProblemText({PortProblem::Vanished, m_name, {}, {}, {}}));
}

void MemorySerialPort::FailIfGone() {
    // Bytes written before the close stay readable; only an empty closed line counts as gone.
    if (m_vanished || (m_line && m_line->IsClosed() && m_line->Pending(kProgram) == 0))
        Vanish();
}

qint64 MemorySerialPort::PendingInput() {
    FailIfGone();
    return m_line ? m_line->Pending(kProgram) : 0;
}

QByteArray MemorySerialPort::ReadAll() {
    FailIfGone();
    return m_line ? m_line->Read(kProgram, 0) : QByteArray();
}

void MemorySerialPort::WriteAll(const QByteArray& bytes) {
    if (m_vanished)
        Vanish();
    if (!m_line)
        throw TSerialPortException(m_name + QStringLiteral(": порт закрыт"));
    if (!m_line->Write(kProgram, bytes))
        Vanish();
}

void MemorySerialPort::PurgeInput() {
    if (m_line)
        m_line->Purge(kProgram);
}

bool MemorySerialPort::WaitForInput(int ms) {
    FailIfGone();
    if (!m_line)
        return false;
    const bool ready = m_line->WaitForInput(kProgram, ms);
    // Checked again because the line can close during the wait.
    FailIfGone();
    return ready;
}
