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
    // A vanished device (unplugged adapter, closed pseudo-terminal) shows as a
    // failed read; true once it has. Other errors (a pseudo-terminal refusing
    // DTR, a wait that timed out) are no failure and are cleared.
    bool NoteLineLoss();
    // Once the input read before the loss is taken, closes the port and throws
    // the vanished-port failure, so no wait on a dead line runs out its time.
    void FailIfVanished();

    QSerialPort m_port;
    QString m_openedName;    // as the user named it: Qt shortens "/dev/pts/0" to "pts/0"
    bool m_vanished = false; // the device went away; cleared by Open and Close
};
