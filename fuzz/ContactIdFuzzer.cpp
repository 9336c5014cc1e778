// Contact ID texts as the history records carry them.
#include "FuzzCheck.h"

#include "common/ContactID.h"
#include "common/ContactIdCheck.h"
#include "common/Cp1251.h"

#include <QRegularExpression>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // Decoding any bytes as Windows-1251 gives the text, and the constructor must keep it
    // unchanged.
    const QString text = cp1251::decode(fuzz::Bytes(data, size));
    const TContactID id(text);
    FUZZ_CHECK(id.Text() == text);
    FUZZ_CHECK(id.Account() == text.left(4));
    FUZZ_CHECK(id.EventCode().size() <= 3 && id.Partition().size() <= 2 && id.Zone().size() <= 3);
    FUZZ_CHECK(id.Qualifier() == (text.size() > 6 ? text[6] : QChar()));

    // The digit is computed on at most 15 characters and is always 1-9 or A-F, never "0".
    const QChar check = contactid::CheckDigit(text.left(15));
    FUZZ_CHECK((check >= QLatin1Char('1') && check <= QLatin1Char('9')) ||
               (check >= QLatin1Char('A') && check <= QLatin1Char('F')));
    if (id.CheckDigitValid()) {
        FUZZ_CHECK(text.size() >= 16);
        // The dialer's form accepts whatever the full form does.
        FUZZ_CHECK(id.CompactCheckDigitValid());
    }
    if (id.CompactCheckDigitValid())
        FUZZ_CHECK(text[15].toUpper() == check || (text[15] == QLatin1Char('0') &&
                                                   check == QLatin1Char('A')));
    static const QRegularExpression kAllowed(
        QRegularExpression::anchoredPattern(QStringLiteral("[0-9A-F+,/:>]*")));
    // CharactersValid must agree with the anchored pattern, which also matches an empty text.
    FUZZ_CHECK(id.CharactersValid() == kAllowed.match(text).hasMatch());
    // Appending the computed check digit makes any fifteen characters valid.
    if (text.size() >= 15)
        FUZZ_CHECK(TContactID(text.left(15) + check).CheckDigitValid());
    return 0;
}
