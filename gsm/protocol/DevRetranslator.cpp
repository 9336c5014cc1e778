#include "gsm/protocol/DevRetranslator.h"

#include "common/Clock.h"
#include "common/ContactIdCheck.h"
#include "common/Cp1251.h"
#include "common/ProgramDefaults.h"
#include "gsm/link/Modem.h"
#include "gsm/link/OutArray.h"
#include "gsm/link/PageValues.h"

#include <QRegularExpression>

namespace {

const QString kCrLf = QStringLiteral("\r\n");
const char* const kBlue = "clBlue";
const char* const kRed = "clRed";
const char* const kWindowText = "clWindowText";

QString Separator() {
    return QString(81, QLatin1Char('='));
}

QString Hex(quint32 value, int width) {
    return QString::number(value, 16).toUpper().rightJustified(width, QLatin1Char('0'));
}

// A number that must fit width hex digits; nothing when it does not.
std::optional<QString> HexFit(const QString& decimal, int width) {
    bool ok = false;
    const qlonglong n = decimal.trimmed().toLongLong(&ok);
    if (!ok || n < 0 || n >= (qlonglong(1) << (4 * width)))
        return std::nullopt;
    return Hex(static_cast<quint32>(n), width);
}

std::optional<int> Decimal(const QString& text) {
    bool ok = false;
    const int n = text.trimmed().toInt(&ok);
    return ok ? std::optional<int>(n) : std::nullopt;
}

// What a user typed never ends a frame early.
QString NoLineBreaks(QString text) {
    text.remove(QLatin1Char('\r'));
    text.remove(QLatin1Char('\n'));
    return text;
}

// A text field of the wire: a NUL closes a text shorter than its field.
std::optional<QString> TextField(const QString& text, int size) {
    const QString clean = NoLineBreaks(text);
    if (clean.size() > size)
        return std::nullopt;
    return clean.size() < size ? clean + QChar(0) : clean;
}

// Digits of a loop event's source, code, partition and loop on the wire.
constexpr int kLoopEventWidths[] = {1, 3, 2, 3};
const char* const kLoopEventFields[] = {"seSrV", "seCode", "seRazd", "seSh"};

bool HasOkWord(const QString& text) {
    static const QRegularExpression kOk(QStringLiteral("(^|[^A-Z])OK([^A-Z]|$)"));
    return kOk.match(text).hasMatch();
}

} // namespace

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
    return {};
}

TDevRetranslator::TDevRetranslator(TOutArray& out, TPageValues& values)
    : m_out(out), m_values(values) {}

void TDevRetranslator::SetPassword(const QString& password) {
    std::lock_guard lock(m_passwordMutex);
    m_password = password;
}

bool TDevRetranslator::Stopped() const {
    return !m_link || m_link->IsTerminated();
}

QString TDevRetranslator::Target(const QString& control) const {
    return Target(m_page.load(), control);
}

QString TDevRetranslator::Target(TPage page, const QString& control) const {
    return FormName(page) + QLatin1Char('/') + control;
}

QString TDevRetranslator::Value(TPage page, const QString& control) const {
    return m_values.Get(Target(page, control));
}

void TDevRetranslator::Colour(const QString& target, const char* name) {
    m_out.AddControlColor(target, QLatin1String(name));
}

void TDevRetranslator::Set(const QString& target, const QString& text) {
    m_out.AddControlValue(target, text);
}

QString TDevRetranslator::Send(const QString& command, int timeoutMs, const QString& terminator) {
    QString reply;
    m_link->SendCommand(command, reply, true, false, 0, terminator, timeoutMs, 1);
    return reply;
}

QString TDevRetranslator::ValueOf(const QString& reply) {
    const qsizetype gt = reply.indexOf(QLatin1Char('>'));
    if (gt < 0)
        return {};
    const qsizetype end = reply.indexOf(kCrLf, gt + 1);
    if (end < 0)
        return {};
    return reply.mid(gt + 1, end - gt - 1);
}

std::optional<quint32> TDevRetranslator::HexValue(const QString& text) {
    if (text.isEmpty() || text.size() > 8)
        return std::nullopt;
    bool ok = false;
    for (const QChar c : text)
        if (c.unicode() > 0x7F || !isxdigit(c.toLatin1())) // isxdigit takes no negative char
            return std::nullopt;
    const quint32 v = text.toUInt(&ok, 16);
    return ok ? std::optional<quint32>(v) : std::nullopt;
}

