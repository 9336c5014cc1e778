#pragma once

#include "common/LogWriter.h"
#include "q9/link/Communication.h"

#include <QString>
#include <QStringList>

#include <functional>

// Frames commands, sends them over the link, waits for the positive reply with
// retries, echoes both directions into the log and extracts reply values.
// Exchanges return a success flag; exceptions from the link pass through.
class TDevice {
public:
    static constexpr int kAttempts = 3;

    TDevice(TCommunication& link, TLogWriter* log, QString expectedReply, QString terminator,
            QString commandPrefix, QString versionPrefix);
    virtual ~TDevice() = default;

    virtual void LogInfo(const QString& text);
    virtual void LogError(const QString& text);
    virtual void LogList(const QString& caption, const QStringList& texts, LogColor color);
    virtual void LogDetail(const QString& caption, const QString& text, LogColor color);
    virtual void LogText(const QString& text);

    virtual QString BuildFrame(const QString& command) const;
    virtual QString ExtractValue(const QString& reply) const;
    // The value between the first ">" (or the start) and the whole word
    // answerWord, blanks around it trimmed; empty without the word.
    static QString ExtractValueOf(const QString& reply, const QString& answerWord);

    virtual bool ReadParam(const QString& command, QString& value);
    virtual bool ReadIntParam(const QString& command, int& value, bool hex);
    virtual bool Execute(const QString& command, QString& reply, int ms, bool extract);
    virtual bool ExecuteEx(const QString& command, QString& reply, int ms, bool extract,
                           int attempts, bool log);
    virtual bool WriteParam(const QString& command);
    virtual bool WriteHexParam(const QString& name, int value, int digits,
                               const QString& separator);
    virtual bool WriteHexParam2(const QString& name, int value, const QString& separator);
    // Upper-case hexadecimal, zero-padded to digits.
    static QString Hex(int value, int digits);

    virtual QString VersionPrefix() const { return m_versionPrefix; }
    virtual QString CommandPrefix() const { return m_commandPrefix; }
    virtual void SetCommandPrefix(const QString& prefix) { m_commandPrefix = prefix; }
    virtual QString Terminator() const { return m_terminator; }
    virtual QString ExpectedReply() const { return m_expectedReply; }
    // A firmware version text or image header of this device family.
    virtual bool IsOwnImage(const QString& text) const;

    bool QueryPanelType(QString& reply);
    // How an exchange awaits its reply (into reply, up to waitMs); empty: the
    // link's own wait.
    using ReplyWait = std::function<bool(QString& reply, const QString& expected, int waitMs)>;
    // The firmware loader's exchanges; no value extraction.
    bool ExecOnce(const QString& command, QString& reply, bool log, const ReplyWait& wait = {});
    bool ExecLongRetry(const QString& command, QString& reply, bool log,
                       const ReplyWait& wait = {});
    bool ExecLongOnce(const QString& command, QString& reply, bool log, const ReplyWait& wait = {});
    bool RebootDevice();
    // These four report a link failure as false instead of raising it.
    bool EraseHistory();
    bool EraseHistoryCompact();
    bool OutputsOn();
    bool OutputsOff();

    TCommunication& Link() { return m_link; }
    TLogWriter* LogWriter() const { return m_log; }
    // Called once a command has gone out, while the device works on it: the
    // window's own work done then costs no time between two commands.
    void SetOnSent(std::function<void()> onSent) { m_onSent = std::move(onSent); }

protected:
    // The texts logged for a frame and for the reply that follows it; a device
    // whose frames carry secrets masks them here. The wire is not affected.
    virtual QString FrameForLog(const QString& frame) { return frame; }
    virtual QString ReplyForLog(const QString& reply) { return reply; }

private:
    bool Exchange(const QString& command, QString& reply, int waitMs, bool extract, int attempts,
                  bool log, const ReplyWait& wait = {});
    bool ExecuteQuietly(const QString& command, int ms);

    TCommunication& m_link;
    TLogWriter* m_log;
    std::function<void()> m_onSent;
    QString m_versionPrefix;
    QString m_commandPrefix;
    QString m_terminator;
    QString m_expectedReply;
};
