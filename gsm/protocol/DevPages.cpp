// The settings pages' read and write commands: common, GPRS, channels,
// engineering numbers and loops.
#include "gsm/protocol/DevPages.h"

#include "gsm/link/OutArray.h"
#include "gsm/protocol/DevReplies.h"

using devreplies::DecodeChannel;
using devreplies::DecodeLoopEvent;
using devreplies::HexValue;
using devreplies::ValueOf;

namespace {

// Label colours as these pages use them: blue after a good exchange, red when a reply failed or a
// page value could not be encoded, and window text to clear a label before a write.
constexpr auto kBlue = TDevSession::kBlue;
constexpr auto kRed = TDevSession::kRed;
constexpr auto kWindowText = TDevSession::kWindowText;
const QString kCrLf = QStringLiteral("\r\n");

// Upper-case hex, left-padded with zeros to width; for example, Hex(390, 4) gives "0186".
// rightJustified does not cut, so a value wider than width keeps all its digits: Hex(0x1FF, 2)
// gives "1FF".
QString Hex(quint32 value, int width) {
    return QString::number(value, 16).toUpper().rightJustified(width, QLatin1Char('0'));
}

// A number that must fit width hex digits; nothing when it does not.
std::optional<QString> HexFit(const QString& decimal, int width) {
    bool ok = false;
    const qlonglong n = decimal.trimmed().toLongLong(&ok);
    // The bound is 16^width. With width 2, "255" gives "FF", while "256", "-1" and "abc" give
    // nothing. Surrounding spaces are allowed because of trimmed().
    if (!ok || n < 0 || n >= (qlonglong(1) << (4 * width)))
        return std::nullopt;
    return Hex(static_cast<quint32>(n), width);
}

// A trimmed decimal int, or nothing when the text does not parse; ranges are left to the caller.
std::optional<int> Decimal(const QString& text) {
    bool ok = false;
    const int n = text.trimmed().toInt(&ok);
    return ok ? std::optional<int>(n) : std::nullopt;
}

// A text field of the wire: a NUL closes a text shorter than its field.
std::optional<QString> TextField(const QString& text, int size) {
    const QString clean = NoLineBreaks(text);
    // Line breaks are removed before the length check. A text exactly size long is sent as it is.
    // A shorter one gets one NUL appended: size 7 and "8080" give five characters.
    if (clean.size() > size)
        return std::nullopt;
    return clean.size() < size ? clean + QChar(0) : clean;
}

// Control-name prefixes of a loop event's four parts, in the same order as kLoopEventWidths; the
// event number 1..4 is appended.
const char* const kLoopEventFields[] = {"seSrV", "seCode", "seRazd", "seSh"};
using devreplies::kLoopEventWidths;

} // namespace

// One settings page with the member functions that read and write it; Find searches a table of
// these.
struct TDevPages::Commands {
    TPage page;
    void (TDevPages::*read)();
    void (TDevPages::*write)();
};

// A linear search of the fixed table. A page that is not listed gives nullptr, which Read reports
// as false and Write ignores.
const TDevPages::Commands* TDevPages::Find(TPage page) {
    static constexpr Commands kPages[] = {
        {TPage::Common, &TDevPages::ReadCommon, &TDevPages::WriteCommon},
        {TPage::GPRS, &TDevPages::ReadGprs, &TDevPages::WriteGprs},
        {TPage::Channels, &TDevPages::ReadChannels, &TDevPages::WriteChannels},
        {TPage::Phones, &TDevPages::ReadPhones, &TDevPages::WritePhones},
        {TPage::Sh, &TDevPages::ReadLoops, &TDevPages::WriteLoops},
    };
    for (const Commands& c : kPages)
        if (c.page == page)
            return &c;
    return nullptr;
}

// Nothing is sent for a page with no table row.
bool TDevPages::Read(TPage page) {
    const Commands* c = Find(page);
    if (c)
        (this->*c->read)();
    return c != nullptr;
}