std::optional<TDevRetranslator::ChannelValues>
TDevRetranslator::DecodeChannel(const QString& value) {
    const auto head = HexValue(value.left(2)), tries = HexValue(value.mid(2, 2)),
               low = HexValue(value.mid(8, 2)), high = HexValue(value.mid(10, 2));
    if (value.size() < 12 || !head || !tries || !low || !high)
        return std::nullopt;
    return ChannelValues{*head >> 4, *head & 0x0F, *tries, *high * 256 + *low, value.mid(12)};
}

std::optional<QStringList> TDevRetranslator::DecodeLoopEvent(const QString& value) {
    if (value.size() < 9)
        return std::nullopt;
    QStringList parts;
    qsizetype at = 0;
    for (const int width : kLoopEventWidths) {
        const QString part = value.mid(at, width);
        at += width;
        for (const QChar c : part)
            if (c < QLatin1Char('0') || c > QLatin1Char('9'))
                return std::nullopt;
        parts << part;
    }
    return parts;
}

QString TDevRetranslator::DisplayTime(const QString& deviceTime) {
    static const QRegularExpression kDate(QStringLiteral("^(\\d\\d)/(\\d\\d)/(\\d\\d)(,.*)?$"),
                                          QRegularExpression::DotMatchesEverythingOption);
    const QRegularExpressionMatch m = kDate.match(deviceTime);
    if (!m.hasMatch())
        return deviceTime;
    return m.captured(3) + QLatin1Char('.') + m.captured(2) + QLatin1Char('.') + m.captured(1) +
           m.captured(4);
}

std::optional<QDateTime> TDevRetranslator::ParseRecordTime(const QString& record) {
    if (record.size() < 14)
        return std::nullopt;
    int f[6];
    for (int i = 0; i < 6; ++i) {
        const QString pair = record.mid(2 + 2 * i, 2);
        if (!pair[0].isDigit() || !pair[1].isDigit() || pair[0].unicode() > '9' ||
            pair[1].unicode() > '9')
            return std::nullopt;
        f[i] = pair.toInt();
    }
    // Two-digit years: the century that puts the year at most 50 years back.
    const int thisYear = QDate::currentDate().year();
    int year = thisYear / 100 * 100 + f[0];
    if (year > thisYear + 49)
        year -= 100;
    else if (year < thisYear - 50)
        year += 100;
    const QDate date(year, f[1], f[2]);
    const QTime time(f[3], f[4], f[5]);
    if (!date.isValid() || !time.isValid())
        return std::nullopt;
    return QDateTime(date, time);
}

QChar TDevRetranslator::ContactIdChecksum(const QString& fifteen) {
    return contactid::CheckDigit(fifteen);
}

// ---- exchanges ----

bool TDevRetranslator::ExchangeAndMark(const QString& command, const QString& label,
                                       QString& value) {
    value.clear();
    if (Stopped())
        return false;
    Colour(label, kWindowText);
    const QString reply = Send(command);
    int code = 0;
    if (reply.isEmpty() || !m_link->CheckReply(false, reply, code, 3)) {
        Colour(label, kRed);
        return false;
    }
    value = ValueOf(reply);
    Colour(label, kBlue);
    return true;
}

bool TDevRetranslator::ReadParam(const QString& edit, const QString& command, QString& value,
                                 const QString& label) {
    if (!ExchangeAndMark(command, label, value))
        return false;
    Set(edit, value);
    return true;
}

bool TDevRetranslator::ReadNumber(const QString& edit, const QString& command,
                                  const QString& label) {
    QString value;
    if (!ExchangeAndMark(command, label, value))
        return false;
    const std::optional<quint32> n = HexValue(value);
    if (!n) {
        Colour(label, kRed);
        return false;
    }
    Set(edit, QString::number(*n));
    return true;
}

bool TDevRetranslator::WriteParam(const QString& text, const QString& command,
                                  const QString& label) {
    QString value;
    return ExchangeAndMark(command + NoLineBreaks(text), label, value);
}

// ---- requests ----

void TDevRetranslator::ProcessRequest(quint8 code, int arg) {
    if (!m_link)
        return;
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
        ReadHistoryBack();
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
        Records(code);
        break;
    case 19:
    case 20:
        DebugRow(code, arg);
        break;
    default:
        break;
    }
    m_link->RequestDone();
}

