/*
 * Runs one connection's requests on the link thread. ProcessRequest sends each request code to
 * connecting, the idle poll, page reads and writes, the clock set, the history or the debug rows.
 * Connect checks the firmware version text and, on a direct link with newer firmware, sends a
 * password before it announces the connection with a "Click" on "dlgSplash/Button1". Poll runs
 * between requests: on the common page it refreshes the signal and the clock on fixed periods, and
 * it sends a keep-alive "+t" on any page while a modem link is up. Every write request ends with
 * "+J", and its answer sets the write indicator.
 */
#include "gsm/protocol/DevRetranslator.h"

#include "common/Clock.h"
#include "common/Cp1251.h"
#include "common/ProgramDefaults.h"
#include "gsm/link/Modem.h"
#include "gsm/link/OutArray.h"
#include "gsm/protocol/DevDebug.h"
#include "gsm/protocol/DevReplies.h"

#include <QRegularExpression>

namespace {

// Line end for the password frame, which is written raw rather than through SendCommand.
const QString kCrLf = QStringLiteral("\r\n");

QString Separator() {
    return QString(81, QLatin1Char('='));
}

bool HasOkWord(const QString& text) {
    // "OK" counts only when no capital Latin letter touches it, so "\r\nOK\r\n" passes and
    // "BROKEN" does not.
    static const QRegularExpression kOk(QStringLiteral("(^|[^A-Z])OK([^A-Z]|$)"));
    return kOk.match(text).hasMatch();
}

} // namespace

// m_pages and m_history keep a reference to m_s, which is declared first and so is built before
// them.
TDevRetranslator::TDevRetranslator(TOutArray& out, TPageValues& values)
    : m_s(out, values), m_pages(m_s), m_history(m_s) {}

void TDevRetranslator::SetPassword(const QString& password) {
    // The user-interface thread may set the password while Connect copies it on the link thread.
    std::lock_guard lock(m_passwordMutex);
    m_password = password;
}

// ---- requests ----

void TDevRetranslator::ProcessRequest(quint8 code, int arg) {
    // With no link the request is dropped and RequestDone is not called.
    if (!m_s.HasLink())
        return;
    // Codes 0 and 1 return before the RequestDone at the end; every other code, unknown ones
    // included, reaches it. Codes 4 and 6 follow the write with FinishWrite.
    switch (code) {
    case 0:
        Poll();
        return;
    case 1:
        Connect();
        return;
    case 3:
        ReadPage();
        break;
    case 4:
        WritePage();
        FinishWrite();
        break;
    case 5:
        ReadAll();
        break;
    case 6:
        WriteAll();
        FinishWrite();
        break;
    case 7:
        SetDeviceTime();
        break;
    case 10:
        m_history.ReadBack();
        break;
    case 8:
    case 9:
    case 11:
    case 12:
    case 13:
    case 14:
    case 15:
    case 18:
    case 21:
        // These codes are passed on as they are, so Records picks its own action from the code.
        m_history.Records(code);
        break;
    case 19:
    case 20:
        RunDebugRow(m_s, code, arg);
        break;
    default:
        break;
    }
    Link().RequestDone();
}

