#include "sim/ValueRules.h"

#include <QRegularExpression>

#include <cctype>

namespace rules {

namespace {

constexpr int kHexOff = 0xFFFF;
constexpr int kMinutesPerDay = 24 * 60;
constexpr int kMaxPortDigits = 5;

bool IsHex(const QString& text) {
    if (text.isEmpty())
        return false;
    for (QChar c : text)
        if (c.unicode() > 0x7F || !std::isxdigit(static_cast<unsigned char>(c.toLatin1())))
            return false;
    return true;
}

bool Matches(const QString& pattern, const QString& text) {
    const QRegularExpression re(QRegularExpression::anchoredPattern(pattern));
    return re.match(text).hasMatch();
}

} // namespace

int HexValue(const QString& text) {
    if (!IsHex(text) || text.size() > 7)
        return -1;
    return text.toInt(nullptr, 16);
}

ValueRule HexBytes(int count) {
    return HexBytesIn(count, 0x00, 0xFF);
}

ValueRule HexBytesIn(int count, int lo, int hi) {
    return [=](const QString& v) -> std::optional<QString> {
        if (v.size() != 2 * count || !IsHex(v))
            return std::nullopt;
        for (int i = 0; i < count; ++i) {
            const int b = HexValue(v.mid(2 * i, 2));
            if (b < lo || b > hi)
                return std::nullopt;
        }
        return v.toUpper();
    };
}

ValueRule HexWordIn(int lo, int hi, bool allowOff) {
    return [=](const QString& v) -> std::optional<QString> {
        if (v.size() != 4)
            return std::nullopt;
        const int w = HexValue(v);
        if (w < 0 || ((w < lo || w > hi) && !(allowOff && w == kHexOff)))
            return std::nullopt;
        return v.toUpper();
    };
}

ValueRule Flag() {
    return OneOf({QStringLiteral("00"), QStringLiteral("FF")});
}

ValueRule OneOf(const QStringList& codes) {
    return [=](const QString& v) -> std::optional<QString> {
        const QString up = v.toUpper();
        if (!codes.contains(up))
            return std::nullopt;
        return up;
    };
}

ValueRule Text(int maxLength) {
    return [=](const QString& v) -> std::optional<QString> {
        if (v.size() > maxLength)
            return std::nullopt;
        for (QChar c : v)
            if (c.unicode() < 0x20 || c.unicode() == 0x7F)
                return std::nullopt;
        return v;
    };
}

ValueRule Digits(int count) {
    return [=](const QString& v) -> std::optional<QString> {
        if (!Matches(QStringLiteral("[0-9]{%1}").arg(count), v))
            return std::nullopt;
        return v;
    };
}

ValueRule DecimalIn(int lo, int hi) {
    return [=](const QString& v) -> std::optional<QString> {
        if (!Matches(QStringLiteral("[0-9]{1,%1}").arg(kMaxPortDigits), v))
            return std::nullopt;
        const int n = v.toInt();
        if (n < lo || n > hi)
            return std::nullopt;
        return v;
    };
}

ValueRule LettersDigits(int count) {
    return [=](const QString& v) -> std::optional<QString> {
        if (!Matches(QStringLiteral("[0-9A-Za-z]{%1}").arg(count), v))
            return std::nullopt;
        return v;
    };
}

ValueRule InputEvent() {
    return [](const QString& v) -> std::optional<QString> {
        // Qualifier 1 new event, 3 restore, 6 previously reported.
        if (!Matches(QStringLiteral("[136][0-9]{3}[0-9]{2}[0-9]{3}0"), v))
            return std::nullopt;
        return v;
    };
}

ValueRule ExtendedChannel() {
    return [](const QString& v) -> std::optional<QString> {
        if (!Matches(QStringLiteral("[1-8][1-8](0000|0002|0102|0001|0101|1001|1011|0003|0103|"
                                    "0004|0104|0007|0107)=[0-9+wW,*#]{0,30}"),
                     v))
            return std::nullopt;
        return v;
    };
}

ValueRule CompactChannel() {
    return [](const QString& v) -> std::optional<QString> {
        if (!Matches(QStringLiteral("1[0-9Aa][0-9A-Fa-f]{10}[0-9+,]{0,14}"), v))
            return std::nullopt;
        return v.left(12).toUpper() + v.mid(12);
    };
}

ValueRule AutoTestTimes() {
    return [](const QString& v) -> std::optional<QString> {
        if (v.size() != 12 || !IsHex(v))
            return std::nullopt;
        for (int i = 0; i < 3; ++i) {
            const int m = HexValue(v.mid(4 * i, 4));
            if (m >= kMinutesPerDay && m != kHexOff)
                return std::nullopt;
        }
        return v.toUpper();
    };
}

} // namespace rules
