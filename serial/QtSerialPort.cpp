/*
 * Drives a local serial port through QSerialPort by polling, and lists the system's ports. Open
 * sets 8 data bits, no parity, no flow control and the chosen stop bits. Reads and waits pull
 * input with short waits instead of Qt signals. A read or resource error sets m_vanished.
 * FailIfVanished then lets bytes already buffered be read first, then closes the port and throws.
 * Later reads, waits and writes throw the same way until Open or Close clears the mark.
 */
#include "serial/QtSerialPort.h"

#include "serial/CommException.h"
#include "serial/PortProblem.h"

#include <QSerialPortInfo>

namespace {
constexpr int kWriteTimeoutMs = 5000;

// The device file tells missing and not-permitted apart; a port we may open
// that still refuses is held by another program (Qt's lock or exclusive mode).
PortProblemFacts OpenProblem(const QString& name, QSerialPort::SerialPortError error,
                             const QString& reason) {
    // Facts from the device file decide first. Only when they say Other does Qt's error pick the
    // kind, and only then is Qt's own text kept as the reason.
    PortProblemFacts facts = ExaminePortFile(name);
    if (facts.problem != PortProblem::Other)
        return facts;
    // Example: the file check finds nothing wrong but Qt reports PermissionError, so the port
    // counts as Busy; any other Qt error stays Other.
    if (error == QSerialPort::DeviceNotFoundError)
        facts.problem = PortProblem::Missing;
    else if (error == QSerialPort::PermissionError)
        facts.problem = PortProblem::Busy;
    facts.systemReason = reason;
    return facts;
}

[[noreturn]] void ThrowVanished(const QString& name) {
    throw TSerialPortException(PortProblemText({PortProblem::Vanished, name, {}, {}, {}}));
}
} // namespace

QStringList SystemSerialPorts() {
    QStringList names;
    // On Windows the short name is what Open takes; elsewhere the full device path, since portName
    // drops the directory.
    for (const QSerialPortInfo& info : QSerialPortInfo::availablePorts()) {
#ifdef Q_OS_WIN
        names << info.portName();
#else
        names << info.systemLocation();
#endif
    }
    names.sort();
    return names;
}

QString SystemSerialPortDetails(const QString& name) {
    for (const QSerialPortInfo& info : QSerialPortInfo::availablePorts()) {
        // Either form matches, so "/dev/ttyUSB0" and "ttyUSB0" find the same port.
        if (info.systemLocation() != name && info.portName() != name)
            continue;
        if (!info.hasVendorIdentifier())
            return {}; // built-in and virtual ports say nothing useful
        return SerialPortDetailsText(info.description(), info.manufacturer(), info.serialNumber());
    }
    return {};
}

void QtSerialPort::Open(const QString& name, int baudRate) {
    // Ends any earlier open and clears the vanished mark before the new name is set.
    Close();
    m_vanished = false;
    // Kept apart from portName, which may hold the shortened form; vanished-port messages use this
    // one.
    m_openedName = name;
    m_port.setPortName(name);
    if (!m_port.open(QIODevice::ReadWrite))
        throw TSerialPortException(
            PortProblemText(OpenProblem(name, m_port.error(), m_port.errorString())));
    // Settings after opening: some drivers reject them on a closed port.
    const auto stopBits = StopBits() == 2 ? QSerialPort::TwoStop : QSerialPort::OneStop;
    // The && chain stops at the first refused setting, so errorString below describes that one.
    const bool ok = m_port.setBaudRate(baudRate) && m_port.setDataBits(QSerialPort::Data8) &&
                    m_port.setParity(QSerialPort::NoParity) && m_port.setStopBits(stopBits) &&
                    m_port.setFlowControl(QSerialPort::NoFlowControl);
    if (!ok) {
        const QString reason = m_port.errorString();
        // The reason is read before closing, and the port is closed so a failed Open never leaves
        // it open and half set up.
        m_port.close();
        throw TSerialPortException(name + QStringLiteral(": ") + reason);
    }
    // A leftover read or resource error would make the first NoteLineLoss take the line for lost.
    m_port.clearError();
}

