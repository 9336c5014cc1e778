#pragma once

#include "common/Clock.h"
#include "link/SerialPort.h"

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
    std::deque<Chunk> m_input;
    std::function<void(const QByteArray&)> m_responder;
};
