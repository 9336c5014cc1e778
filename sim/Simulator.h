#pragma once

#include "sim/DeviceModel.h"
#include "sim/FrameLog.h"
#include "sim/LegacyDevice.h"
#include "sim/ModemStage.h"
#include "sim/SimLine.h"
#include "sim/SimOptions.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

// The simulated communicator on a pseudo-terminal or an in-process line
// (SimOptions::memoryLine). A thread of its own reads
// frames from the line, lets the device model answer them and writes the
// replies as a serial line would carry them; faults set by a test apply from
// the next frame on. Start and Stop belong to the owner; everything else may be
// called from any thread while the simulator serves.
class Simulator {
public:
    // Input wakes the serving thread at once; this only bounds how long Stop waits.
    static constexpr int kPollMs = 50;
    // A frame longer than this overruns the device's input buffer.
    static constexpr int kMaxFrameBytes = 512;
    // Closing the line throws away what the program has not read, so the last
    // reply is given time to arrive and be taken: at least the grace, and up
    // to the drain time while it still waits at the program's side.
    static constexpr int kCloseGraceMs = 100;
    static constexpr int kCloseDrainMs = 500;

    explicit Simulator(SimOptions options = {});
    ~Simulator();
    Simulator(const Simulator&) = delete;
    Simulator& operator=(const Simulator&) = delete;

    // Opens the line and starts serving; false, with the reason, for a
    // firmware text that is no version or a line or log file that cannot open.
    bool Start(QString* error = nullptr);
    // Stops serving, saves the state file and takes the line away.
    void Stop();
    bool IsRunning() const { return m_thread.joinable(); }

    // The name the program opens, like any serial port.
    QString PortName() const;
    bool IsLineOpen() const { return m_lineOpen; }
    const SimOptions& Options() const { return m_options; }

    QList<FrameLogEntry> Log() const { return m_log.Entries(); }
    // Now, on the log's clock (FrameLogEntry::us).
    qint64 LogNowUs() const { return m_log.NowUs(); }
    // Received frames as text, without their terminators.
    QStringList ReceivedFrames() const;
    void ClearLog() { m_log.Clear(); }

    QString Firmware() const;
    std::optional<QString> Parameter(const QString& word) const;
    // As a write from the wire; false when the device would refuse the value.
    bool SetParameter(const QString& word, const QString& value);
    // Runs the action on the device model while no frame is being served.
    void WithDevice(const std::function<void(DeviceModel&)>& action);
    // The older device of a legacy simulator (SimOptions::legacy).
    void WithLegacyDevice(const std::function<void(LegacyDevice&)>& action);
    bool SaveState(QString* error = nullptr);

    // The next count replies are lost on the line (the device still acts).
    void DropReplies(int count);
    // Frames beginning with word are answered with the text ("ERROR", "IGN",
    // "NOK") instead of being served; times <= 0 means until cleared.
    void AnswerWith(const QString& word, const QString& answer, int times = -1);
    void ClearAnswers();
    // The next reply arrives in two parts, split inside its final "OK", with a
    // pause between them.
    void SplitNextReply(int pauseMs);
    // After answering that many more frames the line goes away.
    void CloseAfterFrames(int frames);

    // The modem in front of the device (SimOptions::modem).
    // The text after "+CREG:" from the next query on, e.g. " 0,5" or "0, 2".
    void SetRegistration(const QString& afterColon);
    // The next times (<= 0: until ClearAnswers) lines of the command are
    // answered with the result ("ERROR", "BUSY", "NO CARRIER", "NO ANSWER",
    // "NO DIALTONE") instead of being obeyed. Commands compare without case
    // and blanks; "ATD" stands for a dial to any number.
    void ModemAnswer(const QString& command, const QString& result, int times = 1);
    // The far end drops the call: "NO CARRIER", and the modem is back in
    // command state. Nothing happens without a call.
    void DropCall();
    // A call is up, and online unless escaped from with "+++".
    bool InCall() const;
    bool ModemOnline() const;

private:
    struct FixedAnswer {
        QString word;
        QByteArray answer;
        int times;
    };
    // What to do with one frame, decided under the lock.
    struct Plan {
        QByteArray reply;
        int busyMs = 0;
        QString note;
        bool dropped = false;
        int splitPauseMs = -1;
        bool closeLine = false;
        bool saveState = false;
    };

    void Run();
    // Input of the escape "+++" as sent: the bytes and when they came.
    struct EscapeWatch {
        std::chrono::steady_clock::time_point lastInput{};
        bool quietBefore = true;
    };
    int ReadWaitMs(const QByteArray& pending, const EscapeWatch& escape) const;
    bool IsEscape(const QByteArray& pending, const EscapeWatch& escape) const;
    void ServeModem(const QByteArray& raw, const QByteArray& frame, bool overrun);
    void SendModemAnswer(const ModemStage::Answer& answer, int delayMs);
    void ServeCallDrop();
    void Serve(const QByteArray& raw, const QByteArray& frame, bool overrun);
    Plan PlanReply(const QByteArray& frame, bool overrun);
    std::optional<QByteArray> FixedAnswerFor(const QByteArray& frame);
    using TimePoint = std::chrono::steady_clock::time_point;
    // The reply's line time counts from start, when its first bit goes out.
    void Send(const QByteArray& reply, int splitPauseMs, TimePoint start);
    void WritePaced(const QByteArray& bytes, TimePoint start);
    void CloseLine();
    // Sleeps; false when the simulator is stopping.
    bool Pause(int ms);
    bool PauseUntil(TimePoint until);
    bool SaveStateLocked(QString* error);
    void Note(const QString& text);

    const SimOptions m_options;
    std::unique_ptr<SimLine> m_line; // used by the serving thread only once started
    QString m_portName;
    FrameLog m_log;

    mutable std::mutex m_mutex; // guards everything below it
    std::unique_ptr<DeviceModel> m_model;
    std::unique_ptr<LegacyDevice> m_legacy;
    int m_dropReplies = 0;
    std::vector<FixedAnswer> m_answers;
    int m_splitPauseMs = -1;
    int m_closeAfter = 0;
    ModemStage m_modem;
    bool m_dropCall = false;

    std::atomic<bool> m_stop{false};
    std::atomic<bool> m_lineOpen{false};
    std::mutex m_wakeMutex;
    std::condition_variable m_wake;
    std::thread m_thread;
};
