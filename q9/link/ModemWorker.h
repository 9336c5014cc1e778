#pragma once

#include "q9/link/ComPortWorker.h"

#include <functional>

class TLogWriter;

// The link over a GSM or wired-line modem: the AT dialogue, dialling, escape
// and hang-up, modem result texts raised as TModemException, and a count of
// consecutive "error" replies. Its waits keep the windows alive and give up
// when the user cancels the dial.
class TModemWorker : public TComPortWorker {
public:
    static constexpr int kCommandWaitMs = 21000;
    static constexpr int kDialWaitMs = 81000;
    static constexpr int kMaxErrors = 4;
    static constexpr int kModemResetPauseMs = 3000;
    // Silence before and after "+++": a modem's escape guard time (S12) is one
    // second by default; a little more allows for the line's own delays.
    static constexpr int kEscapeGuardMs = 1200;
    static constexpr int kRetryPauseMs = 50;

    explicit TModemWorker(std::unique_ptr<SerialPort> port = MakeSystemSerialPort(),
                          Clock& clock = SystemClock());

    int BaseTimeout() const override { return 5000; }
    void PrepareSend() override;
    bool WaitFor(QString& reply, const QString& text, int ms) override;
    bool WaitReply(QString& reply, const QString& expected, int ms) override;
    bool WaitAny(QString& reply, const QStringList& texts, int ms) override;

    // Raises TModemException for a modem result text in the input.
    void CheckLineState(const QString& text);
    // True (and counted) when the input holds an error: in the modem's dialogue
    // any "error", from the device only the word "ERROR". Raises at the fourth in a row.
    bool CountError(const QString& text);
    void ResetLines();
    void Escape();
    void SendHangUp();
    bool ModemCommand(const QString& command, const QString& expected, int ms, int attempts);
    bool ModemSend(const QString& command, int attempts);
    bool ModemQuery(const QString& text, QString& reply, int attempts, const QString& expected);
    bool ResetModem();
    bool Attention();
    bool SetBearer();
    bool CheckRegistration();
    bool DialNumber(const QString& number);

    // The dial procedure: modem set-up, registration, dialling. Reports each
    // step through status and the log; false on failure or cancel.
    bool Dial(const QString& number, TLogWriter* log,
              const std::function<void(const QString&)>& status);

    // "Отмена" of the dial window; every wait and attempt loop checks it.
    void CancelDial() { m_dialCancelled = true; }
    bool DialCancelled() const { return m_dialCancelled; }
    int ErrorCount() const { return m_errorCount; }
    bool HungUp() const { return m_hungUp; }

private:
    QString TakePending();
    bool ErrorEndsWait(const QString& reply);
    bool HasError(const QString& text) const;
    // The modem's dialogue is matched as the modem words it, the device's
    // replies by their answer words.
    bool Matches(const QString& reply, const QString& expected) const;
    bool MatchesAny(const QString& reply, const QStringList& expected) const;
    void CheckPortOpen();

    int m_errorCount = 0;
    bool m_hungUp = false;
    bool m_dialCancelled = false;
    bool m_atDialogue = false;  // an AT command of ours awaits the modem's answer
};
