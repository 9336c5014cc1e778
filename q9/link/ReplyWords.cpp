/*
 * Matches replies against expected texts. The device's answer words count only as whole words,
 * bounded by the text's ends or by characters that are neither letters nor digits. They are sought
 * case-sensitively once the expected text is upper-cased. Any other expected text matches as a
 * case-insensitive substring.
 */
#include "q9/link/ReplyWords.h"

namespace replywords {

namespace {
bool IsWordChar(QChar c) { return c.isLetterOrNumber(); }
} // namespace

bool IsReplyWord(const QString& text) {
    return text == kOk || text == kError || text == kIgnored || text == kRefused;
}

qsizetype IndexOfWord(const QString& text, const QString& word, qsizetype from) {
    if (word.isEmpty())
        return -1;
    // A hit next to a letter or digit is skipped and the search resumes one character on: in "NOK
    // OK" the "OK" at 1 is rejected and the one at 4 is returned.
    for (qsizetype at = from; (at = text.indexOf(word, at, Qt::CaseSensitive)) >= 0; ++at) {
        const qsizetype end = at + word.size();
        const bool alone = (at == 0 || !IsWordChar(text[at - 1])) &&
                           (end == text.size() || !IsWordChar(text[end]));
        if (alone)
            return at;
    }
    return -1;
}

bool HasWord(const QString& text, const QString& word) { return IndexOfWord(text, word) >= 0; }

bool Holds(const QString& reply, const QString& expected) {
    const QString word = expected.toUpper();
    if (IsReplyWord(word))
        return HasWord(reply, word);
    return reply.contains(expected, Qt::CaseInsensitive);
}

bool HoldsAny(const QString& reply, const QStringList& expected) {
    for (const QString& e : expected)
        if (Holds(reply, e))
            return true;
    return false;
}

bool FailsEarly(const QString& reply) { return HasWord(reply, kError) || HasWord(reply, kIgnored); }

} // namespace replywords