void TDevRetranslator::Connect() {
    if (!m_link->DialUp())
        return;
    m_link->PostProgress(QStringLiteral("Идёт проверка версии!"));
    QString reply;
    m_link->SendCommand(QStringLiteral("+v"), reply, true, false, 0, QStringLiteral("OK"),
                        kReplyTimeoutMs, kVersionAttempts);
    if (reply.isEmpty()) {
        m_link->PostProgress(QStringLiteral("ОШИБКА! Устройство не ответило!"));
        m_link->Terminate();
        return;
    }
    m_link->PostLog(QStringLiteral(" # ") + reply, true, true);
    int code = 0;
    m_link->CheckReply(false, reply, code, 3);
    if (code == 1) {
        m_link->PostProgress(QStringLiteral("ОШИБКА! Сбой соединения"));
        m_link->Terminate();
        return;
    }
    const QString version = ValueOf(reply);
    m_out.AddStatusText(version, 2);
    if (!version.contains(QLatin1String("REV 11"))) {
        m_link->PostProgress(QStringLiteral("ОШИБКА! НЕ верная версия прошивки"));
        m_link->Terminate();
        return;
    }
    QString digits;
    for (const QChar c : version)
        if (c >= QLatin1Char('0') && c <= QLatin1Char('9'))
            digits += c;
    bool ok = false;
    const quint32 number = digits.toUInt(&ok);
    if (!ok) {
        m_link->PostProgress(QStringLiteral("ОШИБКА при проверки версии!"));
        m_link->Terminate();
        return;
    }
    m_version.store(number);

    if (!m_link->IsModemLink() && number > kMasterKeyGate) {
        QString password;
        {
            std::lock_guard lock(m_passwordMutex);
            password = NoLineBreaks(m_password);
        }
        if (password.isEmpty())
            password = QString::fromLatin1(defaults::kMasterKey);
        m_link->Time().Sleep(kPasswordSettleMs);
        m_link->DrainInput(true);
        m_link->PostProgress(QStringLiteral("Идёт проверка пароля!"));
        m_link->WriteRaw(cp1251::encode(QStringLiteral("+I") + password + kCrLf));
        QString answer;
        m_link->CollectFor(answer, {}, kPasswordWaitMs);
        if (!HasOkWord(answer)) {
            m_link->Terminate();
            m_link->PostProgress(QStringLiteral("ОШИБКА! НЕ верный пароль!"));
            return;
        }
    }
    m_link->RequestDone();
    if (m_link->IsTerminated())
        return;
    const qint64 now = m_link->Time().ElapsedMs();
    m_lastKeepAlive = m_lastSignal = m_lastClock = now;
    m_keepAliveS = m_link->IsModemLink() ? kModemKeepAliveS : kDirectKeepAliveS;
    m_link->PostProgress(QStringLiteral("СОЕДИНЕНИЕ УСТАНОВЛЕНО"));
    Set(QStringLiteral("dlgSplash/Button1"), QStringLiteral("Click"));
}

void TDevRetranslator::Poll() {
    m_link->Time().Sleep(10);
    m_link->DrainInput(true);
    if (Stopped())
        return;
    Clock& clock = m_link->Time();
    const bool onCommon = m_page.load() == TPage::Common;
    if (clock.ElapsedMs() - m_lastSignal >= kSignalPeriodMs && onCommon) {
        ReadSignal();
        m_lastSignal = clock.ElapsedMs();
    }
    if (Stopped())
        return;
    if (clock.ElapsedMs() - m_lastKeepAlive > m_keepAliveS * 1000 && m_link->ModemLinkUp()) {
        m_link->PostLog(Separator(), false, false);
        m_link->PostLog(QStringLiteral("  Поддержка связи с ретранслятором"), false, true);
        if (!ReadClock(true))
            return;
        m_link->PostLog(Separator(), false, false);
        m_lastKeepAlive = clock.ElapsedMs();
    } else if (clock.ElapsedMs() - m_lastClock >= kClockPeriodMs && onCommon) {
        if (ReadClock(false))
            m_lastClock = clock.ElapsedMs();
    }
}

// "+t" of the idle poll; false for no reply or a lost call.
bool TDevRetranslator::ReadClock(bool keepAlive) {
    const QString reply = Send(QStringLiteral("+t"));
    if (reply.isEmpty())
        return keepAlive; // the keep-alive goes on; the clock poll retries
    if (keepAlive)
        m_link->PostLog(QStringLiteral(" # ") + reply, false, true);
    int code = 0;
    if (!m_link->CheckReply(false, reply, code, 3) && code == 1)
        return false;
    if (code != 0)
        return keepAlive;
    const QString shown = DisplayTime(ValueOf(reply));
    m_out.AddStatusText(shown, 3);
    Set(Target(TPage::Common, QStringLiteral("etTime")), shown);
    return true;
}

