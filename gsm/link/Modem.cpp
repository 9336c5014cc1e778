/*
 * Runs a serial or modem link on its own thread. Execute opens the port and repeatedly hands the
 * front request to the device object until termination. It then sends a farewell command on a
 * direct link, hangs up a modem link that is up, and closes the port. Requests queue under
 * m_requestMutex; Terminate clears that queue and wakes any waiter. Command and read helpers catch
 * port exceptions, log them and terminate. Every log line and progress text goes to the output
 * array for the user-interface thread.
 */
#include "gsm/link/Modem.h"

#include "common/Clock.h"
#include "common/Cp1251.h"
#include "common/ProgramDefaults.h"
#include "gsm/link/Device.h"
#include "gsm/link/OutArray.h"
#include "serial/CommException.h"

const QString TModem::kProgressTarget = QStringLiteral("dlgSplash/Panel2");
const QString TModem::kDisconnectTarget = QStringLiteral("Form1/tbtnDisconnect");

namespace {
const QString kCrLf = QStringLiteral("\r\n");
// A text no modem sends: a read that only waits out its time.
const QString kNever = QStringLiteral("EEERROR");
} // namespace

TModem::TModem(const QString& portName, bool waitForRegistration, TDevice& device, TOutArray& out,
               const QString& telephone, Clock& clock, PortFactory makePort)
    : m_portName(portName), m_waitRegistration(waitForRegistration), m_device(device), m_out(out),
      m_dialNumber(DialNumber(telephone)), m_clock(clock), m_makePort(std::move(makePort)) {
    // The queue starts with request 1, so the device's first ProcessRequest call receives code 1
    // rather than the idle 0.
    m_requests.push_back(Request{1, 0});
}

// Terminate clears the queue and wakes any idle wait before wait() joins the thread.
TModem::~TModem() {
    Terminate();
    wait();
}

// Keeps digits and W, w, +, comma and semicolon in order and drops the rest, so "8 (495)
// 123-45-67" becomes "84951234567".
QString TModem::DialNumber(const QString& typed) {
    QString number;
    for (const QChar c : typed)
        if ((c >= QLatin1Char('0') && c <= QLatin1Char('9')) || c == QLatin1Char('W') ||
            c == QLatin1Char('w') || c == QLatin1Char('+') || c == QLatin1Char(',') ||
            c == QLatin1Char(';'))
            number += c;
    return number;
}

// The terminated check happens under the same mutex Terminate takes, so no request is queued after
// the queue was cleared. Notification happens outside the lock.
void TModem::SetRequest(quint8 code, int arg) {
    {
        std::lock_guard lock(m_requestMutex);
        if (IsTerminated())
            return;
        m_requests.push_back(Request{code, arg});
    }
    m_requestQueued.notify_all();
}

// Returns 0 when the queue is empty, including after Terminate cleared it.
quint8 TModem::CurrentRequest() const {
    std::lock_guard lock(m_requestMutex);
    return m_requests.empty() ? 0 : m_requests.front().code;
}

int TModem::CurrentArgument() const {
    std::lock_guard lock(m_requestMutex);
    return m_requests.empty() ? 0 : m_requests.front().arg;
}

// The clock decides how the wait is sliced. Each slice waits on m_requestQueued and ends early
// once a request is queued or termination is set.
bool TModem::IdleWait(int ms) {
    return m_clock.WaitFor(ms, [this](int realMs) {
        std::unique_lock lock(m_requestMutex);
        return m_requestQueued.wait_for(lock, std::chrono::milliseconds(realMs),
                                        [this] { return !m_requests.empty() || IsTerminated(); });
    });
}

void TModem::RequestDone() {
    std::lock_guard lock(m_requestMutex);
    if (!m_requests.empty())
        m_requests.pop_front();
}

// Setting the flag and clearing under one lock leaves SetRequest no gap to add a request in
// between.
void TModem::Terminate() {
    {
        std::lock_guard lock(m_requestMutex);
        m_terminated.store(true, std::memory_order_release);
        m_requests.clear();
    }
    m_requestQueued.notify_all();
}

// Polls the thread in 20 ms slices, calling whileWaiting after each one and once more after the
// thread ends. A callback that drains output therefore also sees what was queued last.
void TModem::WaitFor(const std::function<void()>& whileWaiting) {
    if (!isRunning() && !whileWaiting) {
        wait();
        return;
    }
    while (!wait(20))
        if (whileWaiting)
            whileWaiting();
    if (whileWaiting)
        whileWaiting();
}

