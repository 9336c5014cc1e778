#pragma once

#include <QChar>
#include <QString>

namespace contactid {

// The Contact ID check digit of the first fifteen characters: "0" counts 10,
// every other character its hexadecimal value (a non-hex character 0); the
// digit brings the sum of all sixteen to a multiple of 15, written 1..F.
QChar CheckDigit(const QString& fifteen);

} // namespace contactid
