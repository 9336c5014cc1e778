/*
 * Drives a modem through AT commands over the serial link: reset, bearer set-up, a network
 * registration check and dialling. ModemCommand and ModemQuery set m_atDialogue while they run.
 * That switches error detection and matching to case-insensitive substring tests; outside it, the
 * reply-word helpers are used. Each wait reads pending input and throws TModemException when a
 * modem result text such as BUSY appears. Error replies are counted across waits, and the
 * kMaxErrors-th one in a row also throws. Dial runs the steps in order, reporting each through the
 * status callback and the log, and turns any TException into false. m_dialCancelled stops the
 * loops between polls and attempts.
 */
#include "q9/link/ModemWorker.h"

#include "common/LogWriter.h"
#include "q9/link/Exceptions.h"
#include "q9/link/ReplyWords.h"

#include <QScopedValueRollback>

namespace {

const QString kCrLf = QStringLiteral("\r\n");
const QString kDialFailed = QStringLiteral("Ошибка при подключении!");
const QString kInitFailed = QStringLiteral("Ошибка при инициализации модема!");

// Each entry pairs a lower-case modem result text with the message thrown when that text is seen.
struct ResultText {
    const char* text;
    const char* message;
};

// Tested in this order on the lower-cased input.
const ResultText kResultTexts[] = {
    {"busy", "ОШИБКА! Линия занята(BUSY)!"},
    {"no carrier", "ОШИБКА! Не могу установить соединение или оно разорвано(NO CARRIER)!"},
    {"no dialtone", "ОШИБКА! Нет сигнала в линии(NO DIALTONE)!"},
    {"disconnect", "ОШИБКА! Обрыв Соединения(DISCONNECT)!"},
    {"no answer", "ОШИБКА! Нет ответа(NO ANSWER)!"},
};

} // namespace

// rtsControl is false, so SendRaw leaves RTS alone. RtsOnSend is true, so RtsOn really raises it.
// The base constructor's call to BaseTimeout cannot reach an override, so the time-out is set
// again here.
TModemWorker::TModemWorker(std::unique_ptr<SerialPort> port, Clock& clock)
    : TComPortWorker(false, std::move(port), clock) {
    SetRtsOnSend(true);
    SetTimeout(BaseTimeout());
}

QString TModemWorker::TakePending() {
    QString input;
    ReadAvailable(input);
    return input;
}

// The input is lower-cased before each test. "NO CARRIER" becomes "no carrier", fails the first
// entry, matches the second and throws its message. Only the first match throws.
void TModemWorker::CheckLineState(const QString& text) {
    const QString lower = text.toLower();
    for (const ResultText& r : kResultTexts)
        if (lower.contains(QLatin1String(r.text)))
            throw TModemException(QString::fromUtf8(r.message));
}

bool TModemWorker::HasError(const QString& text) const {
    if (m_atDialogue)
        return text.contains(QLatin1String("error"), Qt::CaseInsensitive);
    return replywords::HasWord(text, replywords::kError);
}

bool TModemWorker::Matches(const QString& reply, const QString& expected) const {
    if (m_atDialogue)
        return reply.contains(expected, Qt::CaseInsensitive);
    return replywords::Holds(reply, expected);
}

bool TModemWorker::MatchesAny(const QString& reply, const QStringList& expected) const {
    for (const QString& e : expected)
        if (Matches(reply, e))
            return true;
    return false;
}

// A reply without an error resets the count to zero. Each consecutive reply with one adds one
// until the limit throws.
bool TModemWorker::CountError(const QString& text) {
    if (!HasError(text)) {
        m_errorCount = 0;
        return false;
    }
    if (++m_errorCount >= kMaxErrors)
        throw TModemException(QStringLiteral("ОШИБКА! Слишком много ошибока от модема!"));
    return true;
}

// This replaces the base purge. Pending input is read, and so dropped, only after it has been
// checked for result texts.
void TModemWorker::PrepareSend() {
    // A call that dropped while idle shows up before the next send.
    CheckLineState(TakePending());
}

// The text and time are ignored: whatever is pending is returned at once, with true.
bool TModemWorker::WaitFor(QString& reply, const QString&, int) {
    reply = TakePending();
    return true;
}

