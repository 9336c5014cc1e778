/*
 * Wraps a serial port for text exchanges with a device. Text is sent CP1251-encoded after both
 * port buffers are purged, and replies are polled until an expected text arrives, the time limit
 * passes or the port closes. With RTS control on, RTS is raised for a write only when m_rtsOnSend
 * is set, and it is dropped after each write and before reading. Reply matching ignores every
 * "NOK", so "OK" is not found inside it. OpenPort closes any open port before opening and then
 * stores the timeout.
 */
#include "link/ComPortWorker.h"

#include "common/Cp1251.h"

namespace {
const QString kError = QStringLiteral("ERROR");
const QString kIgnored = QStringLiteral("IGN");
const QString kNok = QStringLiteral("NOK");
} // namespace

TComPortWorker::TComPortWorker(bool rtsControl, std::unique_ptr<SerialPort> port, Clock& clock)
    : m_port(std::move(port)), m_clock(clock), m_timeout(BaseTimeout()), m_rtsControl(rtsControl) {}

TComPortWorker::~TComPortWorker() { ClosePort(); }

// The search restarts from the front after each removal, so a removal that forms a new "NOK" is
// caught too: "NNOKOK" becomes "NOK" and then "".
QString TComPortWorker::StripNok(const QString& reply) {
    QString copy = reply;
    for (qsizetype at; (at = copy.indexOf(kNok, 0, Qt::CaseInsensitive)) >= 0;)
        copy.remove(at, kNok.size());
    return copy;
}

bool TComPortWorker::Contains(const QString& text, const QString& what) {
    return text.contains(what, Qt::CaseInsensitive);
}

bool TComPortWorker::ContainsAny(const QString& text, const QStringList& what) {
    for (const QString& w : what)
        if (Contains(text, w))
            return true;
    return false;
}

bool TComPortWorker::Send(const QString& text) {
    SendRaw(text);
    return true;
}

bool TComPortWorker::WaitFor(QString& reply, const QString& text, int ms) {
    return Wait(reply, text, ms, false);
}

bool TComPortWorker::WaitReply(QString& reply, const QString& expected, int ms) {
    return Wait(reply, expected, ms, true);
}

// Unlike WaitAny, reply keeps every read since the call, so a text split across reads is still
// found. The time limit is checked only between polls, so input that keeps arriving can hold the
// inner loop past ms. With failOnError set, ERROR or IGN in the reply fails the wait even if the
// expected text is also present.
bool TComPortWorker::Wait(QString& reply, const QString& text, int ms, bool failOnError) {
    if (m_rtsControl)
        m_port->SetRts(false);
    reply.clear();
    const qint64 start = m_clock.ElapsedMs();
    for (;;) {
        if (Elapsed(start) > ms || !IsOpen())
            return false;
        while (IsOpen() && m_port->PendingInput() > 0) {
            reply += cp1251::decode(m_port->ReadAll());
            const QString stripped = StripNok(reply);
            if (failOnError && (Contains(stripped, kError) || Contains(stripped, kIgnored)))
                return false;
            if (Contains(stripped, text))
                return true;
        }
        if (Contains(StripNok(reply), text))
            return true;
        m_clock.Sleep(kPollMs);
    }
}

// ReadAvailable replaces reply on each poll, and a final check of the last read follows the time
// limit.
bool TComPortWorker::WaitAny(QString& reply, const QStringList& texts, int ms) {
    reply.clear();
    const qint64 start = m_clock.ElapsedMs();
    while (Elapsed(start) <= ms && IsOpen()) {
        // Only the newest input counts: a text split across two reads is missed.
        ReadAvailable(reply);
        if (ContainsAny(reply, texts))
            return true;
        m_clock.Sleep(kPollMs);
    }
    return ContainsAny(reply, texts);
}

void TComPortWorker::PrepareSend() {
    if (IsOpen()) {
        // Stale input left from earlier exchanges would otherwise be read as the reply to the
        // coming send.
        m_port->PurgeInput();
        m_port->PurgeOutput();
    }
}

void TComPortWorker::ReadAvailable(QString& reply) {
    if (m_rtsControl)
        m_port->SetRts(false);
    reply.clear();
    while (IsOpen() && m_port->PendingInput() > 0)
        reply += cp1251::decode(m_port->ReadAll());
}

void TComPortWorker::SendRaw(const QString& text) {
    PrepareSend();
    if (m_rtsControl && m_rtsOnSend)
        m_port->SetRts(true);
    if (IsOpen()) {
        m_port->WriteAll(cp1251::encode(text));
        // The send tick is recorded only when the text was actually written to an open port.
        m_lastSendTick = m_clock.Tick();
    }
    if (m_rtsControl)
        m_port->SetRts(false);
}

bool TComPortWorker::IsOpen() const { return m_port->IsOpen(); }

void TComPortWorker::ClosePort() {
    if (IsOpen())
        m_port->Close();
}

void TComPortWorker::OpenPort(const QString& name) { OpenPort(name, kBaudRate, BaseTimeout()); }

void TComPortWorker::OpenPort(const QString& name, int baudRate, int timeoutMs) {
    // Closing first lets the same port be reopened with another speed or timeout.
    ClosePort();
    m_port->Open(name, baudRate);
    m_timeout = timeoutMs;
}

QString TComPortWorker::PortName() const { return m_port->Name(); }

void TComPortWorker::DtrOff() { m_port->SetDtr(false); }
void TComPortWorker::DtrOn() { m_port->SetDtr(true); }
void TComPortWorker::RtsOff() { m_port->SetRts(false); }

// Unlike RtsOff, this raises RTS only while m_rtsOnSend is set.
void TComPortWorker::RtsOn() {
    if (m_rtsOnSend)
        m_port->SetRts(true);
}
