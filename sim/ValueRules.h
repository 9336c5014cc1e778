#pragma once

#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

// Checks a value written to a parameter and gives the form the device keeps
// (hex digits upper-cased); nothing when the device refuses the value.
using ValueRule = std::function<std::optional<QString>(const QString&)>;

namespace rules {

// count hex bytes as 2 * count digits, either case.
ValueRule HexBytes(int count);
// count hex bytes, each within lo..hi.
ValueRule HexBytesIn(int count, int lo, int hi);
// One hex word of four digits within lo..hi, or FFFF when allowOff.
ValueRule HexWordIn(int lo, int hi, bool allowOff = false);
// "00" on, "FF" off.
ValueRule Flag();
// One of the given hex codes.
ValueRule OneOf(const QStringList& codes);
// Free text of printable characters.
ValueRule Text(int maxLength);
// Exactly count decimal digits.
ValueRule Digits(int count);
// A decimal number within lo..hi, at most five digits.
ValueRule DecimalIn(int lo, int hi);
// Exactly count Latin letters or digits.
ValueRule LettersDigits(int count);
// Qualifier, event code, partition and zone, then a trailing "0".
ValueRule InputEvent();
// Direction, position, kind code, "=", number.
ValueRule ExtendedChannel();
// Kind code, ten timing digits, number.
ValueRule CompactChannel();
// Three auto-test times in minutes since midnight, FFFF for none.
ValueRule AutoTestTimes();

// Input reaction byte: extended firmware keeps bits 7-5 set and bit 4 clear;
// compact firmware keeps bit 6 set and bits 4 and 5 telling which input is used.
ValueRule ExtendedInputReaction();
ValueRule CompactInputReaction();
// A telephone number of digits (and "+" when plus), or only blanks for none.
ValueRule PhoneNumber(int maxLength, bool plus);
// pwlog: mains delay twice (15 s units, at most 63 minutes, FF off), restart
// flag, three auto-test times as hour and minute bytes (FFFF none).
ValueRule SystemEvents();
// AKBlog: discharge flag, fault time in minutes (00 off), FFFF.
ValueRule BatteryLogic();
// AKBtresh: two thresholds in hundredths of a volt, 9,50 to 12,00 V.
ValueRule BatteryThresholds();

// Value of a hex text, or -1 when it is not hex.
int HexValue(const QString& text);

} // namespace rules
