#pragma once

#include <QByteArray>
#include <QString>

// The device's side of the line the simulator serves: a pseudo-terminal, which
// a program opens like any serial port, or an in-process line (the demo device,
// and the only kind on Windows). Used by the serving thread once started;
// Interrupt may come from any thread.
class SimLine {
public:
    virtual ~SimLine() = default;

    // False, with the system's reason in *error, when no line could be made.
    virtual bool Open(QString* error) = 0;
    // What a program sees as the line going away.
    virtual void Close() = 0;
    // The name the program opens.
    virtual QString PortName() const = 0;

    // Writes every byte; false when the line is gone.
    virtual bool Write(const QByteArray& bytes) = 0;
    // Waits up to ms for input, then returns what is there (possibly nothing).
    // Returns early, empty, after Interrupt.
    virtual QByteArray Read(int ms) = 0;
    virtual void Interrupt() = 0;
    // Bytes written here that the program has not read yet.
    virtual int PendingAtProgram() const = 0;
};