void TDevRetranslator::Connect() {
    // A failed dial ends the request here, with no progress text or Terminate from this method.
    if (!Link().DialUp())
        return;
    Link().PostProgress(QStringLiteral("Идёт проверка версии!"));
    QString reply;
    // Up to kVersionAttempts tries, each waiting for "OK" within the session's reply timeout.
    Link().SendCommand(QStringLiteral("+v"), reply, true, false, 0, QStringLiteral("OK"),
                       TDevSession::kReplyTimeoutMs, kVersionAttempts);
    if (reply.isEmpty()) {
        Link().PostProgress(QStringLiteral("ОШИБКА! Устройство не ответило!"));
        Link().Terminate();
        return;
    }
    Link().PostLog(QStringLiteral(" # ") + reply, true, true);
    int code = 0;
    Link().CheckReply(false, reply, code, 3);
    // Code 1 from CheckReply is treated as a broken connection.
    if (code == 1) {
        Link().PostProgress(QStringLiteral("ОШИБКА! Сбой соединения"));
        Link().Terminate();
        return;
    }
    const QString version = devreplies::ValueOf(reply);
    // Status panel 2 holds the version text; the batch screen reads its version from this panel.
    m_s.Out().AddStatusText(version, 2);
    // The version text must contain "REV 11", or the call is ended.
    if (!version.contains(QLatin1String("REV 11"))) {
        Link().PostProgress(QStringLiteral("ОШИБКА! НЕ верная версия прошивки"));
        Link().Terminate();
        return;
    }
    QString digits;
    // The number joins every digit of the text in order, so a text whose digits are
    // 1,1,0,0,2,0,0,6 gives 11002006. No digits, or too many for 32 bits, makes toUInt fail.
    for (const QChar c : version)
        if (c >= QLatin1Char('0') && c <= QLatin1Char('9'))
            digits += c;
    bool ok = false;
    const quint32 number = digits.toUInt(&ok);
    if (!ok) {
        Link().PostProgress(QStringLiteral("ОШИБКА при проверки версии!"));
        Link().Terminate();
        return;
    }
    m_s.SetVersion(number);

    // The password is sent only on a direct link and only for firmware numbers above
    // kMasterKeyGate. An empty password is replaced by the default key.
    if (!Link().IsModemLink() && number > TDevSession::kMasterKeyGate) {
        QString password;
        {
            std::lock_guard lock(m_passwordMutex);
            password = NoLineBreaks(m_password);
        }
        if (password.isEmpty())
            password = QString::fromLatin1(defaults::kMasterKey);
        // The pause and the input drain stop leftover bytes from being read as the password's
        // answer.
        Link().Time().Sleep(kPasswordSettleMs);
        Link().DrainInput(true);
        Link().PostProgress(QStringLiteral("Идёт проверка пароля!"));
        Link().WriteRaw(cp1251::encode(QStringLiteral("+I") + password + kCrLf));
        QString answer;
        // Whatever arrives within kPasswordWaitMs is gathered, and it must contain a standalone
        // OK.
        Link().CollectFor(answer, {}, kPasswordWaitMs);
        if (!HasOkWord(answer)) {
            Link().Terminate();
            Link().PostProgress(QStringLiteral("ОШИБКА! НЕ верный пароль!"));
            return;
        }
    }
    // RequestDone is called here only on success; the terminated check then keeps a call that
    // ended meanwhile from being announced.
    Link().RequestDone();
    if (Link().IsTerminated())
        return;
    const qint64 now = Link().Time().ElapsedMs();
    // The timers restart at the connection, so the first signal, clock and keep-alive each wait
    // one full period.
    m_lastKeepAlive = m_lastSignal = m_lastClock = now;
    m_keepAliveS = Link().IsModemLink() ? kModemKeepAliveS : kDirectKeepAliveS;
    Link().PostProgress(QStringLiteral("СОЕДИНЕНИЕ УСТАНОВЛЕНО"));
    m_s.Set(QStringLiteral("dlgSplash/Button1"), QStringLiteral("Click"));
}

void TDevRetranslator::Poll() {
    // A pending request cuts the idle wait short, and this poll pass is skipped.
    if (Link().IdleWait(kIdleMs))
        return; // a request came: it goes first
    Link().DrainInput(true);
    if (m_s.Stopped())
        return;
    Clock& clock = Link().Time();
    const bool onCommon = m_s.Page() == TPage::Common;
    // The signal is read every 10 s, and only while the common page is shown.
    if (clock.ElapsedMs() - m_lastSignal >= kSignalPeriodMs && onCommon) {
        m_pages.ReadSignal();
        m_lastSignal = clock.ElapsedMs();
    }
    if (m_s.Stopped())
        return;
    // The keep-alive runs after more than m_keepAliveS seconds (over 5000 ms on a modem) while the
    // modem link is up. When it fails, m_lastKeepAlive stays unchanged, so the next pass tries
    // again.
    if (clock.ElapsedMs() - m_lastKeepAlive > m_keepAliveS * 1000 && Link().ModemLinkUp()) {
        Link().PostLog(Separator(), false, false);
        Link().PostLog(QStringLiteral("  Поддержка связи с ретранслятором"), false, true);
        if (!ReadClock(true))
            return;
        Link().PostLog(Separator(), false, false);
        m_lastKeepAlive = clock.ElapsedMs();
    } else if (clock.ElapsedMs() - m_lastClock >= kClockPeriodMs && onCommon) {
        if (ReadClock(false))
            m_lastClock = clock.ElapsedMs();
    }
}