void TDevRetranslator::ReadSignal() {
    QString value;
    ExchangeAndMark(QStringLiteral("+U"), Target(TPage::Common, QStringLiteral("lbSig")), value);
    const std::optional<quint32> s = HexValue(value.left(2));
    const std::optional<quint32> e = HexValue(value.mid(2, 2));
    if (!s || !e) {
        Colour(Target(TPage::Common, QStringLiteral("lbErr")), kRed);
        return;
    }
    for (const char* name : {"pbSig", "etSig"})
        Set(Target(TPage::Common, QLatin1String(name)), QString::number(*s));
    for (const char* name : {"pbErr", "etErr"})
        Set(Target(TPage::Common, QLatin1String(name)), QString::number(*e));
    Colour(Target(TPage::Common, QStringLiteral("lbErr")), kBlue);
}

void TDevRetranslator::FinishWrite() {
    if (Stopped())
        return;
    const QString repaint = QStringLiteral("Repaint12345");
    m_indicator.store(0);
    Set(QStringLiteral("Form1"), repaint);
    const QString reply = Send(QStringLiteral("+J"));
    int code = 0;
    if (reply.isEmpty())
        m_indicator.store(2);
    else
        m_indicator.store(m_link->CheckReply(false, reply, code, 3) ? 1 : 2);
    Set(QStringLiteral("Form1"), repaint);
}

void TDevRetranslator::SetDeviceTime() {
    if (Stopped())
        return;
    const QString text = NoLineBreaks(Value(TPage::Common, QStringLiteral("SyncText")));
    Send(QStringLiteral("+T\"") + text + QStringLiteral("+00\""));
}

void TDevRetranslator::ReadPage() {
    Set(QStringLiteral("Form1/tv1"), QStringLiteral("false"));
    switch (m_page.load()) {
    case TPage::Common:
        ReadCommon();
        break;
    case TPage::GPRS:
        ReadGprs();
        break;
    case TPage::Channels:
        ReadChannels();
        break;
    case TPage::Phones:
        ReadPhones();
        break;
    case TPage::Sh:
        ReadLoops();
        break;
    case TPage::History:
        ReadHistoryNewest();
        break;
    default:
        break;
    }
    Set(QStringLiteral("Form1/tv1"), QStringLiteral("true"));
}

void TDevRetranslator::WritePage() {
    Set(QStringLiteral("Form1/tv1"), QStringLiteral("false"));
    switch (m_page.load()) {
    case TPage::Common:
        WriteCommon();
        break;
    case TPage::GPRS:
        WriteGprs();
        break;
    case TPage::Channels:
        WriteChannels();
        break;
    case TPage::Phones:
        WritePhones();
        break;
    case TPage::Sh:
        WriteLoops();
        break;
    default:
        break;
    }
    Set(QStringLiteral("Form1/tv1"), QStringLiteral("true"));
}

void TDevRetranslator::PostSeparator(bool leadingBlank) {
    if (leadingBlank)
        m_link->PostLog(QStringLiteral(" "), false, false);
    m_link->PostLog(Separator(), false, false);
}

void TDevRetranslator::ShowPage(TPage page) {
    m_page.store(page);
    Set(FormName(page), QStringLiteral("Show"));
}

void TDevRetranslator::ReadAll() {
    PostSeparator(true);
    m_link->PostLog(QStringLiteral("Читаем всё"), false, true);
    for (TPage page :
         {TPage::Common, TPage::Channels, TPage::GPRS, TPage::Phones, TPage::History, TPage::Sh}) {
        ShowPage(page);
        ReadPage();
        if (Stopped())
            return;
    }
    ShowPage(TPage::Common);
    m_link->PostLog(QStringLiteral("Окончили читать всё"), false, true);
    PostSeparator(false);
    m_out.AddMessage(QStringLiteral("Чтение всех параметров завершено!"));
}

void TDevRetranslator::WriteAll() {
    PostSeparator(true);
    m_link->PostLog(QStringLiteral("Пишем всё"), false, true);
    Set(FormName(m_page.load()), QStringLiteral("Show"));
    m_page.store(TPage::Common);
    WritePage();
    if (Stopped())
        return;
    for (TPage page : {TPage::Channels, TPage::GPRS, TPage::Phones, TPage::Sh}) {
        ShowPage(page);
        WritePage();
        if (Stopped())
            return;
    }
    ShowPage(TPage::Common);
    m_link->PostLog(QStringLiteral("Окончили писать всё"), false, true);
    PostSeparator(false);
    m_out.AddMessage(QStringLiteral("Запись всех параметров завершена!"));
}

// ---- common page ----

