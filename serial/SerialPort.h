#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <memory>

class QThread;

// Exactly what the link needs of a serial port. Line settings are fixed by the
// callers: 8 data bits, no parity, no flow control, 1 stop bit unless set.
class SerialPort {
public:
    virtual ~SerialPort() = default;

    // 1 or 2; takes effect at the next Open.
    void SetStopBits(int bits) { m_stopBits = bits == 2 ? 2 : 1; }
    int StopBits() const { return m_stopBits; }

    // Throws TSerialPortException when the port cannot be opened: why, and what to do about it.
    virtual void Open(const QString& name, int baudRate) = 0;
    virtual void Close() = 0;
    virtual bool IsOpen() const = 0;
    virtual QString Name() const = 0;

    // Bytes received and not yet read; 0 on a closed port.
    virtual qint64 PendingInput() = 0;
    virtual QByteArray ReadAll() = 0;
    // Writes every byte before returning; throws TSerialPortException when it cannot.
    virtual void WriteAll(const QByteArray& bytes) = 0;
    virtual void PurgeInput() = 0;
    virtual void PurgeOutput() = 0;
    // Lines a pseudo-terminal or a USB adapter may not have: failures are ignored.
    virtual void SetDtr(bool on) = 0;
    virtual void SetRts(bool on) = 0;
    // Blocks up to ms for input; true when some is pending.
    virtual bool WaitForInput(int ms) = 0;
    // Hands the port to another thread; called by the thread that has it now.
    virtual void MoveToThread(QThread*) {}

private:
    int m_stopBits = 1;
};

// The system's serial port (Qt SerialPort; Win32 on Windows), a device behind
// a network serial server when the name is "tcp://HOST:PORT", or a device
// served in this process when it is "memory://N". The object belongs to the
// thread that created it until MoveToThread hands it on.
std::unique_ptr<SerialPort> MakeSystemSerialPort();

// The system's serial ports by the names Open takes, sorted.
QStringList SystemSerialPorts();

// What a port list shows beside a USB adapter's name: its description,
// maker and serial number, as far as the system knows them; empty for a
// port that is no USB adapter or is unknown.
QString SystemSerialPortDetails(const QString& name);
QString SerialPortDetailsText(const QString& description, const QString& manufacturer,
                              const QString& serialNumber);
// The adapter's own serial number in a Windows device instance id:
// USB\VID_0403&PID_6001\A50285BI, or FTDI's driver's
// FTDIBUS\VID_0403+PID_6001+A50285BIA\0000. Empty for one the system made up
// (it holds '&') and for ids of other buses.
QString UsbSerialNumberFromInstanceId(const QString& instanceId);