void TModem::PostLog(const QString& text, bool show, bool stamp) {
    m_out.AddMemoLine(text, show, stamp);
}

void TModem::PostProgress(const QString& text) {
    m_out.AddControlValue(kProgressTarget, text);
}

void TModem::Execute() {
    PostLog(QStringLiteral(" # Поток начал работу"), true, true);
    m_port = m_makePort();
    m_port->SetStopBits(StopBits());
    // OpenPort terminates on failure, which ends both loops. While the port is open, each pass
    // hands over the current front request again until something pops it.
    while (!IsTerminated()) {
        while (!m_port->IsOpen() && !IsTerminated())
            OpenPort();
        if (!IsTerminated())
            m_device.ProcessRequest(CurrentRequest(), CurrentArgument());
    }
    // On a direct link, a "+I" farewell carrying the master key is sent after termination;
    // CarriesSecret masks it in the log. m_shutdownTalk is raised only around this exchange and
    // HangUp's commands.
    if (!IsModemLink()) {
        m_shutdownTalk = true;
        QString reply;
        SendCommand(QStringLiteral("+I") + QString::fromLatin1(defaults::kMasterKey) + kCrLf, reply,
                    true, true, 0, QStringLiteral("OK"), kFarewellTimeoutMs, 1);
        m_shutdownTalk = false;
    }
    // m_linkUp is set only by a successful dial, so a direct link never hangs up.
    if (m_linkUp)
        HangUp();
    ClosePort();
    m_port.reset();
    PostLog(QStringLiteral(" # Поток завершил работу"), true, true);
    // A disabled button ignores the click, as when the user disconnected first.
    m_out.AddControlValue(kDisconnectTarget, QStringLiteral("Click"));
}

// The port is closed first, so each attempt starts from a closed port. A failed open terminates
// the thread, so Execute makes one attempt rather than retrying.
bool TModem::OpenPort() {
    m_port->Close();
    PostProgress(QStringLiteral("Открываем COM порт: ") + m_portName);
    try {
        m_port->Open(m_portName, kBaud);
    } catch (const TException& e) {
        PostLog(QStringLiteral(" # !!! Ошибка открытия COM порта: ") + e.Message(), true, true);
        PostProgress(QStringLiteral("Ошибка при открытии COM порта: ") + m_portName);
        Terminate();
        return false;
    }
    PostLog(QStringLiteral(" # Успешно открыли COM порт: ") + m_portName, true, true);
    PostProgress(QStringLiteral("Успешно открыли COM порт: ") + m_portName);
    return true;
}

// Close errors are only logged, so Execute still reaches its final log line and the disconnect
// click.
void TModem::ClosePort() {
    if (!m_port || !m_port->IsOpen())
        return;
    try {
        m_port->Close();
        PostLog(QStringLiteral(" # Успешно закрыли COM порт: ") + m_portName, true, true);
    } catch (const TException& e) {
        PostLog(QStringLiteral(" # !!! Ошибка закрытия COM порта: ") + e.Message(), true, true);
    }
}

void TModem::PortError(const QString& prefix, const QString& reason) {
    PostLog(prefix + reason, true, true);
    Terminate();
}

namespace {
// Commands whose argument or answer is a secret: the access codes and the
// passwords. The log keeps the command letter and hides the rest.
bool CarriesSecret(const QString& command) {
    // Matching is by prefix: "+P1234" is secret and logs as "+P****", while "AT+P" is not secret.
    static const QStringList kSecret = {QStringLiteral("+P"), QStringLiteral("+N"),
                                        QStringLiteral("+b"), QStringLiteral("+L"),
                                        QStringLiteral("+I")};
    for (const QString& word : kSecret)
        if (command.startsWith(word))
            return true;
    return false;
}

QString CommandForLog(const QString& command) {
    return CarriesSecret(command) ? command.left(2) + QStringLiteral("****") : command;
}

QString ReplyForLog(const QString& reply, const QString& command) {
    // A blank reply is shown as it is, so a missing answer stays visible in the log.
    return CarriesSecret(command) && !reply.trimmed().isEmpty() ? QStringLiteral("****") : reply;
}
} // namespace

