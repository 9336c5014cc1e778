#pragma once

#include "sim/SimLine.h"

// A pseudo-terminal pair in raw mode. The owner serves the master side; a
// program opens SlaveName() like any serial port. The owner also keeps a
// slave descriptor open so the master does not see a hang-up before the
// program opens its side.
class PseudoTerminal final : public SimLine {
public:
    PseudoTerminal() = default;
    ~PseudoTerminal() override;
    PseudoTerminal(const PseudoTerminal&) = delete;
    PseudoTerminal& operator=(const PseudoTerminal&) = delete;

    // False, with the system's reason in *error, when no pair could be made.
    bool Open(QString* error = nullptr) override;
    // Closing the master is what a program sees as the line going away.
    void Close() override;
    bool IsOpen() const { return m_master >= 0; }

    QString SlaveName() const { return m_slaveName; }
    QString PortName() const override { return m_slaveName; }
    int MasterFd() const { return m_master; }

    // Writes every byte; false when the line is gone.
    bool Write(const QByteArray& bytes) override;
    // Waits up to ms for input, then returns what is there (possibly nothing).
    // Returns early, empty, after Interrupt.
    QByteArray Read(int ms) override;
    // Wakes a Read waiting in another thread; safe while another thread reads
    // or closes the line.
    void Interrupt() override;
    // Bytes written here that the program has not read yet.
    int PendingAtProgram() const override;

private:
    int m_master = -1;
    int m_slave = -1;
    int m_wake[2] = {-1, -1}; // pipe: Interrupt writes, Read listens
    QString m_slaveName;
};