void TDevRetranslator::ReadCommon() {
    const auto t = [this](const char* name) { return Target(TPage::Common, QLatin1String(name)); };
    QString value;
    ReadParam(t("etVer"), QStringLiteral("+v"), value, t("lbetVer"));
    ReadParam(t("etObjNum"), QStringLiteral("+O"), value, t("lbetObjNum"));
    const quint32 version = m_version.load();
    if (version > kMasterKeyGate)
        ReadParam(t("etMKey"), QStringLiteral("+P"), value, t("lbMKey"));
    if (ReadParam(t("etTime"), QStringLiteral("+t"), value, t("lbetTime")))
        m_out.AddStatusText(value, 3);

    const QStringList handshakeLabels = {t("lbse1400"), t("lbsePause"), t("lbse2300")};
    ExchangeAndMark(QStringLiteral("+W"), t("lbse1400"), value);
    {
        const auto a = HexValue(value.mid(0, 2)), b = HexValue(value.mid(2, 2)),
                   c = HexValue(value.mid(4, 2));
        if (a && b && c) {
            Set(t("se1400"), QString::number(10 * *a));
            Set(t("sePause"), QString::number(10 * *b));
            Set(t("se2300"), QString::number(10 * *c));
        }
        for (const QString& label : handshakeLabels)
            Colour(label, a && b && c ? kBlue : kRed);
    }
    if (version <= kGroupDataGate || Stopped())
        return;

    ExchangeAndMark(QStringLiteral("+R"), t("lbseGSM"), value);
    {
        const auto a = HexValue(value.mid(0, 2)), b = HexValue(value.mid(2, 2));
        if (a && b) {
            Set(t("seGSM"), QString::number(*a));
            Set(t("seLine"), QString::number(*b));
        }
        for (const char* label : {"lbseGSM", "lbseLine"})
            Colour(t(label), a && b ? kBlue : kRed);
    }
    ReadSignal();

    if (ExchangeAndMark(QStringLiteral("+M"), t("lbATests"), value)) {
        std::optional<quint32> slotTimes[3] = {HexValue(value.mid(0, 4)), HexValue(value.mid(4, 4)),
                                               HexValue(value.mid(8, 4))};
        if (value.size() < 12 || !slotTimes[0] || !slotTimes[1] || !slotTimes[2]) {
            Colour(t("lbATests"), kRed);
        } else {
            int counted = 0;
            while (counted < 3 && *slotTimes[counted] < 1440) {
                const quint32 minutes = *slotTimes[counted];
                ++counted;
                Set(t("cbH") + QString::number(counted), QString::number(minutes / 60));
                Set(t("cbM") + QString::number(counted), QString::number(minutes % 60));
            }
            Set(t("ComboBox1"), QString::number(counted));
        }
    }

    ExchangeAndMark(QStringLiteral("+V"), t("lbRST"), value);
    const std::optional<quint32> bits = HexValue(value.left(2));
    if (bits) {
        Set(t("cbRst"), (*bits & 1) ? QStringLiteral("true") : QStringLiteral("false"));
        Set(t("cbV220"), (*bits & 2) ? QStringLiteral("true") : QStringLiteral("false"));
        Set(t("cbA220"), (*bits & 4) ? QStringLiteral("true") : QStringLiteral("false"));
    }
    for (const char* label : {"lbRST", "lbV220", "lba220"})
        Colour(t(label), bits ? kBlue : kRed);
}

void TDevRetranslator::WriteCommon() {
    const auto t = [this](const char* name) { return Target(TPage::Common, QLatin1String(name)); };
    const auto v = [this](const char* name) { return Value(TPage::Common, QLatin1String(name)); };
    QString value;
    WriteParam(v("etObjNum").rightJustified(4, QLatin1Char('0')), QStringLiteral("+O"),
               t("lbetObjNum"));
    const quint32 version = m_version.load();
    if (version > kMasterKeyGate)
        WriteParam(v("etMKey"), QStringLiteral("+P"), t("lbMKey"));

    const auto tenth = [&](const char* name) -> std::optional<QString> {
        const std::optional<int> n = Decimal(v(name));
        if (!n)
            return std::nullopt;
        return HexFit(QString::number(*n / 10), 2);
    };
    const auto a = tenth("se1400"), b = tenth("sePause"), c = tenth("se2300");
    if (a && b && c)
        ExchangeAndMark(QStringLiteral("+W") + *a + *b + *c, t("lbse1400"), value);
    else
        Colour(t("lbse1400"), kRed);
    if (version <= kGroupDataGate || Stopped())
        return;

    const auto gsm = HexFit(v("seGSM"), 2), line = HexFit(v("seLine"), 2);
    if (gsm && line)
        ExchangeAndMark(QStringLiteral("+R") + *gsm + *line, t("lbseGSM"), value);
    else
        Colour(t("lbseGSM"), kRed);

    const std::optional<int> count = Decimal(v("ComboBox1"));
    QString slotsText;
    bool slotsOk = count.has_value();
    for (int i = 1; i <= 3 && slotsOk; ++i) {
        if (*count < i) {
            slotsText += QStringLiteral("FFFF");
            continue;
        }
        const std::optional<int> h = Decimal(v(qPrintable(QStringLiteral("cbH%1").arg(i))));
        const std::optional<int> m = Decimal(v(qPrintable(QStringLiteral("cbM%1").arg(i))));
        slotsOk = h && m && *h >= 0 && *h < 24 && *m >= 0 && *m < 60;
        if (slotsOk)
            slotsText += Hex(60 * *h + *m, 4);
    }
    if (slotsOk)
        ExchangeAndMark(QStringLiteral("+M") + slotsText, t("lbATests"), value);
    else
        Colour(t("lbATests"), kRed);

    const auto on = [&](const char* name) { return v(name) == QLatin1String("true") ? 1 : 0; };
    const int bits = on("cbRst") * 1 + on("cbV220") * 2 + on("cbA220") * 4;
    for (const char* label : {"lbRST", "lbV220", "lba220"})
        Colour(t(label), kWindowText);
    const QString reply = Send(QStringLiteral("+V") + Hex(bits, 2), kReplyTimeoutMs, kCrLf);
    for (const char* label : {"lbRST", "lbV220", "lba220"})
        Colour(t(label), reply.isEmpty() ? kRed : kBlue);
}

