#pragma once

#include "common/Clock.h"
#include "q9/link/Communication.h"
#include "serial/SerialPort.h"

#include <memory>

// The link over a serial port (the programming cable), and the base of the
// modem link. Runs on the thread that owns the port; every wait blocks it, in
// slices of at most 20 ms that end as soon as input arrives.
class TComPortWorker : public TCommunication {
public:
    static constexpr int kBaudRate = 19200;
    static constexpr int kPollMs = 20;

    // The cable link drops RTS around transmissions (rtsControl true); the modem
    // link leaves it alone.
    explicit TComPortWorker(bool rtsControl,
                            std::unique_ptr<SerialPort> port = MakeSystemSerialPort(),
                            Clock& clock = SystemClock());
    ~TComPortWorker() override;

    int GetTimeout() const override { return m_timeout; }
    bool Send(const QString& text) override;
    bool WaitFor(QString& reply, const QString& text, int ms) override;
    bool WaitReply(QString& reply, const QString& expected, int ms) override;
    bool WaitAny(QString& reply, const QStringList& texts, int ms) override;
    void MoveToThread(QThread* thread) override { m_port->MoveToThread(thread); }

    virtual int BaseTimeout() const { return 2000; }
    virtual void PrepareSend();
    virtual void ReadAvailable(QString& reply);
    virtual void SendRaw(const QString& text);

    bool IsOpen() const;
    void ClosePort();
    // Throws TSerialPortException with the system's reason when the port cannot be opened.
    void OpenPort(const QString& name);
    void OpenPort(const QString& name, int baudRate, int timeoutMs);
    QString PortName() const;

    void DtrOff();
    void DtrOn();
    void RtsOff();
    // Raises RTS only where the link raises it for sending (the modem link).
    void RtsOn();

    bool RtsControl() const { return m_rtsControl; }
    bool RtsOnSend() const { return m_rtsOnSend; }
    void SetRtsOnSend(bool on) { m_rtsOnSend = on; }
    bool Connected() const { return m_connected; }
    void SetConnected(bool on) { m_connected = on; }
    quint32 LastSendTick() const override { return m_lastSendTick; }

protected:
    SerialPort& Port() { return *m_port; }
    void SetTimeout(int ms) { m_timeout = ms; }
    Clock& GetClock() { return m_clock; }
    // Up to ms for input to arrive; true once some is there.
    bool WaitForInput(int ms);
    bool WaitForInputProcessingEvents(int ms);
    // Whole milliseconds since start, as the waits measure them.
    qint64 Elapsed(qint64 start) const { return m_clock.ElapsedMs() - start; }

private:
    bool Wait(QString& reply, const QString& text, int ms, bool failOnError);

    std::unique_ptr<SerialPort> m_port;
    Clock& m_clock;
    int m_timeout;
    bool m_rtsControl;
    bool m_rtsOnSend = false;
    bool m_connected = false;
    quint32 m_lastSendTick = 0;
};
