#include "serial/TcpSerialPort.h"

#include "serial/CommException.h"

#include <QUrl>

namespace {
const QString kScheme = QStringLiteral("tcp");
}

bool TcpSerialPort::IsTcpName(const QString& name) {
    return name.startsWith(kScheme + QStringLiteral("://"), Qt::CaseInsensitive);
}

void TcpSerialPort::Fail(const QString& reason) {
    throw TSerialPortException(QStringLiteral("Нет связи с ") + m_server + QStringLiteral(": ") + reason);
}

void TcpSerialPort::Open(const QString& name, int) {
    Close();
    m_name = name;
    const QUrl url(name.trimmed());
    m_server = url.isValid() ? url.authority() : name;
    if (!url.isValid() || url.scheme().compare(kScheme, Qt::CaseInsensitive) != 0 ||
        url.host().isEmpty() || url.port() <= 0 || !(url.path().isEmpty() || url.path() == QLatin1String("/")))
        Fail(QStringLiteral("адрес должен иметь вид tcp://ХОСТ:ПОРТ"));
    m_socket.connectToHost(url.host(), quint16(url.port()));
    if (!m_socket.waitForConnected(kConnectWaitMs)) {
        const QString reason = m_socket.errorString();
        m_socket.abort();
        Fail(reason);
    }
    // Frames are short and answered one by one: send each at once.
    m_socket.setSocketOption(QAbstractSocket::LowDelayOption, 1);
    // Set only after the connection is up, so a failed Open leaves the port closed.
    m_open = true;
}

void TcpSerialPort::Close() {
    if (m_socket.state() != QAbstractSocket::UnconnectedState)
        m_socket.abort();
    m_open = false;
    m_lostReason.clear();
}

void TcpSerialPort::CloseIfGone() {
    // Returns while still connected or while unread bytes remain, so the server's last bytes are
    // delivered first.
    if (!m_open || m_socket.state() == QAbstractSocket::ConnectedState || m_socket.bytesAvailable() > 0)
        return;
    const QString reason = m_socket.error() == QAbstractSocket::RemoteHostClosedError
                               ? QStringLiteral("сервер закрыл соединение")
                               : m_socket.errorString();
    Close();
    // Set after Close, which clears it.
    m_lostReason = reason;
    Fail(reason);
}

void TcpSerialPort::FailIfLost() {
    if (!m_lostReason.isEmpty())
        Fail(m_lostReason);
}

qint64 TcpSerialPort::PendingInput() {
    FailIfLost();
    if (!m_open)
        return 0;
    // A zero wait pulls data in only when nothing is buffered.
    if (m_socket.bytesAvailable() == 0)
        m_socket.waitForReadyRead(0);
    const qint64 pending = m_socket.bytesAvailable();
    CloseIfGone();
    return pending;
}

QByteArray TcpSerialPort::ReadAll() {
    if (PendingInput() == 0)
        return {};
    QByteArray bytes = m_socket.readAll();
    CloseIfGone();
    return bytes;
}

void TcpSerialPort::WriteAll(const QByteArray& bytes) {
    FailIfLost();
    if (!m_open || m_socket.state() != QAbstractSocket::ConnectedState)
        Fail(QStringLiteral("соединение закрыто"));
    if (m_socket.write(bytes) != bytes.size())
        Fail(m_socket.errorString());
    while (m_socket.bytesToWrite() > 0) {
        if (!m_socket.waitForBytesWritten(kWriteWaitMs))
            Fail(m_socket.errorString());
    }
}

void TcpSerialPort::PurgeInput() {
    // Repeats until nothing is pending; throws if the server is gone.
    while (PendingInput() > 0)
        m_socket.readAll();
}

bool TcpSerialPort::WaitForInput(int ms) {
    FailIfLost();
    if (!m_open)
        return false;
    if (m_socket.bytesAvailable() == 0)
        m_socket.waitForReadyRead(ms);
    const bool ready = m_socket.bytesAvailable() > 0;
    CloseIfGone();
    return ready;
}