// ---- GPRS page ----

namespace {

// The GPRS page in its read and write order. A text field has its size; a
// number is read from hex (only the first four digits of a pause) and
// written in its hex width.
struct GprsRow {
    enum Kind { Text, Number, Pause } kind;
    const char* command;
    const char* control;
    int width; // text size or hex digits
    const char* label;
};

constexpr GprsRow kGprsRows[] = {
    {GprsRow::Text, "+N", "etPswd", 16, "lbetPswd"},
    {GprsRow::Text, "+k", "etIP", 16, "lbetIP"},
    {GprsRow::Text, "+j", "etPort", 7, "lbetPort"},
    {GprsRow::Number, "+A", "etTryesGPRS", 2, "lbetTryesGPRS"},
    {GprsRow::Number, "+D", "etTryesServer", 2, "lbetTryesServer"},
    {GprsRow::Text, "+g", "etSIM1Phone", 8, "lbetSIM1Phone"},
    {GprsRow::Text, "+G", "etSIM1ADDR", 32, "lbetSIM1ADDR"},
    {GprsRow::Text, "+B", "etSIM1LOGIN", 16, "lbetSIM1LOGIN"},
    {GprsRow::Text, "+b", "etSIM1PSWD", 16, "lbetSIM1PSWD"},
    {GprsRow::Pause, "+a", "etPauseGPRS", 4, "lbetPauseGPRS"},
    {GprsRow::Text, "+Q", "etSIM2Phone", 8, "lbetSIM2Phone"},
    {GprsRow::Text, "+K", "etSIM2Addr", 32, "lbetSIM2Addr"},
    {GprsRow::Text, "+F", "etSIM2Login", 16, "lbetSIM2Login"},
    {GprsRow::Text, "+L", "etSIM2Pswd", 16, "lbetSIM2Pswd"},
    {GprsRow::Pause, "+d", "etPauseServer", 4, "lbetPauseServer"},
};

} // namespace

void TDevRetranslator::ReadGprs() {
    const auto t = [this](const char* name) { return Target(TPage::GPRS, QLatin1String(name)); };
    QString value;
    for (const GprsRow& row : kGprsRows) {
        const QString command = QLatin1String(row.command);
        switch (row.kind) {
        case GprsRow::Text:
            ReadParam(t(row.control), command, value, t(row.label));
            break;
        case GprsRow::Number:
            ReadNumber(t(row.control), command, t(row.label));
            break;
        case GprsRow::Pause: {
            if (!ExchangeAndMark(command, t(row.label), value) || value.isEmpty())
                break;
            const std::optional<quint32> n = HexValue(value.left(4));
            if (n)
                Set(t(row.control), QString::number(*n));
            else
                Colour(t(row.label), kRed);
            break;
        }
        }
    }
    if (Stopped())
        return;
    const std::optional<quint32> flags = HexValue(ValueOf(Send(QStringLiteral("+c"))));
    if (flags) {
        Set(t("cb11"), (*flags & 1) ? QStringLiteral("true") : QStringLiteral("false"));
        Set(t("cb12"), (*flags & 2) ? QStringLiteral("true") : QStringLiteral("false"));
    }
    Colour(t("lbcb11"), flags ? kBlue : kRed);
    Colour(t("lbcb12"), flags ? kBlue : kRed);
}

