#pragma once

#include "serial/SerialPort.h"

#include <QString>
#include <QStringList>
#include <QThread>

#include <atomic>
#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>

class Clock;
class TDevice;
class TOutArray;

// The link thread of one connection. It creates, uses and frees its serial
// port on its own thread; the user-interface thread reaches it only through
// SetRequest, Terminate and WaitFor, and it reaches the screen only through
// the output queue.
class TModem : public QThread {
public:
    using PortFactory = std::function<std::unique_ptr<SerialPort>()>;

    static constexpr int kBaud = 19200;
    static constexpr int kPortTimeoutMs = 4500;
    static constexpr int kPollSleepMs = 10;
    static constexpr int kDialTimeoutMs = 40000;
    static constexpr int kPinWaitMs = 7500;
    static constexpr int kRegistrationTimeoutMs = 500;
    static constexpr int kRegistrationAttempts = 5;
    static constexpr int kDialPasses = 3;
    static constexpr int kGuardTimeMs = 2000;
    static constexpr int kFarewellTimeoutMs = 1500;
    static constexpr int kRtsSettleMs = 500;

    // Progress texts go to this status panel of the connection progress dialog.
    static const QString kProgressTarget;
    static const QString kDisconnectTarget;

    TModem(const QString& portName, bool waitForRegistration, TDevice& device, TOutArray& out,
           const QString& telephone, Clock& clock, PortFactory makePort = MakeSystemSerialPort);
    ~TModem() override;

    // The number as dialled: digits, "W"/"w", "+", "," and ";" only.
    static QString DialNumber(const QString& typed);
    bool IsModemLink() const { return !m_dialNumber.isEmpty(); }
    QString DialNumberText() const { return m_dialNumber; }
    QString PortName() const { return m_portName; }
    int StopBits() const { return IsModemLink() ? 1 : 2; }

    // Requests made while another runs wait their turn; ending the link drops them.
    void SetRequest(quint8 code, int arg = 0);
    quint8 CurrentRequest() const;
    int CurrentArgument() const;
    // The running request is done (the device object calls this).
    void RequestDone();
    // Up to ms of idling between requests; true, and at once, when a request
    // comes or the link is ending.
    bool IdleWait(int ms);

    void Terminate();
    bool IsTerminated() const { return m_terminated.load(std::memory_order_acquire); }
    // Waits for the thread to end, calling whileWaiting (which should take
    // elements from the output queue) so a producer waiting on a full queue
    // can finish.
    void WaitFor(const std::function<void()>& whileWaiting = {});
    bool ModemLinkUp() const { return m_linkUp; }

    // Link-thread operations, used by the device object.
    int SendCommand(const QString& command, QString& reply, bool log, bool raw, int partialResult,
                    const QString& terminator, int timeoutMs, int attempts);
    bool ReadUntil(QString& reply, int timeoutMs, bool log, const QString& terminator);
    bool CollectFor(QString& reply, const QStringList& watch, int timeoutMs);
    void DrainInput(bool log);
    bool CheckReply(bool portSilent, const QString& reply, int& code, int kind);
    // Bytes straight to the port (the password command); false on an error.
    bool WriteRaw(const QByteArray& bytes);
    bool DialUp();
    void HangUp();
    void PostLog(const QString& text, bool show, bool stamp);
    void PostProgress(const QString& text);
    Clock& Time() { return m_clock; }

    // The thread's body; public so a test may run it on its own thread.
    void Execute();

protected:
    void run() override { Execute(); }

private:
    struct Request {
        quint8 code;
        int arg;
    };

    bool OpenPort();
    void ClosePort();
    void PortError(const QString& prefix, const QString& reason);
    bool InitStep(const QString& command);
    bool Stopping() const { return IsTerminated() && !m_shutdownTalk; }

    const QString m_portName;
    const bool m_waitRegistration;
    TDevice& m_device;
    TOutArray& m_out;
    const QString m_dialNumber;
    Clock& m_clock;
    PortFactory m_makePort;
    std::unique_ptr<SerialPort> m_port; // link thread only

    std::atomic<bool> m_terminated{false};
    bool m_linkUp = false;
    bool m_shutdownTalk = false;
    bool m_secretSent = false; // the last command carried a secret (link thread)
    mutable std::mutex m_requestMutex;
    std::condition_variable m_requestQueued;
    std::deque<Request> m_requests;
};
