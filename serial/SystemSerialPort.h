#pragma once

#include "serial/SerialPort.h"

// The port the user named: a local serial port, or "tcp://HOST:PORT" for a
// device behind a network serial server. The kind is chosen at each Open.
class SystemSerialPort final : public SerialPort {
public:
    void Open(const QString& name, int baudRate) override;
    void Close() override;
    bool IsOpen() const override { return m_port && m_port->IsOpen(); }
    QString Name() const override { return m_port ? m_port->Name() : QString(); }
    qint64 PendingInput() override { return m_port ? m_port->PendingInput() : 0; }
    QByteArray ReadAll() override { return m_port ? m_port->ReadAll() : QByteArray(); }
    void WriteAll(const QByteArray& bytes) override;
    void PurgeInput() override;
    void PurgeOutput() override;
    void SetDtr(bool on) override;
    void SetRts(bool on) override;
    bool WaitForInput(int ms) override { return m_port && m_port->WaitForInput(ms); }
    void MoveToThread(QThread* thread) override;

private:
    std::unique_ptr<SerialPort> m_port;
    QThread* m_thread = nullptr;  // where a port opened later must live; null: where it is made
};
