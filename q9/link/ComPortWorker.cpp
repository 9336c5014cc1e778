/*
 * Carries text to and from a serial port as CP1251 bytes and waits for expected texts in what
 * comes back, timing everything on the injected clock. Every send goes through SendRaw: it first
 * purges input and output, then writes, and on a cable link lowers RTS afterwards. Wait keeps
 * adding input to the reply until the text appears, the time runs out or the port closes. WaitAny
 * keeps only the latest read. Between reads both waits pause for at most kPollMs.
 */
#include "q9/link/ComPortWorker.h"

#include "common/Cp1251.h"
#include "q9/link/ReplyWords.h"

TComPortWorker::TComPortWorker(bool rtsControl, std::unique_ptr<SerialPort> port, Clock& clock)
    : m_port(std::move(port)), m_clock(clock), m_timeout(BaseTimeout()), m_rtsControl(rtsControl) {}

TComPortWorker::~TComPortWorker() { ClosePort(); }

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

// The reply grows over the whole wait, so a text split across reads is still found. With
// failOnError, input that the reply-word helper says fails early ends the wait before the match is
// tested. The time-out must be exceeded, so ms 0 still gives one pass.
bool TComPortWorker::Wait(QString& reply, const QString& text, int ms, bool failOnError) {
    if (m_rtsControl)
        m_port->SetRts(false);
    reply.clear();
    const qint64 start = m_clock.ElapsedMs();
    for (;;) {
        // The time is checked before reading, so input that arrives after the limit is never
        // looked at.
        if (Elapsed(start) > ms)
            return false;
        // Asked even when closed: a port whose line was lost says so by raising.
        while (m_port->PendingInput() > 0) {
            reply += cp1251::decode(m_port->ReadAll());
            if (failOnError && replywords::FailsEarly(reply))
                return false;
            if (replywords::Holds(reply, text))
                return true;
        }
        if (replywords::Holds(reply, text))
            return true;
        // A closed port gives up at once rather than polling until the time-out.
        if (!IsOpen())
            return false;
        WaitForInput(kPollMs);
    }
}

bool TComPortWorker::WaitForInput(int ms) {
    return m_clock.WaitFor(ms, [this](int realMs) { return m_port->WaitForInput(realMs); });
}

bool TComPortWorker::WaitForInputProcessingEvents(int ms) {
    return m_clock.WaitForProcessingEvents(ms, [this](int realMs) { return m_port->WaitForInput(realMs); });
}

bool TComPortWorker::WaitAny(QString& reply, const QStringList& texts, int ms) {
    reply.clear();
    const qint64 start = m_clock.ElapsedMs();
    // Each pass replaces the reply, so unlike Wait, a text must come whole in a single read.
    while (Elapsed(start) <= ms) {
        // Only the newest input counts: a text split across two reads is missed.
        ReadAvailable(reply);
        if (replywords::HoldsAny(reply, texts))
            return true;
        if (!IsOpen())
            break;
        m_clock.Sleep(kPollMs);
    }
    return replywords::HoldsAny(reply, texts);
}

// Purging both directions before a send means any reply waited for afterwards holds only input
// from after this send.
void TComPortWorker::PrepareSend() {
    if (IsOpen()) {
        m_port->PurgeInput();
        m_port->PurgeOutput();
    }
}

void TComPortWorker::ReadAvailable(QString& reply) {
    if (m_rtsControl)
        m_port->SetRts(false);
    reply.clear();
    while (m_port->PendingInput() > 0)
        reply += cp1251::decode(m_port->ReadAll());
}

// On a cable link RTS is raised only while writing, and only when m_rtsOnSend is set. It is
// lowered afterwards in either case.
void TComPortWorker::SendRaw(const QString& text) {
    PrepareSend();
    if (m_rtsControl && m_rtsOnSend)
        m_port->SetRts(true);
    if (IsOpen()) {
        m_port->WriteAll(cp1251::encode(text));
        // Set only when bytes were written, so a send on a closed port leaves the last tick
        // unchanged.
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

// The old port is closed first, so reopening under another name or rate does not leave the
// previous handle open.
void TComPortWorker::OpenPort(const QString& name, int baudRate, int timeoutMs) {
    ClosePort();
    m_port->Open(name, baudRate);
    m_timeout = timeoutMs;
}

QString TComPortWorker::PortName() const { return m_port->Name(); }

void TComPortWorker::DtrOff() { m_port->SetDtr(false); }
void TComPortWorker::DtrOn() { m_port->SetDtr(true); }
void TComPortWorker::RtsOff() { m_port->SetRts(false); }

void TComPortWorker::RtsOn() {
    if (m_rtsOnSend)
        m_port->SetRts(true);
}