void TDevPages::Write(TPage page) {
    if (const Commands* c = Find(page))
        (this->*c->write)();
}

// ---- common page ----

void TDevPages::ReadSignal() {
    QString value;
    // The "+U" value holds two hex digits of signal level followed by two of error rate, each
    // shown in decimal in a bar and an edit; "1F00" gives 31 and 0. A failed or short reply fails
    // the decode and turns lbErr red.
    m_s.ExchangeAndMark(QStringLiteral("+U"), m_s.Target(TPage::Common, QStringLiteral("lbSig")),
                        value);
    const std::optional<quint32> s = HexValue(value.left(2));
    const std::optional<quint32> e = HexValue(value.mid(2, 2));
    if (!s || !e) {
        m_s.Colour(m_s.Target(TPage::Common, QStringLiteral("lbErr")), kRed);
        return;
    }
    for (const char* name : {"pbSig", "etSig"})
        m_s.Set(m_s.Target(TPage::Common, QLatin1String(name)), QString::number(*s));
    for (const char* name : {"pbErr", "etErr"})
        m_s.Set(m_s.Target(TPage::Common, QLatin1String(name)), QString::number(*e));
    m_s.Colour(m_s.Target(TPage::Common, QStringLiteral("lbErr")), kBlue);
}

void TDevPages::ReadCommon() {
    const auto t = [this](const char* name) {
        return m_s.Target(TPage::Common, QLatin1String(name));
    };
    QString value;
    m_s.ReadParam(t("etVer"), QStringLiteral("+v"), value, t("lbetVer"));
    m_s.ReadParam(t("etObjNum"), QStringLiteral("+O"), value, t("lbetObjNum"));
    // The master key is read only above kMasterKeyGate. Everything after the handshake timings
    // needs a version above kGroupDataGate.
    const quint32 version = m_s.Version();
    if (version > TDevSession::kMasterKeyGate)
        m_s.ReadParam(t("etMKey"), QStringLiteral("+P"), value, t("lbMKey"));
    if (m_s.ReadParam(t("etTime"), QStringLiteral("+t"), value, t("lbetTime")))
        m_s.Out().AddStatusText(value, 3);

    const QStringList handshakeLabels = {t("lbse1400"), t("lbsePause"), t("lbse2300")};
    // The "+W" value is three hex pairs counted in tens: "0A1E05" gives 100, 300 and 50. All three
    // labels take one colour, blue only if every pair decodes.
    m_s.ExchangeAndMark(QStringLiteral("+W"), t("lbse1400"), value);
    {
        const auto a = HexValue(value.mid(0, 2)), b = HexValue(value.mid(2, 2)),
                   c = HexValue(value.mid(4, 2));
        if (a && b && c) {
            m_s.Set(t("se1400"), QString::number(10 * *a));
            m_s.Set(t("sePause"), QString::number(10 * *b));
            m_s.Set(t("se2300"), QString::number(10 * *c));
        }
        for (const QString& label : handshakeLabels)
            m_s.Colour(label, a && b && c ? kBlue : kRed);
    }
    if (version <= TDevSession::kGroupDataGate || m_s.Stopped())
        return;

    // Two hex pairs, shown in decimal without scaling.
    m_s.ExchangeAndMark(QStringLiteral("+R"), t("lbseGSM"), value);
    {
        const auto a = HexValue(value.mid(0, 2)), b = HexValue(value.mid(2, 2));
        if (a && b) {
            m_s.Set(t("seGSM"), QString::number(*a));
            m_s.Set(t("seLine"), QString::number(*b));
        }
        for (const char* label : {"lbseGSM", "lbseLine"})
            m_s.Colour(t(label), a && b ? kBlue : kRed);
    }
    ReadSignal();

    // Three four-digit hex minute counts, one for each test slot. Counting stops at the first
    // value of 1440 or more, which is not a time of day. So "003C02D0FFFF" shows 1:00 and 12:00
    // with a count of 2, and any slot after the first unset one is not shown.
    if (m_s.ExchangeAndMark(QStringLiteral("+M"), t("lbATests"), value)) {
        std::optional<quint32> slotTimes[3] = {HexValue(value.mid(0, 4)), HexValue(value.mid(4, 4)),
                                               HexValue(value.mid(8, 4))};
        // The size check matters because mid() on a short value returns fewer digits, which
        // HexValue would still accept.
        if (value.size() < 12 || !slotTimes[0] || !slotTimes[1] || !slotTimes[2]) {
            m_s.Colour(t("lbATests"), kRed);
        } else {
            int counted = 0;
            while (counted < 3 && *slotTimes[counted] < 1440) {
                const quint32 minutes = *slotTimes[counted];
                ++counted;
                m_s.Set(t("cbH") + QString::number(counted), QString::number(minutes / 60));
                m_s.Set(t("cbM") + QString::number(counted), QString::number(minutes % 60));
            }
            m_s.Set(t("ComboBox1"), QString::number(counted));
        }
    }

    m_s.ExchangeAndMark(QStringLiteral("+V"), t("lbRST"), value);
    // Bit 0 is cbRst, bit 1 cbV220 and bit 2 cbA220, so 05 sets Rst and A220.
    const std::optional<quint32> bits = HexValue(value.left(2));
    if (bits) {
        m_s.Set(t("cbRst"), (*bits & 1) ? QStringLiteral("true") : QStringLiteral("false"));
        m_s.Set(t("cbV220"), (*bits & 2) ? QStringLiteral("true") : QStringLiteral("false"));
        m_s.Set(t("cbA220"), (*bits & 4) ? QStringLiteral("true") : QStringLiteral("false"));
    }
    for (const char* label : {"lbRST", "lbV220", "lba220"})
        m_s.Colour(t(label), bits ? kBlue : kRed);
}

