/*
 * Models the modem's command state. Command strips the noise before "AT", tries injected results
 * first and otherwise lets Obey answer the known commands. Escape and DropCall change the call
 * from outside. SetCall always sets the call and online flags together. Only Escape clears online
 * while keeping the call, and "ATO" sets it again.
 */
#include "sim/ModemStage.h"

namespace {

const QString kDial = QStringLiteral("ATD");
const QString kOnline = QStringLiteral("ATO");

QByteArray ResultLine(const QString& text) {
    return "\r\n" + text.toLatin1() + "\r\n";
}

ModemStage::Answer Reply(const QString& text, QString note = {}) {
    return ModemStage::Answer{ResultLine(text), false, std::move(note)};
}

} // namespace

ModemStage::ModemStage(QString registration) : m_registration(std::move(registration)) {}

// For example, "atd 123 456" becomes "ATD123456" and then "ATD", so every dial shares one injected
// result whatever the number.
QString ModemStage::CommandKey(const QString& command) {
    QString key = command.toUpper();
    key.remove(QLatin1Char(' '));
    return key.startsWith(kDial) ? kDial : key;
}

void ModemStage::SetResult(const QString& command, const QString& result, int times) {
    m_results.push_back(Result{CommandKey(command), result, times});
}

ModemStage::Answer ModemStage::Command(const QByteArray& line) {
    const QString text = QString::fromLatin1(line);
    const qsizetype at = text.indexOf(QLatin1String("AT"), 0, Qt::CaseInsensitive);
    if (at < 0)
        return Answer{{}, false, QStringLiteral("modem: not a command, ignored")};
    const QString command = text.mid(at);
    const QString key = CommandKey(command);
    for (auto it = m_results.begin(); it != m_results.end(); ++it) {
        if (it->key != key)
            continue;
        const QString result = it->text;
        // With times zero or less the count is never lowered, so the result stays. With times 2,
        // the first match leaves 1 and the second reaches 0 and erases the entry. Returning right
        // after the erase keeps the invalid iterator unused.
        if (it->times > 0 && --it->times == 0)
            m_results.erase(it);
        return Injected(key, result);
    }
    // Obey gets the text from "AT" on, upper case and without blanks but with its dial number. It
    // needs that number to refuse a bare "ATD".
    return Obey(command.toUpper().remove(QLatin1Char(' ')));
}

ModemStage::Answer ModemStage::Obey(const QString& command) {
    static const QString kOk = QStringLiteral("OK");
    if (command == QLatin1String("AT") || command == QLatin1String("AT+CBST=7,0,1"))
        return Reply(kOk);
    if (command == QLatin1String("ATZ") || command == QLatin1String("ATH") ||
        command == QLatin1String("ATH0")) {
        const bool hadCall = m_inCall;
        SetCall(false);
        return Reply(kOk, hadCall ? QStringLiteral("modem: hung up") : QString());
    }
    if (command == QLatin1String("AT+CREG?"))
        return Answer{
            "\r\n+CREG:" + m_registration.toLatin1() + "\r\n" + ResultLine(kOk), false, {}};
    if (command.startsWith(kDial)) {
        // A dial with no number, or a second dial while a call is up, gets "ERROR" and leaves the
        // call as it was.
        if (m_inCall || command.size() == kDial.size())
            return Reply(QStringLiteral("ERROR"));
        SetCall(true);
        Answer answer = Reply(QLatin1String(kConnect), QStringLiteral("modem: call up"));
        answer.dialling = true;
        return answer;
    }
    if (command == kOnline || command == QLatin1String("ATO0")) {
        if (!m_inCall)
            return Reply(QStringLiteral("NO CARRIER"));
        m_online = true;
        return Reply(QLatin1String(kConnect), QStringLiteral("modem: online again"));
    }
    return Reply(QStringLiteral("ERROR"));
}

ModemStage::Answer ModemStage::Injected(const QString& key, const QString& text) {
    Answer answer = Reply(text, QStringLiteral("modem: injected ") + text);
    // Any injected reply to a dial, an error included, is marked as dialling, so it too comes
    // after the dial delay.
    answer.dialling = key == kDial;
    if ((key == kDial || key == kOnline) && text.startsWith(QLatin1String("CONNECT")))
        SetCall(true);
    return answer;
}

ModemStage::Answer ModemStage::Escape() {
    m_online = false;
    return Reply(QStringLiteral("OK"), QStringLiteral("modem: escaped to command state"));
}

ModemStage::Answer ModemStage::DropCall() {
    if (!m_inCall)
        return {};
    SetCall(false);
    return Reply(QStringLiteral("NO CARRIER"), QStringLiteral("modem: call dropped"));
}

void ModemStage::SetCall(bool up) {
    m_inCall = up;
    m_online = up;
}
