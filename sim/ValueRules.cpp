/*
 * Builds the validators for parameter values. Each factory returns a closure that captures its
 * bounds by value and, given a text, either refuses it with nullopt or returns the form to store,
 * upper-cased wherever the value is hex. Most rules first check the length and the hex digits
 * through IsHex, then read bytes or words with HexValue and test their ranges. The pattern rules
 * go through Matches, which requires the whole text to fit.
 */
#include "sim/ValueRules.h"

#include <QRegularExpression>

#include <cctype>

namespace rules {

namespace {

// Marks a word or time that is switched off; HexWordIn (with allowOff) and AutoTestTimes accept it
// even outside their ranges.
constexpr int kHexOff = 0xFFFF;
constexpr int kMinutesPerDay = 24 * 60;
constexpr int kMaxPortDigits = 5;

// Accepts only ASCII hex digits and refuses empty text; the code point is checked first, so the
// result does not depend on how the locale classifies characters above 0x7F.
bool IsHex(const QString& text) {
    if (text.isEmpty())
        return false;
    for (QChar c : text)
        if (c.unicode() > 0x7F || !std::isxdigit(static_cast<unsigned char>(c.toLatin1())))
            return false;
    return true;
}

bool Matches(const QString& pattern, const QString& text) {
    // The anchored pattern must cover the whole text, so Digits(4) refuses 12345; the expression
    // is compiled again on every call.
    const QRegularExpression re(QRegularExpression::anchoredPattern(pattern));
    return re.match(text).hasMatch();
}

} // namespace

int HexValue(const QString& text) {
    // At most seven digits keeps the value below 0x10000000, so it fits an int; longer or non-hex
    // text gives -1.
    if (!IsHex(text) || text.size() > 7)
        return -1;
    return text.toInt(nullptr, 16);
}

ValueRule HexBytes(int count) {
    return HexBytesIn(count, 0x00, 0xFF);
}

ValueRule HexBytesIn(int count, int lo, int hi) {
    return [=](const QString& v) -> std::optional<QString> {
        // Example with count 2, lo 0 and hi 0x7F: 0a7f gives 0A7F, while 0a80 is refused because
        // of its second byte.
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
        // HexValue gives -1 for non-hex text, so one test covers both cases; with allowOff, FFFF
        // passes even when it lies outside lo..hi.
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
        // The value is upper-cased before the lookup, so codes given in lower case never match;
        // Flag takes ff and returns FF.
        const QString up = v.toUpper();
        if (!codes.contains(up))
            return std::nullopt;
        return up;
    };
}

ValueRule Text(int maxLength) {
    return [=](const QString& v) -> std::optional<QString> {
        // Length is counted in UTF-16 units. Control characters below 0x20 and DEL are refused;
        // anything else, non-ASCII included, is kept as typed, and empty text passes.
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
        // Accepts one to five digits, so no sign and no blanks. Leading zeros pass the range test
        // and stay in the returned text: 00080 within 1..65535 is kept as 00080.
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

// The pattern allows exactly ten digits: the qualifier, then three, two and three digits, then a
// final 0. The value is returned unchanged.
ValueRule InputEvent() {
    return [](const QString& v) -> std::optional<QString> {
        // Qualifier 1 new event, 3 restore, 6 previously reported.
        if (!Matches(QStringLiteral("[136][0-9]{3}[0-9]{2}[0-9]{3}0"), v))
            return std::nullopt;
        return v;
    };
}

ValueRule ExtendedChannel() {
    // Accepts two positions from 1 to 8, one of the listed four-digit codes, an =, then up to 30
    // of digits, +, w, W, comma, * and #, so the number may be empty. The value is returned as
    // typed, so a lower-case w stays lower-case.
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
        // Example: 1a00ff000000+123 passes. Its first twelve characters (1, then a digit or A,
        // then ten hex digits) are upper-cased and the number after them is kept, giving
        // 1A00FF000000+123.
        if (!Matches(QStringLiteral("1[0-9Aa][0-9A-Fa-f]{10}[0-9+,]{0,14}"), v))
            return std::nullopt;
        return v.left(12).toUpper() + v.mid(12);
    };
}

ValueRule AutoTestTimes() {
    return [](const QString& v) -> std::optional<QString> {
        if (v.size() != 12 || !IsHex(v))
            return std::nullopt;
        // Each four-digit word must be a minute of the day below 1440, or FFFF: 059F (1439) passes
        // and 05A0 (1440) is refused.
        for (int i = 0; i < 3; ++i) {
            const int m = HexValue(v.mid(4 * i, 4));
            if (m >= kMinutesPerDay && m != kHexOff)
                return std::nullopt;
        }
        return v.toUpper();
    };
}

ValueRule ExtendedInputReaction() {
    return [](const QString& v) -> std::optional<QString> {
        const int b = v.size() == 2 ? HexValue(v) : -1;
        // Only two hex digits whose high nibble is E pass: e5 gives E5, and F5 is refused.
        if (b < 0 || (b & 0xF0) != 0xE0)
            return std::nullopt;
        return v.toUpper();
    };
}

ValueRule CompactInputReaction() {
    return [](const QString& v) -> std::optional<QString> {
        const int b = v.size() == 2 ? HexValue(v) : -1;
        // Bit 6 must be set, bit 4 must be set exactly when bit 0 or 1 is, and bit 5 exactly when
        // bit 2 or 3 is. So 51 passes, while 41 is refused because bit 0 is set without bit 4.
        if (b < 0 || !(b & 0x40) || bool(b & 0x10) != bool(b & 0x03) ||
            bool(b & 0x20) != bool(b & 0x0C))
            return std::nullopt;
        return v.toUpper();
    };
}

ValueRule PhoneNumber(int maxLength, bool plus) {
    return [=](const QString& v) -> std::optional<QString> {
        const QString digits = plus ? QStringLiteral("[0-9+]") : QStringLiteral("[0-9]");
        // The whole value must be either one to three spaces or one to maxLength digits (with +
        // allowed anywhere when plus is set); empty text is refused.
        if (!Matches(QStringLiteral(" {1,3}|%1{1,%2}").arg(digits).arg(maxLength), v))
            return std::nullopt;
        return v;
    };
}

ValueRule SystemEvents() {
    return [](const QString& v) -> std::optional<QString> {
        if (v.size() != 18 || !IsHex(v))
            return std::nullopt;
        auto byte = [&](int i) { return HexValue(v.mid(2 * i, 2)); };
        constexpr int kMaxDelayUnits = 63 * 4;
        // Bytes 0 and 1 must be equal, and each at most 252 (FC) or exactly FF: FCFC passes, while
        // FDFD and FC00 are refused.
        const bool delayOk = byte(0) == byte(1) && (byte(0) <= kMaxDelayUnits || byte(0) == 0xFF);
        const bool restartOk = byte(2) == 0x00 || byte(2) == 0xFF;
        bool timesOk = true;
        for (int k = 0; k < 3; ++k) {
            // Each pair is an hour byte then a minute byte; FF FF means none, while FF with any
            // other minute is refused.
            const int hour = byte(3 + 2 * k), minute = byte(4 + 2 * k);
            timesOk = timesOk && ((hour == 0xFF && minute == 0xFF) || (hour < 24 && minute < 60));
        }
        if (!delayOk || !restartOk || !timesOk)
            return std::nullopt;
        return v.toUpper();
    };
}

ValueRule BatteryLogic() {
    return [](const QString& v) -> std::optional<QString> {
        if (v.size() != 8 || !IsHex(v))
            return std::nullopt;
        const int flag = HexValue(v.left(2));
        const int minutes = HexValue(v.mid(2, 2));
        // The minutes byte may be anything but FF. The last four digits are compared after
        // upper-casing, so 001effff passes and gives 001EFFFF.
        if ((flag != 0x00 && flag != 0xFF) || minutes == 0xFF ||
            v.mid(4).toUpper() != QLatin1String("FFFF"))
            return std::nullopt;
        return v.toUpper();
    };
}

ValueRule BatteryThresholds() {
    return [](const QString& v) -> std::optional<QString> {
        constexpr int kLowest = 950, kHighest = 1200;
        if (v.size() != 8 || !IsHex(v))
            return std::nullopt;
        for (int i = 0; i < 2; ++i) {
            // Both words must lie within 950..1200, and their order is not checked: 03B604B0 (950
            // and 1200) passes, while 03B5 (949) in either place is refused.
            const int t = HexValue(v.mid(4 * i, 4));
            if (t < kLowest || t > kHighest)
                return std::nullopt;
        }
        return v.toUpper();
    };
}

} // namespace rules