void TDevRetranslator::WriteGprs() {
    const auto t = [this](const char* name) { return Target(TPage::GPRS, QLatin1String(name)); };
    const auto v = [this](const char* name) { return Value(TPage::GPRS, QLatin1String(name)); };
    QString value;
    for (const GprsRow& row : kGprsRows) {
        const std::optional<QString> arg = row.kind == GprsRow::Text
                                               ? TextField(v(row.control), row.width)
                                               : HexFit(v(row.control), row.width);
        if (arg)
            ExchangeAndMark(QLatin1String(row.command) + *arg, t(row.label), value);
        else
            Colour(t(row.label), kRed); // too long or not a number: nothing is sent
    }
    const int flags =
        (v("cb11") == QLatin1String("true") ? 1 : 0) | (v("cb12") == QLatin1String("true") ? 2 : 0);
    const bool came = ExchangeAndMark(QStringLiteral("+c") + Hex(flags, 2), t("lbcb11"), value);
    Colour(t("lbcb12"), came ? kBlue : kRed);
}

// ---- channels page ----

void TDevRetranslator::ReadChannels() {
    QString value;
    for (int k = 0; k < 8 && !Stopped(); ++k) {
        const QString n = QString::number(k + 1);
        const auto t = [&](const char* prefix) {
            return Target(TPage::Channels, QLatin1String(prefix) + n);
        };
        if (!ExchangeAndMark(QStringLiteral("+h0") + QString::number(k), t("lb"), value) ||
            value.isEmpty())
            continue;
        const std::optional<ChannelValues> channel = DecodeChannel(value);
        if (!channel) {
            Colour(t("lb"), kRed);
            continue;
        }
        Set(t("se"), QString::number(channel->way));
        Set(t("b"), QString::number(channel->type));
        Set(t("d"), QString::number(channel->tries));
        Set(t("e"), QString::number(channel->pause));
        Set(t("a"), channel->phone);
    }
}

void TDevRetranslator::WriteChannels() {
    const std::optional<quint32> read = HexValue(ValueOf(Send(QStringLiteral("+c"))));
    const quint32 flags = read ? (*read & 3) : 0;
    QString value;
    for (int n = 1; n <= 8 && !Stopped(); ++n) {
        const QString num = QString::number(n);
        const auto t = [&](const char* prefix) {
            return Target(TPage::Channels, QLatin1String(prefix) + num);
        };
        const auto v = [&](const char* prefix) {
            return Value(TPage::Channels, QLatin1String(prefix) + num);
        };
        const auto way = HexFit(v("se"), 1), type = HexFit(v("b"), 1), tries = HexFit(v("d"), 2),
                   pause = HexFit(v("e"), 4);
        const auto phone = TextField(v("a"), 14);
        if (!way || !type || !tries || !pause || !phone) {
            Colour(t("lb"), kRed);
            continue;
        }
        const QString swapped = pause->mid(2, 2) + pause->left(2);
        ExchangeAndMark(QStringLiteral("+h0") + QString::number(n - 1) + *way + *type + *tries +
                            QStringLiteral("0000") + swapped + *phone,
                        t("lb"), value);
    }
    if (!Stopped())
        Send(QStringLiteral("+c") + Hex(flags, 2));
}

// ---- engineering numbers ----

void TDevRetranslator::ReadPhones() {
    QString value;
    for (int n = 1; n <= 5 && !Stopped(); ++n)
        ReadParam(Target(TPage::Phones, QStringLiteral("etPhone%1").arg(n)),
                  QStringLiteral("+z0%1").arg(n), value,
                  Target(TPage::Phones, QStringLiteral("lbetPhone%1").arg(n)));
}

void TDevRetranslator::WritePhones() {
    for (int n = 1; n <= 5 && !Stopped(); ++n)
        WriteParam(Value(TPage::Phones, QStringLiteral("etPhone%1").arg(n)),
                   QStringLiteral("+z0%1").arg(n),
                   Target(TPage::Phones, QStringLiteral("lbetPhone%1").arg(n)));
}

// ---- loops page ----

