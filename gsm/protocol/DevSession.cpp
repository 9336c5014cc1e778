/*
 * Turns a page and a control into a "form/control" output target and runs the session's exchanges.
 * Send makes one attempt and returns the raw reply, and Accepted judges it. ExchangeAndMark wraps
 * one exchange with label colours: black while it runs, then blue or red. ReadParam, ReadNumber
 * and WriteParam build on ExchangeAndMark: they put the reply's value into an edit, or refuse an
 * empty write before anything is sent.
 */
#include "gsm/protocol/DevSession.h"

#include "gsm/link/Modem.h"
#include "gsm/link/OutArray.h"
#include "gsm/link/PageValues.h"
#include "gsm/protocol/DevReplies.h"

QString FormName(TPage page) {
    switch (page) {
    case TPage::Common:
        return QStringLiteral("formCommon");
    case TPage::Channels:
        return QStringLiteral("formChannels");
    case TPage::GPRS:
        return QStringLiteral("formGPRS");
    case TPage::Phones:
        return QStringLiteral("formPhones");
    case TPage::History:
        return QStringLiteral("formHistory");
    case TPage::Sh:
        return QStringLiteral("formSh");
    case TPage::Records:
        return QStringLiteral("formRecords");
    case TPage::Debug:
        return QStringLiteral("form_Debug");
    }
    // A value outside the listed pages gives an empty name, so its targets begin with "/".
    return {};
}

// The text is taken by value, so the caller's copy keeps its line breaks.
QString NoLineBreaks(QString text) {
    text.remove(QLatin1Char('\r'));
    text.remove(QLatin1Char('\n'));
    return text;
}

bool TDevSession::Stopped() const {
    return !m_link || m_link->IsTerminated();
}

QString TDevSession::Target(const QString& control) const {
    return Target(m_page.load(), control);
}

QString TDevSession::Target(TPage page, const QString& control) const {
    return FormName(page) + QLatin1Char('/') + control;
}

QString TDevSession::Value(TPage page, const QString& control) const {
    return m_values.Get(Target(page, control));
}

void TDevSession::Colour(const QString& target, const char* name) {
    m_out.AddControlColor(target, QLatin1String(name));
}

void TDevSession::Set(const QString& target, const QString& text) {
    m_out.AddControlValue(target, text);
}

QString TDevSession::Send(const QString& command, int timeoutMs, const QString& terminator) {
    QString reply;
    // One attempt only. When the caller gives none, the terminator is "OK\r\n" and the timeout
    // 4500 ms.
    m_link->SendCommand(command, reply, true, false, 0, terminator, timeoutMs, 1);
    return reply;
}

bool TDevSession::Accepted(const QString& reply) {
    int code = 0;
    // An empty reply is refused without CheckReply, and the code CheckReply sets is discarded.
    return !reply.isEmpty() && m_link->CheckReply(false, reply, code, 3);
}

bool TDevSession::ExchangeAndMark(const QString& command, const QString& label, QString& value) {
    // The value is cleared first, so a caller sees it empty after any failure.
    value.clear();
    if (Stopped())
        return false;
    Colour(label, kWindowText);
    const QString reply = Send(command);
    if (!Accepted(reply)) {
        Colour(label, kRed);
        return false;
    }
    value = devreplies::ValueOf(reply);
    Colour(label, kBlue);
    return true;
}

bool TDevSession::ReadParam(const QString& edit, const QString& command, QString& value,
                            const QString& label) {
    if (!ExchangeAndMark(command, label, value))
        return false;
    Set(edit, value);
    return true;
}

bool TDevSession::ReadNumber(const QString& edit, const QString& command, const QString& label) {
    QString value;
    if (!ExchangeAndMark(command, label, value))
        return false;
    const std::optional<quint32> n = devreplies::HexValue(value);
    // A reply that is accepted but not hexadecimal still turns the label red, so "1F" shows 31
    // while "" or "xyz" fails.
    if (!n) {
        Colour(label, kRed);
        return false;
    }
    Set(edit, QString::number(*n));
    return true;
}

bool TDevSession::WriteParam(const QString& text, const QString& command, const QString& label) {
    const QString clean = NoLineBreaks(text);
    // The bare command is the device's read: it would leave the old value and answer OK.
    if (clean.isEmpty()) {
        // With the link gone the label is left alone; otherwise it turns red with nothing sent.
        if (!Stopped())
            Colour(label, kRed);
        return false;
    }
    QString value;
    // The text is appended directly to the command, and the reply's value is dropped.
    return ExchangeAndMark(command + clean, label, value);
}
