/*
 * Wraps whichever port kind the name asks for, choosing it anew at each Open. The thread given to
 * MoveToThread is remembered and applied to ports made later. Other calls are passed on, with
 * empty results when no port was ever made.
 */
#include "serial/SystemSerialPort.h"

#include "common/MemoryLine.h"
#include "serial/CommException.h"
#include "serial/MemorySerialPort.h"
#include "serial/TcpSerialPort.h"
#ifdef Q_OS_WIN
#include "serial/Win32SerialPort.h"
#else
#include "serial/QtSerialPort.h"
#endif

std::unique_ptr<SerialPort> MakeSystemSerialPort() { return std::make_unique<SystemSerialPort>(); }

void SystemSerialPort::Open(const QString& name, int baudRate) {
    Close();
    if (TcpSerialPort::IsTcpName(name))
        m_port = std::make_unique<TcpSerialPort>();
    else if (memorylines::IsMemoryName(name))
        m_port = std::make_unique<MemorySerialPort>();
    else
#ifdef Q_OS_WIN
        m_port = std::make_unique<Win32SerialPort>();
#else
        m_port = std::make_unique<QtSerialPort>();
#endif
    // The new port is moved before Open runs, so it is opened in the thread that will use it.
    if (m_thread)
        m_port->MoveToThread(m_thread);
    // Each new port starts at one stop bit, so the wrapper's setting is copied on.
    m_port->SetStopBits(StopBits());
    m_port->Open(name, baudRate);
}

void SystemSerialPort::MoveToThread(QThread* thread) {
    m_thread = thread;
    if (m_port)
        m_port->MoveToThread(thread);
}

void SystemSerialPort::Close() {
    if (m_port)
        m_port->Close();
}

void SystemSerialPort::WriteAll(const QByteArray& bytes) {
    if (!m_port)
        throw TSerialPortException(QStringLiteral("порт не открыт"));
    m_port->WriteAll(bytes);
}

void SystemSerialPort::PurgeInput() {
    if (m_port)
        m_port->PurgeInput();
}

void SystemSerialPort::PurgeOutput() {
    if (m_port)
        m_port->PurgeOutput();
}

void SystemSerialPort::SetDtr(bool on) {
    if (m_port)
        m_port->SetDtr(on);
}

void SystemSerialPort::SetRts(bool on) {
    if (m_port)
        m_port->SetRts(on);
}
