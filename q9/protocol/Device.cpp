/*
 * Implements TDevice's exchange machinery. Every read, write and loader call here ends in
 * Exchange, which frames the command, sends it, waits for the expected reply word and retries up
 * to the attempt count. Around the send and the wait it logs the masked frame and reply, runs the
 * idle and on-sent hooks, and may then extract the value. ExecuteEx triples its wait, so the named
 * waits here are passed through ExArgument. ExecuteQuietly turns general exceptions into false but
 * lets serial-port exceptions end the connection.
 */
#include "q9/protocol/Device.h"

#include "common/Exception.h"
#include "q9/link/ReplyWords.h"
#include "serial/CommException.h"

namespace {
// Waits per attempt; ExecuteEx triples the argument it is given.
constexpr int kPanelTypeWaitMs = 9000;
constexpr int kLoaderWaitMs = 7500;
constexpr int kLoaderLongWaitMs = 45000;
constexpr int kEraseWaitMs = 120000;
constexpr int kOutputsWaitMs = 2500;
constexpr int kExecuteExWaitFactor = 3;
// Pre-divides a wait so ExecuteEx's tripling restores it: 9000 / 3 = 3000, and 3000 × 3 gives 9000
// ms per attempt. Integer division loses any remainder.
constexpr int ExArgument(int waitMs) { return waitMs / kExecuteExWaitFactor; }

// Only space and ASCII control codes count as blanks; other Unicode whitespace is kept.
bool IsTrimmable(QChar c) { return c.unicode() <= 0x20; }
} // namespace

TDevice::TDevice(TCommunication& link, TLogWriter* log, QString expectedReply,
                 QString terminator, QString commandPrefix, QString versionPrefix)
    : m_link(link), m_log(log), m_versionPrefix(std::move(versionPrefix)),
      m_commandPrefix(std::move(commandPrefix)), m_terminator(std::move(terminator)),
      m_expectedReply(std::move(expectedReply)) {}

void TDevice::LogInfo(const QString& text) {
    if (m_log)
        m_log->AddInfo(text);
}

void TDevice::LogError(const QString& text) {
    if (m_log)
        m_log->AddError(text);
}

void TDevice::LogList(const QString& caption, const QStringList& texts, LogColor color) {
    if (m_log)
        m_log->AddList(caption, texts, color);
}

void TDevice::LogDetail(const QString& caption, const QString& text, LogColor color) {
    if (m_log)
        m_log->AddDetail(caption, text, color);
}

void TDevice::LogText(const QString& text) {
    if (m_log)
        m_log->AddText(text);
}

QString TDevice::BuildFrame(const QString& command) const {
    // Stops the prefix being added twice: with prefix "+", both "time" and "+time" become "+time"
    // followed by the terminator.
    if (!m_commandPrefix.isEmpty() && command.startsWith(m_commandPrefix))
        return command + m_terminator;
    return m_commandPrefix + command + m_terminator;
}

QString TDevice::ExtractValue(const QString& reply) const {
    return ExtractValueOf(reply, m_expectedReply);
}

QString TDevice::ExtractValueOf(const QString& reply, const QString& answerWord) {
    // Anything up to and including the first '>' is dropped; a reply without '>' is searched
    // whole.
    const qsizetype gt = reply.indexOf(QLatin1Char('>'));
    QString value = gt >= 0 ? reply.mid(gt + 1) : reply;
    // The answer word ends the value; the same letters inside it ("book.ru") do not.
    const qsizetype ok = replywords::IndexOfWord(value, answerWord);
    // A reply lacking the answer word yields an empty value, even though the exchange that
    // produced it succeeded.
    if (ok < 0)
        return {};
    value.truncate(ok);
    qsizetype from = 0, to = value.size();
    while (from < to && IsTrimmable(value[from]))
        ++from;
    while (to > from && IsTrimmable(value[to - 1]))
        --to;
    return value.mid(from, to - from);
}

bool TDevice::ReadParam(const QString& command, QString& value) {
    return Execute(command, value, m_link.GetTimeout(), true);
}

bool TDevice::ReadIntParam(const QString& command, int& value, bool hex) {
    QString text;
    if (!ReadParam(command, text))
        return false;
    bool ok = false;
    // Decimal reading still accepts a leading sign; only the hex path refuses signs and any 'x'.
    // On refusal the caller's value is left untouched.
    const int v = text.toInt(&ok, hex ? 16 : 10);
    // Hex conversion takes no sign or "0x" of its own; a bare number only.
    if (!ok || (hex && (text.startsWith(QLatin1Char('-')) || text.startsWith(QLatin1Char('+')) ||
                        text.contains(QLatin1Char('x'), Qt::CaseInsensitive))))
        return false;
    value = v;
    return true;
}

