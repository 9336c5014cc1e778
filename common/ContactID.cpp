/*
 * Checks a contact ID text: its characters, and its sixteenth character against
 * contactid::CheckDigit of the first fifteen.
 */
#include "common/ContactID.h"

#include "common/ContactIdCheck.h"

namespace {
constexpr int kLength = 16;
}

bool TContactID::CharactersValid() const {
    // Empty text passes. Only upper-case letters A to F are accepted.
    for (QChar c : m_text) {
        const char16_t u = c.unicode();
        const bool ok = (u >= u'0' && u <= u'9') || (u >= u'A' && u <= u'F') || u == u'+' ||
                        u == u',' || u == u'/' || u == u':' || u == u'>';
        if (!ok)
            return false;
    }
    return true;
}

bool TContactID::CheckDigitValid() const {
    // Shorter texts fail, and characters after the sixteenth are not checked.
    if (m_text.size() < kLength)
        return false;
    return contactid::CheckDigit(m_text.left(kLength - 1)) == m_text[kLength - 1].toUpper();
}

bool TContactID::CompactCheckDigitValid() const {
    if (m_text.size() < kLength)
        return false;
    const QChar expected = contactid::CheckDigit(m_text.left(kLength - 1));
    const QChar stored = m_text[kLength - 1].toUpper();
    // A stored '0' is accepted only where the computed digit is 'A'. Any other stored digit must
    // match exactly.
    if (stored == QLatin1Char('0'))
        return expected == QLatin1Char('A');
    return expected == stored;
}