void QtSerialPort::Close() {
    m_vanished = false;
    if (m_port.isOpen())
        m_port.close();
}

bool QtSerialPort::NoteLineLoss() {
    // A read is tried only once the line reports input: failing then (EIO, or
    // the end of input of a hung-up terminal, which Qt reports as a read error
    // with whatever errno was left) means the far side is gone.
    const QSerialPort::SerialPortError error = m_port.error();
    // The mark is sticky: later calls that see no error still return true until Open or Close.
    if (error == QSerialPort::ResourceError || error == QSerialPort::ReadError)
        m_vanished = true;
    else
        m_port.clearError();
    return m_vanished;
}

void QtSerialPort::FailIfVanished() {
    if (!m_vanished)
        return;
    // What came before the line went away is still read first.
    if (m_port.isOpen() && m_port.bytesAvailable() > 0)
        return;
    // Closing makes IsOpen false; m_vanished stays set, so every later FailIfVanished throws
    // again.
    m_port.close();
    ThrowVanished(m_openedName);
}

qint64 QtSerialPort::PendingInput() {
    FailIfVanished();
    if (!m_port.isOpen())
        return 0;
    // A zero wait moves bytes the system holds into Qt's buffer without an event loop; it is
    // skipped once the loss is known.
    if (!NoteLineLoss()) {
        m_port.waitForReadyRead(0);
        NoteLineLoss();
    }
    // Throws only when the loss is known and nothing is left in the buffer.
    FailIfVanished();
    return m_port.bytesAvailable();
}

QByteArray QtSerialPort::ReadAll() {
    if (PendingInput() == 0)
        return {};
    return m_port.readAll();
}

void QtSerialPort::WriteAll(const QByteArray& bytes) {
    // Unlike reads, a write does not wait for buffered input to be taken: it fails at once.
    if (m_vanished) {
        m_port.close();
        ThrowVanished(m_openedName);
    }
    if (!m_port.isOpen())
        throw TSerialPortException(m_port.portName() + QStringLiteral(": порт закрыт"));
    if (m_port.write(bytes) != bytes.size())
        throw TSerialPortException(m_port.portName() + QStringLiteral(": ") + m_port.errorString());
    // Each wait lasts up to kWriteTimeoutMs and the loop repeats until Qt's output buffer is
    // empty.
    while (m_port.bytesToWrite() > 0) {
        if (!m_port.waitForBytesWritten(kWriteTimeoutMs)) {
            // Taken first because NoteLineLoss may clear the error and its text.
            const QString reason = m_port.errorString();
            if (NoteLineLoss()) {
                m_port.close();
                ThrowVanished(m_openedName);
            }
            throw TSerialPortException(m_port.portName() + QStringLiteral(": ") + reason);
        }
    }
}

void QtSerialPort::PurgeInput() {
    if (m_port.isOpen())
        m_port.clear(QSerialPort::Input);
}

void QtSerialPort::PurgeOutput() {
    if (m_port.isOpen())
        m_port.clear(QSerialPort::Output);
}

void QtSerialPort::SetDtr(bool on) {
    // A refusal is cleared so it does not linger as the port's error.
    if (m_port.isOpen() && !m_port.setDataTerminalReady(on))
        m_port.clearError();
}

void QtSerialPort::SetRts(bool on) {
    if (m_port.isOpen() && !m_port.setRequestToSend(on))
        m_port.clearError();
}

bool QtSerialPort::WaitForInput(int ms) {
    FailIfVanished();
    if (!m_port.isOpen())
        return false;
    // Input already buffered answers at once, with no wait.
    if (m_port.bytesAvailable() > 0)
        return true;
    // The wait's result is ignored: the buffer count decides, and NoteLineLoss clears a timeout
    // error.
    m_port.waitForReadyRead(ms);
    NoteLineLoss();
    FailIfVanished();
    return m_port.bytesAvailable() > 0;
}