bool TDevice::Execute(const QString& command, QString& reply, int ms, bool extract) {
    return Exchange(command, reply, ms, extract, kAttempts, true);
}

bool TDevice::ExecuteEx(const QString& command, QString& reply, int ms, bool extract,
                        int attempts, bool log) {
    return Exchange(command, reply, kExecuteExWaitFactor * ms, extract, attempts, log);
}

bool TDevice::Exchange(const QString& command, QString& reply, int waitMs, bool extract,
                       int attempts, bool log, const ReplyWait& wait) {
    const QString frame = BuildFrame(command);
    bool result = false;
    // Each attempt starts from an empty reply. After the last failed attempt the caller gets that
    // attempt's unextracted reply text together with false.
    for (int attempt = 1; !result && attempt <= attempts; ++attempt) {
        reply.clear();
        if (log)
            LogDetail(QStringLiteral("<<<<"), FrameForLog(frame), logcolor::Blue);
        result = m_link.Send(frame);
        // The idle and on-sent hooks run only after a successful send and before the wait, so
        // their work overlaps the device's processing.
        if (result && m_log)
            m_log->Idle();
        if (result && m_onSent)
            m_onSent();
        if (result) {
            // A caller-supplied wait fully replaces the link's WaitReply but still gets the
            // expected reply word and the wait time.
            result = wait ? wait(reply, m_expectedReply, waitMs)
                          : m_link.WaitReply(reply, m_expectedReply, waitMs);
            if (log)
                LogDetail(QStringLiteral(">>>>"), ReplyForLog(reply), logcolor::Magenta);
        }
        // Extraction runs only on success; an empty extracted value still counts as success.
        if (result && extract)
            reply = ExtractValue(reply);
    }
    return result;
}

bool TDevice::WriteParam(const QString& command) {
    QString scratch;
    // A write succeeds when the positive reply arrives; any value the reply carries is discarded.
    return ReadParam(command, scratch);
}

bool TDevice::WriteHexParam(const QString& name, int value, int digits,
                            const QString& separator) {
    return WriteParam(name + separator + Hex(value, digits));
}

QString TDevice::Hex(int value, int digits) {
    // The cast to uint avoids a minus sign. The width is a minimum and never truncates, so
    // Hex(10,2) gives "0A" while Hex(0x1234,2) gives "1234".
    return QStringLiteral("%1").arg(static_cast<uint>(value), digits, 16, QLatin1Char('0')).toUpper();
}

bool TDevice::WriteHexParam2(const QString& name, int value, const QString& separator) {
    return WriteHexParam(name, value, 2, separator);
}

bool TDevice::IsOwnImage(const QString& text) const {
    // Case-sensitive match anywhere in the text, not only at its start.
    return text.contains(m_versionPrefix, Qt::CaseSensitive);
}

bool TDevice::QueryPanelType(QString& reply) {
    // Three attempts of 9000 ms each once ExecuteEx triples the argument.
    return ExecuteEx(QStringLiteral("typepan"), reply, ExArgument(kPanelTypeWaitMs), true, kAttempts,
                     true);
}

bool TDevice::ExecOnce(const QString& command, QString& reply, bool log, const ReplyWait& wait) {
    // Loader exchanges use their waits as given, without tripling, and return the raw reply.
    return Exchange(command, reply, kLoaderWaitMs, false, 1, log, wait);
}

bool TDevice::ExecLongRetry(const QString& command, QString& reply, bool log,
                            const ReplyWait& wait) {
    return Exchange(command, reply, kLoaderLongWaitMs, false, kAttempts, log, wait);
}

bool TDevice::ExecLongOnce(const QString& command, QString& reply, bool log,
                           const ReplyWait& wait) {
    return Exchange(command, reply, kLoaderLongWaitMs, false, 1, log, wait);
}

bool TDevice::RebootDevice() { return WriteParam(QStringLiteral("reset")); }

bool TDevice::ExecuteQuietly(const QString& command, int ms) {
    // Command failures of type TException become false. Serial-port exceptions and exception types
    // outside TException propagate to the caller.
    try {
        QString reply;
        return Execute(command, reply, ms, true);
    } catch (const TSerialPortException&) {
        throw; // a lost port ends the connection, not just this command
    } catch (const TException&) {
        return false;
    }
}

bool TDevice::EraseHistory() { return ExecuteQuietly(QStringLiteral("erase"), kEraseWaitMs); }

bool TDevice::EraseHistoryCompact() {
    return ExecuteQuietly(QStringLiteral("ERASE"), kEraseWaitMs);
}

bool TDevice::OutputsOn() { return ExecuteQuietly(QStringLiteral("OUTS03"), kOutputsWaitMs); }

bool TDevice::OutputsOff() { return ExecuteQuietly(QStringLiteral("OUTS00"), kOutputsWaitMs); }
