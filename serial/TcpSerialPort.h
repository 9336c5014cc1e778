#pragma once

#include "serial/SerialPort.h"

#include <QTcpSocket>

// A serial device behind a network serial server in raw TCP mode, named
// "tcp://HOST:PORT". The server sets the line, so line settings, DTR and RTS
// are taken and ignored. Used by polling only, as the local port is.
class TcpSerialPort final : public SerialPort {
public:
    static constexpr int kConnectWaitMs = 5000;
    static constexpr int kWriteWaitMs = 5000;

    static bool IsTcpName(const QString& name);

    void Open(const QString& name, int baudRate) override;
    void Close() override;
    bool IsOpen() const override { return m_open; }
    QString Name() const override { return m_name; }
    qint64 PendingInput() override;
    QByteArray ReadAll() override;
    void WriteAll(const QByteArray& bytes) override;
    void PurgeInput() override;
    void PurgeOutput() override {}
    void SetDtr(bool) override {}
    void SetRts(bool) override {}
    bool WaitForInput(int ms) override;
    void MoveToThread(QThread* thread) override { m_socket.moveToThread(thread); }

private:
    // "Нет связи с HOST:PORT: " and the reason.
    [[noreturn]] void Fail(const QString& reason);
    // A server that hung up is a link failure once its last bytes are read:
    // the port closes and the failure is raised.
    void CloseIfGone();
    // Every later read of a line that was lost fails the same way, until Open or Close.
    void FailIfLost();

    QTcpSocket m_socket;
    QString m_name;
    QString m_server;  // HOST:PORT
    bool m_open = false;
    QString m_lostReason; // why the server's line was lost; empty while it is up
};
