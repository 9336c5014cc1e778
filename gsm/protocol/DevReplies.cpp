/*
 * Decodes the device's reply texts for the settings and history pages, without touching the link.
 * ValueOf takes the value out of a raw reply, and HexValue parses strict hex, which DecodeChannel
 * builds on to split a channel's fields. DecodeLoopEvent, DisplayTime, ParseRecordTime and
 * ContactIdChecksum split loop events, reorder a date string, parse a record's timestamp and give
 * a check digit. A failure gives nullopt, an empty string from ValueOf, or the input unchanged
 * from DisplayTime.
 */
#include "gsm/protocol/DevReplies.h"

#include "common/ContactIdCheck.h"

#include <QRegularExpression>

namespace devreplies {

// The text between the first '>' and the next CRLF: "x>1F00\r\n" gives "1F00". A reply with no
// '>', or no CRLF after it, gives an empty string.
QString ValueOf(const QString& reply) {
    const qsizetype gt = reply.indexOf(QLatin1Char('>'));
    if (gt < 0)
        return {};
    const qsizetype end = reply.indexOf(QLatin1String("\r\n"), gt + 1);
    if (end < 0)
        return {};
    return reply.mid(gt + 1, end - gt - 1);
}

std::optional<quint32> HexValue(const QString& text) {
    // One to eight ASCII hex digits only, which always fit quint32. The per-character check
    // rejects signs, spaces and a "0x" prefix.
    if (text.isEmpty() || text.size() > 8)
        return std::nullopt;
    bool ok = false;
    for (const QChar c : text)
        if (c.unicode() > 0x7F || !isxdigit(c.toLatin1())) // isxdigit takes no negative char
            return std::nullopt;
    const quint32 v = text.toUInt(&ok, 16);
    return ok ? std::optional<quint32>(v) : std::nullopt;
}

std::optional<ChannelValues> DecodeChannel(const QString& value) {
    // Positions 0..1 hold the way (high digit) and type (low digit), 2..3 the tries, 8..9 and
    // 10..11 the pause's low and high bytes, and 12 onward the phone. Positions 4..7 are not read.
    // Values shorter than 12 characters fail.
    const auto head = HexValue(value.left(2)), tries = HexValue(value.mid(2, 2)),
               low = HexValue(value.mid(8, 2)), high = HexValue(value.mid(10, 2));
    if (value.size() < 12 || !head || !tries || !low || !high)
        return std::nullopt;
    return ChannelValues{*head >> 4, *head & 0x0F, *tries, *high * 256 + *low, value.mid(12)};
}

std::optional<QStringList> DecodeLoopEvent(const QString& value) {
    // Each part of the width given in kLoopEventWidths must be decimal digits only; a value
    // shorter than 9 characters fails.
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

QString DisplayTime(const QString& deviceTime) {
    // "aa/bb/cc" with an optional ",rest" becomes "cc.bb.aa,rest"; anything else is returned as it
    // is.
    static const QRegularExpression kDate(QStringLiteral("^(\\d\\d)/(\\d\\d)/(\\d\\d)(,.*)?$"),
                                          QRegularExpression::DotMatchesEverythingOption);
    const QRegularExpressionMatch m = kDate.match(deviceTime);
    if (!m.hasMatch())
        return deviceTime;
    return m.captured(3) + QLatin1Char('.') + m.captured(2) + QLatin1Char('.') + m.captured(1) +
           m.captured(4);
}

std::optional<QDateTime> ParseRecordTime(const QString& record) {
    if (record.size() < 14)
        return std::nullopt;
    int f[6];
    for (int i = 0; i < 6; ++i) {
        // The first two characters are skipped, then six digit pairs give year, month, day, hour,
        // minute and second. isDigit also accepts non-ASCII digits, hence the extra '9' bound.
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
    // Impossible dates or times, such as month 13 or hour 25, give nothing.
    if (!date.isValid() || !time.isValid())
        return std::nullopt;
    return QDateTime(date, time);
}

QChar ContactIdChecksum(const QString& fifteen) {
    return contactid::CheckDigit(fifteen);
}

} // namespace devreplies