// "+t" of the idle poll; false for no reply or a lost call.
bool TDevRetranslator::ReadClock(bool keepAlive) {
    const QString reply = m_s.Send(QStringLiteral("+t"));
    if (reply.isEmpty())
        return keepAlive; // the keep-alive goes on; the clock poll retries
    if (keepAlive)
        Link().PostLog(QStringLiteral(" # ") + reply, false, true);
    int code = 0;
    // A refused reply with code 1 means the call was lost. Any other nonzero code counts as no
    // reading.
    if (!Link().CheckReply(false, reply, code, 3) && code == 1)
        return false;
    if (code != 0)
        return keepAlive;
    const QString shown = devreplies::DisplayTime(devreplies::ValueOf(reply));
    // The time goes both to status panel 3 and to the common page's etTime.
    m_s.Out().AddStatusText(shown, 3);
    m_s.Set(m_s.Target(TPage::Common, QStringLiteral("etTime")), shown);
    return true;
}

void TDevRetranslator::FinishWrite() {
    if (m_s.Stopped())
        return;
    const QString repaint = QStringLiteral("Repaint12345");
    // The indicator is reset and Form1 repainted before "+J", so a stale colour is not shown while
    // the confirmation runs. Afterwards it is 1 when accepted and 2 otherwise.
    m_indicator.store(0);
    m_s.Set(QStringLiteral("Form1"), repaint);
    const QString reply = m_s.Send(QStringLiteral("+J"));
    m_indicator.store(m_s.Accepted(reply) ? 1 : 2);
    m_s.Set(QStringLiteral("Form1"), repaint);
}

void TDevRetranslator::SetDeviceTime() {
    if (m_s.Stopped())
        return;
    const QString text = NoLineBreaks(m_s.Value(TPage::Common, QStringLiteral("SyncText")));
    // The command takes SyncText as the user interface holds it (the batch run fills it as
    // yy/MM/dd,hh:mm:ss) and adds "+00".
    m_s.Send(QStringLiteral("+T\"") + text + QStringLiteral("+00\""));
}

void TDevRetranslator::ReadPage() {
    // tv1 is set to false for the duration of the read and back to true afterwards, on both paths.
    m_s.Set(QStringLiteral("Form1/tv1"), QStringLiteral("false"));
    const TPage page = m_s.Page();
    // The history page reads its newest records through m_history; every other page goes to
    // m_pages.
    if (page == TPage::History)
        m_history.ReadNewest();
    else
        m_pages.Read(page);
    m_s.Set(QStringLiteral("Form1/tv1"), QStringLiteral("true"));
}

void TDevRetranslator::WritePage() {
    m_s.Set(QStringLiteral("Form1/tv1"), QStringLiteral("false"));
    m_pages.Write(m_s.Page());
    m_s.Set(QStringLiteral("Form1/tv1"), QStringLiteral("true"));
}

void TDevRetranslator::PostSeparator(bool leadingBlank) {
    if (leadingBlank)
        Link().PostLog(QStringLiteral(" "), false, false);
    Link().PostLog(Separator(), false, false);
}

void TDevRetranslator::ShowPage(TPage page) {
    // The session page is set before its form is shown, so the ReadPage or WritePage that follows
    // acts on this page.
    m_s.SetPage(page);
    m_s.Set(FormName(page), QStringLiteral("Show"));
}

void TDevRetranslator::ReadAll() {
    PostSeparator(true);
    Link().PostLog(QStringLiteral("Читаем всё"), false, true);
    // Reading stops after any page if the link ended, and the pages are left as they are. The run
    // otherwise ends back on the common page.
    for (TPage page :
         {TPage::Common, TPage::Channels, TPage::GPRS, TPage::Phones, TPage::History, TPage::Sh}) {
        ShowPage(page);
        ReadPage();
        if (m_s.Stopped())
            return;
    }
    ShowPage(TPage::Common);
    Link().PostLog(QStringLiteral("Окончили читать всё"), false, true);
    PostSeparator(false);
    m_s.Out().AddMessage(QStringLiteral("Чтение всех параметров завершено!"));
}

void TDevRetranslator::WriteAll() {
    PostSeparator(true);
    Link().PostLog(QStringLiteral("Пишем всё"), false, true);
    // The common page is written first. After it come Channels, GPRS, Phones and Sh; History is
    // not written.
    m_s.Set(FormName(m_s.Page()), QStringLiteral("Show"));
    m_s.SetPage(TPage::Common);
    WritePage();
    if (m_s.Stopped())
        return;
    for (TPage page : {TPage::Channels, TPage::GPRS, TPage::Phones, TPage::Sh}) {
        ShowPage(page);
        WritePage();
        if (m_s.Stopped())
            return;
    }
    ShowPage(TPage::Common);
    Link().PostLog(QStringLiteral("Окончили писать всё"), false, true);
    PostSeparator(false);
    m_s.Out().AddMessage(QStringLiteral("Запись всех параметров завершена!"));
}
