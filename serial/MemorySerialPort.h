#pragma once

#include "serial/SerialPort.h"

class MemoryLine;

// The program's side of an in-process line (common/MemoryLine), opened by the
// name it is offered under ("memory://N"): the demo device's port on every
// platform. Line settings, DTR and RTS have nothing to set. Not tied to a thread.
class MemorySerialPort final : public SerialPort {
public:
    MemorySerialPort() = default;
    ~MemorySerialPort() override;

    void Open(const QString& name, int baudRate) override;
    void Close() override;
    bool IsOpen() const override { return m_line != nullptr; }
    QString Name() const override { return m_name; }
    qint64 PendingInput() override;
    QByteArray ReadAll() override;
    void WriteAll(const QByteArray& bytes) override;
    void PurgeInput() override;
    void PurgeOutput() override {}
    void SetDtr(bool) override {}
    void SetRts(bool) override {}
    bool WaitForInput(int ms) override;

private:
    // A line closed by the device is a vanished port once what came before
    // the close has been read: the port closes and the failure is thrown, and
    // thrown again by every later use until Open or Close.
    void FailIfGone();
    [[noreturn]] void Vanish();

    std::shared_ptr<MemoryLine> m_line;
    QString m_name;
    bool m_vanished = false;
};
