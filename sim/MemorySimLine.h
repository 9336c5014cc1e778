#pragma once

#include "sim/SimLine.h"

#include <memory>

class MemoryLine;

// The device's side of an in-process line (common/MemoryLine), offered under
// a "memory://N" name that the program's serial seam opens. Each Open makes a
// fresh line, as a new pseudo-terminal pair would be.
class MemorySimLine final : public SimLine {
public:
    MemorySimLine() = default;
    ~MemorySimLine() override;

    bool Open(QString* error) override;
    void Close() override;
    QString PortName() const override { return m_name; }
    bool Write(const QByteArray& bytes) override;
    QByteArray Read(int ms) override;
    void Interrupt() override;
    int PendingAtProgram() const override;

private:
    // Set by Open before the serving thread starts and kept until the next
    // Open, so Interrupt from another thread never meets a line being swapped.
    std::shared_ptr<MemoryLine> m_line;
    QString m_name;
};