void TDevPages::WriteCommon() {
    const auto t = [this](const char* name) {
        return m_s.Target(TPage::Common, QLatin1String(name));
    };
    const auto v = [this](const char* name) {
        return m_s.Value(TPage::Common, QLatin1String(name));
    };
    QString value;
    // The object number is zero-padded to four characters; a longer one is sent uncut.
    m_s.WriteParam(v("etObjNum").rightJustified(4, QLatin1Char('0')), QStringLiteral("+O"),
                   t("lbetObjNum"));
    const quint32 version = m_s.Version();
    if (version > TDevSession::kMasterKeyGate)
        m_s.WriteParam(v("etMKey"), QStringLiteral("+P"), t("lbMKey"));

    // The page shows tens, and integer division drops the last digit: 1400 and 1405 both become
    // 140, sent as "8C". Anything from 2560 upward does not fit two digits.
    const auto tenth = [&](const char* name) -> std::optional<QString> {
        const std::optional<int> n = Decimal(v(name));
        if (!n)
            return std::nullopt;
        return HexFit(QString::number(*n / 10), 2);
    };
    const auto a = tenth("se1400"), b = tenth("sePause"), c = tenth("se2300");
    // The three timings go in one command or not at all. A bad one turns only lbse1400 red.
    if (a && b && c)
        m_s.ExchangeAndMark(QStringLiteral("+W") + *a + *b + *c, t("lbse1400"), value);
    else
        m_s.Colour(t("lbse1400"), kRed);
    // The same gate as ReadCommon, so the two pages cover the same commands.
    if (version <= TDevSession::kGroupDataGate || m_s.Stopped())
        return;

    const auto gsm = HexFit(v("seGSM"), 2), line = HexFit(v("seLine"), 2);
    if (gsm && line)
        m_s.ExchangeAndMark(QStringLiteral("+R") + *gsm + *line, t("lbseGSM"), value);
    else
        m_s.Colour(t("lbseGSM"), kRed);

    // Slots above the chosen count are written as FFFF, which ReadCommon's 1440 bound reads as
    // unset. A count of 1 with 6:30 gives "0186FFFFFFFF". An unreadable count, or any hour outside
    // 0..23 or minute outside 0..59, sends no "+M" at all.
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
        m_s.ExchangeAndMark(QStringLiteral("+M") + slotsText, t("lbATests"), value);
    else
        m_s.Colour(t("lbATests"), kRed);

    const auto on = [&](const char* name) { return v(name) == QLatin1String("true") ? 1 : 0; };
    // The same bit layout as the "+V" reply in ReadCommon: Rst with A220 gives 5, sent as "+V05".
    const int bits = on("cbRst") * 1 + on("cbV220") * 2 + on("cbA220") * 4;
    for (const char* label : {"lbRST", "lbV220", "lba220"})
        m_s.Colour(t(label), kWindowText);
    // This command goes through Send instead of ExchangeAndMark. Any non-empty reply counts as
    // success for all three labels, which were cleared just before.
    const QString reply =
        m_s.Send(QStringLiteral("+V") + Hex(bits, 2), TDevSession::kReplyTimeoutMs, kCrLf);
    for (const char* label : {"lbRST", "lbV220", "lba220"})
        m_s.Colour(t(label), reply.isEmpty() ? kRed : kBlue);
}