// The error count runs over whole waits: a poll that has seen nothing yet must
// not reset it, or a slow modem's errors would never add up.
// A modem that vanished (unplugged, port closed) ends the connection rather
// than letting every later command wait out its time.
void TModemWorker::CheckPortOpen() {
    if (!IsOpen())
        throw TCommException(QStringLiteral("ОШИБКА! Порт модема закрыт!"));
}

// Short-circuits, so a clean poll leaves the count untouched. It returns true only while the count
// is still below kMaxErrors; at the limit CountError throws instead.
bool TModemWorker::ErrorEndsWait(const QString& reply) {
    return HasError(reply) && CountError(reply);
}

// The reply builds up over the wait, so result texts and matches are tested against everything
// received since the start. A wait stops at its first error, so it adds at most one to the count.
bool TModemWorker::WaitReply(QString& reply, const QString& expected, int ms) {
    reply.clear();
    const qint64 start = GetClock().ElapsedMs();
    for (;;) {
        if (Elapsed(start) > ms || m_dialCancelled) {
            m_errorCount = 0;
            return false;
        }
        CheckPortOpen();
        reply += TakePending();
        CheckLineState(reply);
        if (ErrorEndsWait(reply))
            return false;
        if (Matches(reply, expected)) {
            m_errorCount = 0;
            return true;
        }
        // Lets queued events run between polls, so a cancellation can take effect at the top of
        // the loop.
        WaitForInputProcessingEvents(kPollMs);
    }
}

// Each poll replaces the reply, so a text must come in one read. When the time runs out, the last
// read is matched and checked for result texts once more before returning.
bool TModemWorker::WaitAny(QString& reply, const QStringList& texts, int ms) {
    reply.clear();
    const qint64 start = GetClock().ElapsedMs();
    for (;;) {
        if (Elapsed(start) > ms) {
            const bool found = MatchesAny(reply, texts);
            CheckLineState(reply);
            m_errorCount = 0;
            return found;
        }
        if (m_dialCancelled) {
            m_errorCount = 0;
            return false;
        }
        CheckPortOpen();
        reply = TakePending();
        CheckLineState(reply);
        if (ErrorEndsWait(reply))
            return false;
        if (MatchesAny(reply, texts)) {
            m_errorCount = 0;
            return true;
        }
        GetClock().SleepProcessingEvents(kPollMs);
    }
}

// DTR is dropped and raised, then RTS. RtsOn raises RTS here because the constructor set
// m_rtsOnSend.
void TModemWorker::ResetLines() {
    DtrOff();
    DtrOn();
    RtsOff();
    RtsOn();
}

void TModemWorker::Escape() {
    PrepareSend();
    // The modem takes "+++" as its escape only with silence on the line before
    // and after it; otherwise it is data, and the "ATH" after it would go to the
    // device with the call left up.
    GetClock().Sleep(kEscapeGuardMs);
    SendRaw(QStringLiteral("+++"));
    GetClock().Sleep(kEscapeGuardMs);
}

void TModemWorker::SendHangUp() {
    m_hungUp = true;
    ModemSend(QStringLiteral("ATH"), 2);
}

// Stops at the first matching reply, a cancellation or the last attempt. The rollback restores
// m_atDialogue even when a result text throws.
bool TModemWorker::ModemCommand(const QString& command, const QString& expected, int ms,
                                int attempts) {
    const QScopedValueRollback dialogue(m_atDialogue, true);
    bool ok = false;
    for (int i = 0; i < attempts && !ok && !m_dialCancelled; ++i) {
        // Send goes through SendRaw and PrepareSend, so a result text left from earlier throws
        // before the command is written.
        const bool sent = Send(command + kCrLf);
        if (m_dialCancelled)
            break;
        if (sent)
            ok = CheckReply(expected, ms);
    }
    return ok;
}

bool TModemWorker::ModemSend(const QString& command, int attempts) {
    bool sent = false;
    for (int i = 0; i < attempts && !sent; ++i)
        sent = Send(command + kCrLf);
    return sent;
}

