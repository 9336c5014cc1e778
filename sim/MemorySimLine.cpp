/*
 * Serves the device's side of an in-process line. Open drops any earlier line, makes a fresh one
 * and offers it under a name. Close shuts the line and withdraws that name, and reads and writes
 * go through the Device side.
 */
#include "sim/MemorySimLine.h"

#include "common/MemoryLine.h"

namespace {
constexpr auto kDevice = MemoryLine::Side::Device;
} // namespace

MemorySimLine::~MemorySimLine() {
    Close();
}

bool MemorySimLine::Open(QString*) {
    Close();
    m_line = std::make_shared<MemoryLine>();
    m_name = memorylines::Offer(m_line);
    return true;
}

void MemorySimLine::Close() {
    if (!m_line)
        return;
    m_line->Close();
    memorylines::Withdraw(m_name);
}

bool MemorySimLine::Write(const QByteArray& bytes) {
    return m_line && m_line->Write(kDevice, bytes);
}

QByteArray MemorySimLine::Read(int ms) {
    // Close keeps the pointer, so a closed line is caught here rather than by the null check.
    if (!m_line || m_line->IsClosed())
        return {};
    return m_line->Read(kDevice, ms);
}

void MemorySimLine::Interrupt() {
    if (m_line)
        m_line->Interrupt(kDevice);
}

int MemorySimLine::PendingAtProgram() const {
    return m_line ? int(m_line->Pending(MemoryLine::Side::Program)) : 0;
}