// ---- GPRS page ----

namespace {

// The GPRS page in its read and write order. A text field has its size; a
// number is read from hex (only the first four digits of a pause) and
// written in its hex width.
struct GprsRow {
    // Text goes through ReadParam and TextField, Number through ReadNumber, and Pause is decoded
    // in ReadGprs; both Number and Pause are written through HexFit.
    enum Kind { Text, Number, Pause } kind;
    const char* command;
    const char* control;
    int width; // text size or hex digits
    const char* label;
};

// Number rows take 0..255. Pause rows take 0..65535, written as four digits, so 300 becomes
// "012C". Text rows may use the full size with no NUL added.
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

void TDevPages::ReadGprs() {
    const auto t = [this](const char* name) {
        return m_s.Target(TPage::GPRS, QLatin1String(name));
    };
    QString value;
    for (const GprsRow& row : kGprsRows) {
        const QString command = QLatin1String(row.command);
        switch (row.kind) {
        case GprsRow::Text:
            m_s.ReadParam(t(row.control), command, value, t(row.label));
            break;
        case GprsRow::Number:
            m_s.ReadNumber(t(row.control), command, t(row.label));
            break;
        case GprsRow::Pause: {
            // A failed exchange or an empty value leaves the control as it was; the label colour
            // is left to ExchangeAndMark.
            if (!m_s.ExchangeAndMark(command, t(row.label), value) || value.isEmpty())
                break;
            const std::optional<quint32> n = HexValue(value.left(4));
            if (n)
                m_s.Set(t(row.control), QString::number(*n));
            else
                m_s.Colour(t(row.label), kRed);
            break;
        }
        }
    }
    // Stopped is checked only after the whole table, so a stop does not cut the row loop short.
    if (m_s.Stopped())
        return;
    // Bit 0 of the "+c" value is cb11 and bit 1 is cb12; both labels share the outcome.
    const std::optional<quint32> flags = HexValue(ValueOf(m_s.Send(QStringLiteral("+c"))));
    if (flags) {
        m_s.Set(t("cb11"), (*flags & 1) ? QStringLiteral("true") : QStringLiteral("false"));
        m_s.Set(t("cb12"), (*flags & 2) ? QStringLiteral("true") : QStringLiteral("false"));
    }
    m_s.Colour(t("lbcb11"), flags ? kBlue : kRed);
    m_s.Colour(t("lbcb12"), flags ? kBlue : kRed);
}

void TDevPages::WriteGprs() {
    const auto t = [this](const char* name) {
        return m_s.Target(TPage::GPRS, QLatin1String(name));
    };
    const auto v = [this](const char* name) { return m_s.Value(TPage::GPRS, QLatin1String(name)); };
    QString value;
    for (const GprsRow& row : kGprsRows) {
        const std::optional<QString> arg = row.kind == GprsRow::Text
                                               ? TextField(v(row.control), row.width)
                                               : HexFit(v(row.control), row.width);
        // Each row is handled alone, so one bad value does not keep the others from being sent.
        if (arg)
            m_s.ExchangeAndMark(QLatin1String(row.command) + *arg, t(row.label), value);
        else
            m_s.Colour(t(row.label), kRed); // too long or not a number: nothing is sent
    }
    const int flags =
        (v("cb11") == QLatin1String("true") ? 1 : 0) | (v("cb12") == QLatin1String("true") ? 2 : 0);
    // lbcb11 is marked through ExchangeAndMark, and lbcb12 copies the same outcome.
    const bool came = m_s.ExchangeAndMark(QStringLiteral("+c") + Hex(flags, 2), t("lbcb11"), value);
    m_s.Colour(t("lbcb12"), came ? kBlue : kRed);
}

// ---- channels page ----

void TDevPages::ReadChannels() {
    QString value;
    for (int k = 0; k < 8 && !m_s.Stopped(); ++k) {
        const QString n = QString::number(k + 1);
        const auto t = [&](const char* prefix) {
            return m_s.Target(TPage::Channels, QLatin1String(prefix) + n);
        };
        // Channel k (0..7) is read with "+h0" plus k, and its controls carry the number k + 1.
        if (!m_s.ExchangeAndMark(QStringLiteral("+h0") + QString::number(k), t("lb"), value) ||
            value.isEmpty())
            continue;
        const std::optional<devreplies::ChannelValues> channel = DecodeChannel(value);
        if (!channel) {
            m_s.Colour(t("lb"), kRed);
            continue;
        }
        // The way and type come from the high and low digits of the first byte, and the pause from
        // a low-byte-first pair, as DecodeChannel splits them.
        m_s.Set(t("se"), QString::number(channel->way));
        m_s.Set(t("b"), QString::number(channel->type));
        m_s.Set(t("d"), QString::number(channel->tries));
        m_s.Set(t("e"), QString::number(channel->pause));
        m_s.Set(t("a"), channel->phone);
    }
}

void TDevPages::WriteChannels() {
    // The channels share "+c" with the GPRS page: unread flags are not
    // guessed, or the write would switch off the SIMs' permanent GPRS.
    const QString header = m_s.Target(TPage::Channels, QStringLiteral("lbHeader"));
    QString value;
    // The flags are read before any channel write. If the read fails, the header turns red and the
    // channels are still written, but "+c" is not written back.
    const std::optional<quint32> read =
        m_s.ExchangeAndMark(QStringLiteral("+c"), header, value) ? HexValue(value) : std::nullopt;
    if (!read)
        m_s.Colour(header, kRed);
    for (int n = 1; n <= 8 && !m_s.Stopped(); ++n) {
        const QString num = QString::number(n);
        const auto t = [&](const char* prefix) {
            return m_s.Target(TPage::Channels, QLatin1String(prefix) + num);
        };
        const auto v = [&](const char* prefix) {
            return m_s.Value(TPage::Channels, QLatin1String(prefix) + num);
        };
        // Way and type are one hex digit each (0..15), tries two digits, pause four digits; the
        // phone is a 14-character text field.
        const auto way = HexFit(v("se"), 1), type = HexFit(v("b"), 1), tries = HexFit(v("d"), 2),
                   pause = HexFit(v("e"), 4);
        const auto phone = TextField(v("a"), 14);
        if (!way || !type || !tries || !pause || !phone) {
            m_s.Colour(t("lb"), kRed);
            continue;
        }
        // The pause is sent low byte first, so 300 ("012C") becomes "2C01". DecodeChannel reads it
        // back as high * 256 + low. The "0000" fills positions 4..7, which DecodeChannel skips.
        const QString swapped = pause->mid(2, 2) + pause->left(2);
        m_s.ExchangeAndMark(QStringLiteral("+h0") + QString::number(n - 1) + *way + *type + *tries +
                                QStringLiteral("0000") + swapped + *phone,
                            t("lb"), value);
    }
    // The flags read earlier are written back with only bits 0 and 1 kept, which are cb11 and cb12
    // on the GPRS page.
    if (read && !m_s.Stopped())
        m_s.Send(QStringLiteral("+c") + Hex(*read & 3, 2));
}

// ---- engineering numbers ----

void TDevPages::ReadPhones() {
    QString value;
    // Numbers 1..5 use "+z01".."+z05", paired with etPhone1..5.
    for (int n = 1; n <= 5 && !m_s.Stopped(); ++n)
        m_s.ReadParam(m_s.Target(TPage::Phones, QStringLiteral("etPhone%1").arg(n)),
                      QStringLiteral("+z0%1").arg(n), value,
                      m_s.Target(TPage::Phones, QStringLiteral("lbetPhone%1").arg(n)));
}

void TDevPages::WritePhones() {
    for (int n = 1; n <= 5 && !m_s.Stopped(); ++n)
        m_s.WriteParam(m_s.Value(TPage::Phones, QStringLiteral("etPhone%1").arg(n)),
                       QStringLiteral("+z0%1").arg(n),
                       m_s.Target(TPage::Phones, QStringLiteral("lbetPhone%1").arg(n)));
}

// ---- loops page ----

void TDevPages::ReadLoops() {
    const auto t = [this](const QString& name) { return m_s.Target(TPage::Sh, name); };
    // The labels, loop shapes and state texts are reset first, so a failed or stopped read leaves
    // no earlier state on show.
    const QStringList labels = {t(QStringLiteral("gb1")), t(QStringLiteral("gb2")),
                                t(QStringLiteral("lbcbSMS"))};
    for (const QString& label : labels)
        m_s.Colour(label, kWindowText);
    for (const char* shape : {"sh1", "sh2"})
        m_s.Colour(t(QLatin1String(shape)), "clGray");
    m_s.Set(t(QStringLiteral("lb1")), QString());
    m_s.Set(t(QStringLiteral("lb2")), QString());
    if (m_s.Stopped())
        return;

    // In the first byte, 0x01 and 0x04 are cbSr1 and cbSr2, 0x02 and 0x08 are cbV1 and cbV2, 0x10
    // and 0x20 switch loops 1 and 2 on, and 0x80 is cbSMS. In the second byte, 0x10 and 0x20 mean
    // a loop is open. For example, "1310" shows loop 1 on with Sr and V and drawn open, and loop 2
    // off.
    const QString reply = m_s.Send(QStringLiteral("+X"));
    if (!m_s.Accepted(reply)) {
        for (const QString& label : labels)
            m_s.Colour(label, kRed);
    } else {
        const QString value = ValueOf(reply);
        const auto s = HexValue(value.left(2)), st = HexValue(value.mid(2, 2));
        if (s && st) {
            const auto flag = [&](const QString& name, bool on) {
                m_s.Set(t(name), on ? QStringLiteral("true") : QStringLiteral("false"));
            };
            flag(QStringLiteral("cbSMS"), *s & 0x80);
            for (int loop = 1; loop <= 2; ++loop) {
                const QString n = QString::number(loop);
                const bool on = *s & (loop == 1 ? 0x10 : 0x20);
                flag(QStringLiteral("cbsh") + n, on);
                // A loop that is switched off has its Sr and V boxes cleared and keeps its grey
                // shape and empty text.
                if (!on) {
                    flag(QStringLiteral("cbSr") + n, false);
                    flag(QStringLiteral("cbV") + n, false);
                    continue;
                }
                flag(QStringLiteral("cbSr") + n, *s & (loop == 1 ? 0x01 : 0x04));
                flag(QStringLiteral("cbV") + n, *s & (loop == 1 ? 0x02 : 0x08));
                const bool open = *st & (loop == 1 ? 0x10 : 0x20);
                m_s.Set(t(QStringLiteral("sh") + n),
                        open ? QStringLiteral("clRed") : QStringLiteral("clLime"));
                m_s.Set(t(QStringLiteral("lb") + n),
                        open ? QStringLiteral("Разомкнут") : QStringLiteral("Замкнут"));
            }
        }
        for (const QString& label : labels)
            m_s.Colour(label, kBlue);
    }

    QString value;
    // Events 1..4 use "+n00".."+n03". Each decoded part goes to its field control with the event
    // number appended.
    for (int e = 1; e <= 4 && !m_s.Stopped(); ++e) {
        const QString label = t(QStringLiteral("lbSob%1").arg(e));
        if (!m_s.ExchangeAndMark(QStringLiteral("+n") + Hex(e - 1, 2), label, value))
            continue;
        const std::optional<QStringList> parts = DecodeLoopEvent(value);
        if (!parts) {
            m_s.Colour(label, kRed);
            continue;
        }
        for (int f = 0; f < 4; ++f)
            m_s.Set(t(QLatin1String(kLoopEventFields[f]) + QString::number(e)), (*parts)[f]);
    }
    m_s.ReadParam(t(QStringLiteral("etSMS")), QStringLiteral("+l"), value,
                  t(QStringLiteral("lbSMS")));
}

void TDevPages::WriteLoops() {
    const auto t = [this](const QString& name) { return m_s.Target(TPage::Sh, name); };
    const auto on = [this](const char* name) {
        return m_s.Value(TPage::Sh, QLatin1String(name)) == QLatin1String("true") ? 1 : 0;
    };
    const QStringList labels = {t(QStringLiteral("gb1")), t(QStringLiteral("gb2")),
                                t(QStringLiteral("lbcbSMS"))};
    for (const QString& label : labels)
        m_s.Colour(label, kWindowText);
    if (m_s.Stopped())
        return;
    // This mirrors the bit layout ReadLoops decodes, with 0x40 always set: cbSr1 with cbsh1 gives
    // 1 + 16 + 64 = 81, sent as "+X51".
    const int s = on("cbSr1") * 1 + on("cbV1") * 2 + on("cbSr2") * 4 + on("cbV2") * 8 +
                  on("cbsh1") * 16 + on("cbsh2") * 32 + 64 + on("cbSMS") * 128;
    const QString reply = m_s.Send(QStringLiteral("+X") + Hex(s, 2));
    const bool good = m_s.Accepted(reply);
    for (const QString& label : labels)
        m_s.Colour(label, good ? kBlue : kRed);

    QString value;
    for (int e = 1; e <= 4 && !m_s.Stopped(); ++e) {
        const QString label = t(QStringLiteral("lbSob%1").arg(e));
        QString arg;
        bool ok = true;
        // Each part must be a non-negative decimal of no more digits than its kLoopEventWidths
        // entry, and is zero-padded to that width. The loop stops at the first bad part, and then
        // no "+n" is sent for that event.
        for (int f = 0; f < 4 && ok; ++f) {
            const std::optional<int> n = Decimal(
                m_s.Value(TPage::Sh, QLatin1String(kLoopEventFields[f]) + QString::number(e)));
            const QString digits = n ? QString::number(*n) : QString();
            ok = n && *n >= 0 && digits.size() <= kLoopEventWidths[f];
            arg += digits.rightJustified(kLoopEventWidths[f], QLatin1Char('0'));
        }
        if (!ok) {
            m_s.Colour(label, kRed);
            continue;
        }
        // The command is the event index, the padded parts and one trailing '0'.
        m_s.ExchangeAndMark(QStringLiteral("+n") + Hex(e - 1, 2) + arg + QLatin1Char('0'), label,
                            value);
    }
    m_s.WriteParam(m_s.Value(TPage::Sh, QStringLiteral("etSMS")), QStringLiteral("+l"),
                   t(QStringLiteral("lbSMS")));
}
