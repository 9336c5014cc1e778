/*
 * Shared helpers for the fuzz targets. FUZZ_CHECK prints the failed condition with its file and
 * line to stderr and then aborts. The fuzz namespace turns the fuzzer's raw buffer into a
 * QByteArray and has string tests for trimmed ends, decimal digits only and uppercase hex digits
 * only, which the targets use to state the properties they check.
 */
#pragma once

#include <QByteArray>
#include <QString>

#include <cstdio>
#include <cstdlib>

// A broken property is a crash to the fuzzer, which then keeps the input that
// broke it.
#define FUZZ_CHECK(condition)                                                                   \
    do {                                                                                        \
        if (!(condition)) {                                                                     \
            std::fprintf(stderr, "%s:%d: property does not hold: %s\n", __FILE__, __LINE__,     \
                         #condition);                                                           \
            std::abort();                                                                       \
        }                                                                                       \
    } while (0)

namespace fuzz {

// Copies the fuzzer's buffer into a new QByteArray, so the result stays valid after the fuzzer's
// own buffer changes.
inline QByteArray Bytes(const uint8_t* data, size_t size) {
    return QByteArray(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
}

// No blank or control character at either end.
inline bool Trimmed(const QString& s) {
    // An empty string counts as trimmed. Any code point up to 0x20 at either end fails, so a
    // space, tab, CR or LF at an edge is caught.
    return s.isEmpty() || (s.front().unicode() > 0x20 && s.back().unicode() > 0x20);
}

inline bool AllDigits(const QString& s) {
    // An empty string passes, so a caller that needs at least one digit must check the size
    // itself.
    for (QChar c : s)
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return false;
    return true;
}

inline bool UpperHex(const QString& s) {
    // Lowercase a to f fail, so this also checks that hex output was uppercased.
    for (QChar c : s)
        if (!((c >= QLatin1Char('0') && c <= QLatin1Char('9')) ||
              (c >= QLatin1Char('A') && c <= QLatin1Char('F'))))
            return false;
    return true;
}

} // namespace fuzz
