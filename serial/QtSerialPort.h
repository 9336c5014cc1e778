#pragma once

#include "serial/SerialPort.h"

#include <QSerialPort>

// Used by polling only: the link never waits for the port's signals, so input is
// pulled in with a zero wait whenever the pending count is asked.
class QtSerialPort final : public SerialPort {
public:
    QtSerialPort() = default;

    void Open(const QString& name, int baudRate) override;
    void Close() override;
    bool IsOpen() const override { return m_port.isOpen(); }
    QString Name() const override { return m_port.portName(); }
    qint64 PendingInput() override;
    QByteArray ReadAll() override;
    void WriteAll(const QByteArray& bytes) override;
    void PurgeInput() override;
    void PurgeOutput() override;
    void SetDtr(bool on) override;
    void SetRts(bool on) override;
    bool WaitForInput(int ms) override;
    void MoveToThread(QThread* thread) override { m_port.moveToThread(thread); }

private:
    // A vanished device (unplugged adapter, closed pseudo-terminal) closes the
    // port, so waits on it end at their next poll.
    void CloseOnResourceError();

    QSerialPort m_port;
    bool m_vanished = false; // closed by CloseOnResourceError, not by the caller
};
