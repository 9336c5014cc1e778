#pragma once

#include <QChar>
#include <QString>

namespace contactid {
// The check digit of the first fifteen characters of a Contact ID message:
// "0" counts 10, every other character its hexadecimal value (a non-hex
// character counts 0); the digit is 15 - (sum mod 15), upper-case hex 1..F.
QChar CheckDigit(const QString& fifteen);
} // namespace contactid
