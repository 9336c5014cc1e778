#pragma once

#include "common/Clock.h"
#include "serial/SerialPort.h"

#include <QByteArrayList>

#include <deque>
#include <functional>
#include <vector>

// A serial port in memory. Input is queued in chunks that become readable at a
// time on the given clock; one ReadAll returns one ready chunk, so a reply
// queued as two chunks arrives in two reads.
class FakeSerialPort final : public SerialPort {
public:
    explicit FakeSerialPort(Clock& clock) : m_clock(clock) {}

    void Open(const QString& name, int baudRate) override;
    void Close() override { m_open = false; }
    bool IsOpen() const override { return m_open; }
    QString Name() const override { return m_name; }
    qint64 PendingInput() override;
    QByteArray ReadAll() override;
    void WriteAll(const QByteArray& bytes) override;
    void PurgeInput() override;
    void PurgeOutput() override { ++purgeOutputCount; }
    void SetDtr(bool on) override { lineEvents.push_back(on ? "DTR+" : "DTR-"); }
    void SetRts(bool on) override { lineEvents.push_back(on ? "RTS+" : "RTS-"); }
    bool WaitForInput(int ms) override;

    // Input readable delayMs after now.
    void QueueInput(const QByteArray& bytes, qint64 delayMs = 0);
    // Called with every write; may queue the reply.
    void SetResponder(std::function<void(const QByteArray&)> responder) {
        m_responder = std::move(responder);
    }
    void FailOpenWith(const QString& reason) { m_openError = reason; }
    // Every later write raises, as a port whose device went away does.
    void FailWritesWith(const QString& reason) { m_writeError = reason; }

    QByteArrayList writes;
    std::vector<QByteArray> lineEvents;
    int purgeInputCount = 0;
    int purgeOutputCount = 0;
    int baudRate = 0;

private:
    struct Chunk {
        qint64 at;
        QByteArray bytes;
    };

    Clock& m_clock;
    bool m_open = false;
    QString m_name;
    QString m_openError;
    QString m_writeError;
    std::deque<Chunk> m_input;
    std::function<void(const QByteArray&)> m_responder;
};

// Hands a port owned elsewhere to code that takes ownership of its port, so a
// test can still look at the port after that code freed it; a test may also
// override a call to watch it.
class ForwardingPort : public SerialPort {
public:
    explicit ForwardingPort(SerialPort& port) : m_port(port) {}
    void Open(const QString& name, int baudRate) override { m_port.Open(name, baudRate); }
    void Close() override { m_port.Close(); }
    bool IsOpen() const override { return m_port.IsOpen(); }
    QString Name() const override { return m_port.Name(); }
    qint64 PendingInput() override { return m_port.PendingInput(); }
    QByteArray ReadAll() override { return m_port.ReadAll(); }
    void WriteAll(const QByteArray& bytes) override { m_port.WriteAll(bytes); }
    void PurgeInput() override { m_port.PurgeInput(); }
    void PurgeOutput() override { m_port.PurgeOutput(); }
    void SetDtr(bool on) override { m_port.SetDtr(on); }
    void SetRts(bool on) override { m_port.SetRts(on); }
    bool WaitForInput(int ms) override { return m_port.WaitForInput(ms); }

private:
    SerialPort& m_port;
};
