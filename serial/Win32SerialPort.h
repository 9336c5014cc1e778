#pragma once

#include "serial/SerialPort.h"

// A COM port through the Win32 communications API, for the Windows build
// (Qt SerialPort's source is not to be had for it). Opened as \\.\COMn;
// reads never block (COMMTIMEOUTS), and waits poll the pending count, as the
// link polls. Not tied to a thread: the handle may be used from any one
// thread at a time.
class Win32SerialPort final : public SerialPort {
public:
    // The longest a write of one frame may take before it is a failure.
    static constexpr int kWriteTimeoutMs = 5000;
    // How often WaitForInput looks at the pending count.
    static constexpr int kWaitPollMs = 2;
    static constexpr int kQueueBytes = 4096;

    Win32SerialPort() = default;
    ~Win32SerialPort() override;
    Win32SerialPort(const Win32SerialPort&) = delete;
    Win32SerialPort& operator=(const Win32SerialPort&) = delete;

    void Open(const QString& name, int baudRate) override;
    void Close() override;
    bool IsOpen() const override { return m_handle != nullptr; }
    QString Name() const override { return m_name; }
    qint64 PendingInput() override;
    QByteArray ReadAll() override;
    void WriteAll(const QByteArray& bytes) override;
    void PurgeInput() override;
    void PurgeOutput() override;
    void SetDtr(bool on) override;
    void SetRts(bool on) override;
    bool WaitForInput(int ms) override;

    // "\\.\COM5" for "COM5": the name CreateFileW takes for every port
    // number (COM10 and above only open so).
    static QString DevicePath(const QString& name);

private:
    // Closes the handle and throws the vanished-port failure; every later
    // use throws it again until Open or Close.
    [[noreturn]] void Vanish();
    void FailIfVanished();
    // The system's words for the last error, after the port's name.
    [[noreturn]] void FailWithSystemError(unsigned long error);

    void* m_handle = nullptr; // HANDLE; null while closed
    QString m_name;
    bool m_vanished = false;
};
