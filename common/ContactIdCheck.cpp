/*
 * Computes the hex digit that brings the fifteen characters' sum up to a multiple of 15.
 */
#include "common/ContactIdCheck.h"

namespace contactid {

QChar CheckDigit(const QString& fifteen) {
    int sum = 0;
    for (const QChar c : fifteen) {
        if (c == QLatin1Char('0')) {
            sum += 10;
            continue;
        }
        const char16_t u = c.toUpper().unicode();
        if (u >= '1' && u <= '9')
            sum += u - '0';
        else if (u >= 'A' && u <= 'F')
            sum += u - 'A' + 10;
    }
    // A sum of 30 gives 15 - 0 = 15, so "F"; the result is never "0".
    return QString::number(15 - sum % 15, 16).toUpper().at(0);
}

} // namespace contactid
