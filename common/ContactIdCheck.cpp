#include "common/ContactIdCheck.h"

namespace contactid {

namespace {
constexpr int kModulus = 15;

int DigitValue(QChar c) {
    if (c == QLatin1Char('0'))
        return 10;
    const char16_t u = c.toUpper().unicode();
    if (u >= u'1' && u <= u'9')
        return u - u'0';
    if (u >= u'A' && u <= u'F')
        return u - u'A' + 10;
    return 0;
}
} // namespace

QChar CheckDigit(const QString& fifteen) {
    int sum = 0;
    for (QChar c : fifteen)
        sum += DigitValue(c);
    const int digit = kModulus - sum % kModulus;
    return QLatin1Char("0123456789ABCDEF"[digit]);
}

} // namespace contactid