// Returns 0 when the terminator was seen and partialResult when the last try got text without it.
// It returns 1 when nothing came, the port is closed or the link is stopping. Each try drains
// stale input, writes the command with a carriage return unless raw, then reads until the
// terminator or the time-out. Only the last try's text is left in reply.
int TModem::SendCommand(const QString& command, QString& reply, bool log, bool raw,
                        int partialResult, const QString& terminator, int timeoutMs, int attempts) {
    reply.clear();
    if (!m_port || !m_port->IsOpen())
        return 1;
    if (log)
        PostLog(QStringLiteral("-> ") + CommandForLog(command), false, false);
    // No try at all (the link is ending) is a failure, not a silent success.
    int result = 1;
    int tries = 0;
    try {
        while (tries < attempts && !Stopping()) {
            DrainInput(log);
            if (Stopping()) {
                result = 1;
                break;
            }
            reply.clear();
            ++tries;
            if (attempts != 1 && log)
                PostLog(QStringLiteral(" # Попытка № ") + QString::number(tries), true, true);
            m_port->WriteAll(cp1251::encode(raw ? command : command + QLatin1Char('\r')));
            // A late answer to it is drained before the next command: masked there too.
            m_secretSent = CarriesSecret(command);
            const bool seen =
                ReadUntil(reply, timeoutMs, log, terminator.isEmpty() ? kCrLf : terminator);
            if (log)
                PostLog(QStringLiteral(" <<- ") + ReplyForLog(reply, command), true, false);
            if (seen) {
                m_secretSent = false; // its reply is complete: nothing of it is left to drain
                result = 0;
                break;
            }
            // A partial reply does not end the loop; another try follows while attempts remain.
            if (!reply.isEmpty()) {
                result = partialResult;
                if (log)
                    PostLog(QStringLiteral(" <- ") + ReplyForLog(reply, command), true, false);
            } else {
                result = 1;
            }
        }
    } catch (const TException& e) {
        // A port failure ends the link and is always shown, logged traffic or not.
        PortError(QStringLiteral(" # !!! Ошибка при отправке команды COM порту: "), e.Message());
        result = 1;
    }
    return result;
}

// Matching ignores case, so a terminator "ok" is found in "OK\r\n". The reply accumulates across
// polls, so a terminator split over two reads is still found.
bool TModem::ReadUntil(QString& reply, int timeoutMs, bool /*log*/, const QString& terminator) {
    reply.clear();
    const qint64 start = m_clock.ElapsedMs();
    const QString wanted = terminator.toUpper();
    try {
        for (;;) {
            // A closed port has nothing more to give: no waiting out the time-out.
            if (m_clock.ElapsedMs() - start > timeoutMs || Stopping() || !m_port ||
                !m_port->IsOpen())
                return false;
            reply += cp1251::decode(m_port->ReadAll());
            if (reply.toUpper().contains(wanted))
                return true;
            // The slice ends as soon as input comes: a reply is read when it
            // is there, not at the next tick of a poll.
            m_clock.WaitFor(kPollSleepMs,
                            [this](int realMs) { return m_port->WaitForInput(realMs); });
        }
    } catch (const TException& e) {
        PortError(QStringLiteral(" # !!! Ошибка при чтении данных из COM порта: "), e.Message());
        return false;
    }
}

// Unlike ReadUntil, this always reads for the whole time, leaving early only on stop or a closed
// port. Only then is the watch list checked, case-insensitively. The collected text stays in reply
// for logging.
bool TModem::CollectFor(QString& reply, const QStringList& watch, int timeoutMs) {
    reply.clear();
    const qint64 start = m_clock.ElapsedMs();
    try {
        while (m_clock.ElapsedMs() - start <= timeoutMs && !Stopping()) {
            if (!m_port || !m_port->IsOpen())
                return false;
            reply += cp1251::decode(m_port->ReadAll());
            m_clock.Sleep(kPollSleepMs);
        }
    } catch (const TException& e) {
        PortError(QStringLiteral(" # !!! Ошибка при чтении данных из COM порта: "), e.Message());
        return false;
    }
    for (const QString& w : watch)
        if (reply.contains(w, Qt::CaseInsensitive))
            return true;
    return false;
}