void TDevRetranslator::ReadLoops() {
    const auto t = [this](const QString& name) { return Target(TPage::Sh, name); };
    const QStringList labels = {t(QStringLiteral("gb1")), t(QStringLiteral("gb2")),
                                t(QStringLiteral("lbcbSMS"))};
    for (const QString& label : labels)
        Colour(label, kWindowText);
    for (const char* shape : {"sh1", "sh2"})
        Colour(t(QLatin1String(shape)), "clGray");
    Set(t(QStringLiteral("lb1")), QString());
    Set(t(QStringLiteral("lb2")), QString());
    if (Stopped())
        return;

    const QString reply = Send(QStringLiteral("+X"));
    int code = 0;
    if (reply.isEmpty() || !m_link->CheckReply(false, reply, code, 3)) {
        for (const QString& label : labels)
            Colour(label, kRed);
    } else {
        const QString value = ValueOf(reply);
        const auto s = HexValue(value.left(2)), st = HexValue(value.mid(2, 2));
        if (s && st) {
            const auto flag = [&](const QString& name, bool on) {
                Set(t(name), on ? QStringLiteral("true") : QStringLiteral("false"));
            };
            flag(QStringLiteral("cbSMS"), *s & 0x80);
            for (int loop = 1; loop <= 2; ++loop) {
                const QString n = QString::number(loop);
                const bool on = *s & (loop == 1 ? 0x10 : 0x20);
                flag(QStringLiteral("cbsh") + n, on);
                if (!on) {
                    flag(QStringLiteral("cbSr") + n, false);
                    flag(QStringLiteral("cbV") + n, false);
                    continue;
                }
                flag(QStringLiteral("cbSr") + n, *s & (loop == 1 ? 0x01 : 0x04));
                flag(QStringLiteral("cbV") + n, *s & (loop == 1 ? 0x02 : 0x08));
                const bool open = *st & (loop == 1 ? 0x10 : 0x20);
                Set(t(QStringLiteral("sh") + n),
                    open ? QStringLiteral("clRed") : QStringLiteral("clLime"));
                Set(t(QStringLiteral("lb") + n),
                    open ? QStringLiteral("Разомкнут") : QStringLiteral("Замкнут"));
            }
        }
        for (const QString& label : labels)
            Colour(label, kBlue);
    }

    QString value;
    for (int e = 1; e <= 4 && !Stopped(); ++e) {
        const QString label = t(QStringLiteral("lbSob%1").arg(e));
        if (!ExchangeAndMark(QStringLiteral("+n") + Hex(e - 1, 2), label, value))
            continue;
        const std::optional<QStringList> parts = DecodeLoopEvent(value);
        if (!parts) {
            Colour(label, kRed);
            continue;
        }
        for (int f = 0; f < 4; ++f)
            Set(t(QLatin1String(kLoopEventFields[f]) + QString::number(e)), (*parts)[f]);
    }
    ReadParam(t(QStringLiteral("etSMS")), QStringLiteral("+l"), value, t(QStringLiteral("lbSMS")));
}

void TDevRetranslator::WriteLoops() {
    const auto t = [this](const QString& name) { return Target(TPage::Sh, name); };
    const auto on = [this](const char* name) {
        return Value(TPage::Sh, QLatin1String(name)) == QLatin1String("true") ? 1 : 0;
    };
    const QStringList labels = {t(QStringLiteral("gb1")), t(QStringLiteral("gb2")),
                                t(QStringLiteral("lbcbSMS"))};
    for (const QString& label : labels)
        Colour(label, kWindowText);
    if (Stopped())
        return;
    const int s = on("cbSr1") * 1 + on("cbV1") * 2 + on("cbSr2") * 4 + on("cbV2") * 8 +
                  on("cbsh1") * 16 + on("cbsh2") * 32 + 64 + on("cbSMS") * 128;
    const QString reply = Send(QStringLiteral("+X") + Hex(s, 2));
    int code = 0;
    const bool good = !reply.isEmpty() && m_link->CheckReply(false, reply, code, 3);
    for (const QString& label : labels)
        Colour(label, good ? kBlue : kRed);

    QString value;
    for (int e = 1; e <= 4 && !Stopped(); ++e) {
        const QString label = t(QStringLiteral("lbSob%1").arg(e));
        QString arg;
        bool ok = true;
        for (int f = 0; f < 4 && ok; ++f) {
            const std::optional<int> n =
                Decimal(Value(TPage::Sh, QLatin1String(kLoopEventFields[f]) + QString::number(e)));
            const QString digits = n ? QString::number(*n) : QString();
            ok = n && *n >= 0 && digits.size() <= kLoopEventWidths[f];
            arg += digits.rightJustified(kLoopEventWidths[f], QLatin1Char('0'));
        }
        if (!ok) {
            Colour(label, kRed);
            continue;
        }
        ExchangeAndMark(QStringLiteral("+n") + Hex(e - 1, 2) + arg + QLatin1Char('0'), label,
                        value);
    }
    WriteParam(Value(TPage::Sh, QStringLiteral("etSMS")), QStringLiteral("+l"),
               t(QStringLiteral("lbSMS")));
}