// Each attempt waits the link's default time-out for the expected text. The whole reply is
// returned so the caller can parse it.
bool TModemWorker::ModemQuery(const QString& text, QString& reply, int attempts,
                              const QString& expected) {
    const QScopedValueRollback dialogue(m_atDialogue, true);
    bool ok = false;
    for (int i = 0; i < attempts && !ok && !m_dialCancelled; ++i)
        if (Send(text))
            ok = WaitReplyDefault(reply, expected);
    return ok;
}

bool TModemWorker::ResetModem() { return ModemCommand(QStringLiteral("ATZ"), QStringLiteral("OK"), kCommandWaitMs, 3); }
bool TModemWorker::Attention() { return ModemCommand(QStringLiteral("AT"), QStringLiteral("OK"), kCommandWaitMs, 2); }
bool TModemWorker::SetBearer() { return ModemCommand(QStringLiteral("AT+CBST=7,0,1"), QStringLiteral("OK"), kCommandWaitMs, 2); }

bool TModemWorker::CheckRegistration() {
    QString reply;
    if (!ModemQuery(QStringLiteral("AT+CREG?") + kCrLf, reply, 5, QStringLiteral("OK")))
        return false;
    // Spaces are removed and the text is lower-cased, so "+CREG: 0,1" becomes "+creg:0,1" and
    // counts as registered, as does state 5.
    const QString compact = reply.remove(QLatin1Char(' ')).toLower();
    return compact.contains(QLatin1String("+creg:0,1")) || compact.contains(QLatin1String("+creg:0,5"));
}

bool TModemWorker::DialNumber(const QString& number) {
    return ModemCommand(QStringLiteral("ATD ") + number, QStringLiteral("CONNECT"), kDialWaitMs, 1);
}

bool TModemWorker::Dial(const QString& number, TLogWriter* log,
                        const std::function<void(const QString&)>& status) {
    auto info = [log](const QString& text) {
        if (log)
            log->AddInfo(text);
    };
    // Clears the connected state and any earlier cancellation before starting.
    SetConnected(false);
    m_dialCancelled = false;
    try {
        ResetLines();
        // Each set-up step: its status text, its log line and its command.
        struct Step {
            const char* status;
            int pauseMs;  // lets a modem that was just reset settle
            const char* logged;
            bool (TModemWorker::*run)();
        };
        const Step steps[] = {
            {"Инициализация модема: ATZ", kModemResetPauseMs, "ATZ", &TModemWorker::ResetModem},
            {"Инициализация модема: AT", 0, "AT", &TModemWorker::Attention},
            {"Инициализация модема: ATCBST", 0, "AT+CBST=7,0,1", &TModemWorker::SetBearer},
        };
        for (const Step& step : steps) {
            if (m_dialCancelled)
                return false;
            status(QString::fromUtf8(step.status));
            if (step.pauseMs > 0)
                GetClock().SleepProcessingEvents(step.pauseMs);
            info(QString::fromUtf8(step.logged));
            // After a failure, the pause and the log line come only when the user did not cancel.
            // A cancelled dial returns quietly.
            if (!(this->*step.run)()) {
                if (!m_dialCancelled) {
                    GetClock().Sleep(kRetryPauseMs);
                    info(kInitFailed);
                }
                return false;
            }
            info(QStringLiteral("OK"));
        }
        if (m_dialCancelled)
            return false;
        status(QStringLiteral("Ожидание регистрации в сети: AT+CREG"));
        info(QStringLiteral("AT+CREG?"));
        // Repeats until the modem reports registration. Only a cancellation or a thrown exception
        // ends the loop; there is no overall limit here.
        while (!CheckRegistration()) {
            if (m_dialCancelled)
                return false;
            GetClock().SleepProcessingEvents(kRetryPauseMs);
        }
        info(QStringLiteral("OK"));
        status(QStringLiteral("Набор номера: ") + number);
        info(QStringLiteral("ATD ") + number);
        // One attempt, with the longer kDialWaitMs to allow for the call to be connected.
        if (!DialNumber(number)) {
            status(kDialFailed);
            return false;
        }
        info(QStringLiteral("Connect"));
        SetConnected(true);
        return true;
    } catch (const TException& e) {
        info(e.Message());
        status(kDialFailed);
        return false;
    }
}