// Leftover input goes through CheckReply kind 3. A carrier loss reported between commands
// therefore terminates the link before the next command is written.
void TModem::DrainInput(bool log) {
    if (!m_port || !m_port->IsOpen())
        return;
    QString text;
    try {
        text = cp1251::decode(m_port->ReadAll());
    } catch (const TException& e) {
        PortError(QStringLiteral(" # !!! Ошибка при чтении данных из COM порта: "), e.Message());
        return;
    }
    if (text.isEmpty())
        return;
    if (log)
        PostLog(QStringLiteral("<<<<- ") + (m_secretSent ? QStringLiteral("****") : text), false,
                false);
    int code = 0;
    CheckReply(false, text, code, 3);
}

// Kind 0 judges an initialisation answer and needs OK; kind 1 judges a dial answer and needs
// CONNECT. Both fail on ERROR or NO CARRIER. Kind 3 judges unsolicited input, and any other kind
// succeeds. code is 0 on success and 1 on failure; a plain ERROR in kind 3 gives 2 without
// terminating.
bool TModem::CheckReply(bool portSilent, const QString& reply, int& code, int kind) {
    const auto has = [&](const char* word) { return reply.contains(QLatin1String(word)); };
    const QString noDigital = QStringLiteral("ОШИБКА! Не могу установить цифровое соединение!");
    const QString silent = QStringLiteral("ОШИБКА! Com - порт не ответил!");
    switch (kind) {
    case 0:
        if (portSilent) {
            PostLog(silent, true, true);
            code = 1;
            return false;
        }
        if (has("ERROR") || has("NO CARRIER") || !has("OK")) {
            PostLog(noDigital, true, true);
            code = 1;
            return false;
        }
        code = 0;
        return true;
    case 1:
        // A silent port while dialling terminates the link, whereas kind 0 leaves the next step to
        // the caller.
        if (portSilent) {
            PostLog(silent, true, true);
            Terminate();
            code = 1;
            return false;
        }
        if (!has("ERROR") && !has("NO CARRIER") && has("CONNECT")) {
            code = 0;
            return true;
        }
        PostLog(noDigital, true, true);
        code = 1;
        return false;
    case 3:
        if (has("NO CARRIER") || has("DISCONNECT") || has("BUSY")) {
            PostLog(QStringLiteral("ОШИБКА!Цифровое соединение разорвано!"), true, true);
            Terminate();
            code = 1;
            return false;
        }
        if (has("ERROR")) {
            code = 2;
            return false;
        }
        code = 0;
        return true;
    default:
        code = 0;
        return true;
    }
}

bool TModem::WriteRaw(const QByteArray& bytes) {
    try {
        if (!m_port || !m_port->IsOpen())
            return false;
        m_port->WriteAll(bytes);
        return true;
    } catch (const TException& e) {
        PortError(QStringLiteral(" # !!! Ошибка при отправке команды COM порту: "), e.Message());
        return false;
    }
}

bool TModem::InitStep(const QString& command) {
    PostProgress(QStringLiteral("Инициализация модема: ") + command);
    QString reply;
    const int result = SendCommand(command, reply, true, false, 0, kCrLf, kPortTimeoutMs, 1);
    bool portSilent;
    // When OK came in the first read, silence is judged by SendCommand's result. Otherwise one
    // more line is read, and silence means that read timed out.
    if (reply.contains(QLatin1String("OK"))) {
        portSilent = result != 0;
    } else {
        // Usually the first line was only the echo: the answer is the next one.
        QString more;
        portSilent = !ReadUntil(more, kPortTimeoutMs, true, kCrLf);
        reply += more;
    }
    int code = 0;
    if (CheckReply(portSilent, reply, code, 0))
        return true;
    PostProgress(QStringLiteral("ОШИБКА инициализации модема: ") + command);
    return false;
}

// A direct link skips all of this. RTS is dropped and raised again, each step followed by a logged
// wait. Network registration is then optionally awaited. Up to kDialPasses passes follow, each
// running three initialisation commands and a dial. Failing every pass terminates the thread.
bool TModem::DialUp() {
    if (!IsModemLink())
        return true;
    QString text;
    PostLog(QStringLiteral("ClrRTS"), true, true);
    m_port->SetRts(false);
    // kNever is never found, so the read only collects what arrives during the settle time. The
    // CollectFor result below is ignored in the same way.
    ReadUntil(text, kRtsSettleMs, true, kNever);
    PostLog(text, true, false);
    PostLog(QStringLiteral("SetRTS"), true, true);
    m_port->SetRts(true);
    CollectFor(text, {QStringLiteral("+CPIN: READY"), kNever}, kPinWaitMs);
    PostLog(text, true, false);

    if (m_waitRegistration) {
        static const QStringList kRegistered = {
            QStringLiteral("+CREG: 0, 1"), QStringLiteral("+CREG: 0, 5"),
            QStringLiteral("+CREG: 0,5"), QStringLiteral("+CREG:0, 5"),
            QStringLiteral("+CREG:0,5")};
        bool registered = false;
        // Loops until registered or terminated. A reply with any listed spelling counts even when
        // the terminator was not seen. Each round ends with two quiet reads of 500 and 1500 ms for
        // the log.
        while (!registered && !IsTerminated()) {
            QString reply;
            const int result = SendCommand(QStringLiteral("AT+CREG?"), reply, true, false, 1,
                                           QStringLiteral("+CREG: 0,1"), kRegistrationTimeoutMs,
                                           kRegistrationAttempts);
            registered = result == 0;
            for (const QString& spelling : kRegistered)
                registered = registered || reply.contains(spelling);
            ReadUntil(text, 500, true, kNever);
            PostLog(text, true, false);
            ReadUntil(text, 1500, true, kNever);
            PostLog(text, true, false);
        }
    }

    const QString prefix = m_waitRegistration ? QStringLiteral("ATD ") : QStringLiteral("ATDP ");
    for (int pass = 0; pass < kDialPasses && !IsTerminated() && !m_linkUp; ++pass) {
        // A failed step skips the rest of the pass, and the next pass starts again with ATZ.
        if (!InitStep(QStringLiteral("ATZ")) || IsTerminated())
            continue;
        if (!InitStep(QStringLiteral("AT+CBST=7,0,1")) || IsTerminated())
            continue;
        if (!InitStep(QStringLiteral("AT")) || IsTerminated())
            continue;
        PostProgress(QStringLiteral("Набор номера: ") + m_dialNumber);
        QString reply;
        const int result = SendCommand(prefix + m_dialNumber, reply, true, false, 0,
                                       QStringLiteral("CONNECT 9600"), kDialTimeoutMs, 1);
        bool portSilent;
        // A reply that is only the echoed dial command means the answer is still to come. A second
        // read then waits for CONNECT 9600 for the full dial time-out.
        if (reply == prefix + m_dialNumber + QLatin1Char('\r')) {
            QString more;
            portSilent = !ReadUntil(more, kDialTimeoutMs, true, QStringLiteral("CONNECT 9600"));
            reply += more;
        } else {
            portSilent = result != 0;
        }
        int code = 0;
        if (!CheckReply(portSilent, reply, code, 1)) {
            PostProgress(QStringLiteral("Не могу дозвониться до : ") + m_dialNumber);
            continue;
        }
        PostLog(QStringLiteral(" # Цифровое соединение успешно установленно"), true, true);
        PostProgress(QStringLiteral("Цифровое соединение успешно установленно"));
        m_linkUp = true;
        // Input left after CONNECT is drained; a NO CARRIER found there terminates at once.
        // m_linkUp ends the pass loop.
        DrainInput(true);
    }
    if (m_linkUp)
        return true;
    Terminate();
    return false;
}

// Sleeps the guard time before "+++", which is sent raw with no carriage return, then sends ATH
// and ATZ. None of the replies is checked. m_linkUp is cleared before RTS drops and the last
// output is logged.
void TModem::HangUp() {
    m_clock.Sleep(kGuardTimeMs);
    m_shutdownTalk = true;
    QString reply;
    SendCommand(QStringLiteral("+++"), reply, true, true, 0, QStringLiteral("OK"), kPortTimeoutMs,
                1);
    SendCommand(QStringLiteral("ATH"), reply, true, false, 0, QStringLiteral("OK"), kPortTimeoutMs,
                1);
    SendCommand(QStringLiteral("ATZ"), reply, true, false, 0, QStringLiteral("OK"), kPortTimeoutMs,
                1);
    m_linkUp = false;
    if (m_port && m_port->IsOpen())
        m_port->SetRts(false);
    ReadUntil(reply, kRtsSettleMs, true, kNever);
    PostLog(reply, true, false);
    m_shutdownTalk = false;
}
