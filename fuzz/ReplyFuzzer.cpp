// Device replies: the value a reply carries and the answer words the links
// wait for.
#include "FuzzCheck.h"

#include "common/Cp1251.h"
#include "q9/link/ReplyWords.h"
#include "q9/protocol/Device.h"

namespace {

bool WordChar(QChar c) { return c.isLetterOrNumber(); }

void CheckWord(const QString& reply, const QString& word) {
    const qsizetype at = replywords::IndexOfWord(reply, word);
    FUZZ_CHECK(replywords::HasWord(reply, word) == (at >= 0));
    if (at >= 0) {
        FUZZ_CHECK(reply.mid(at, word.size()) == word);
        FUZZ_CHECK(at == 0 || !WordChar(reply[at - 1]));
        const qsizetype end = at + word.size();
        FUZZ_CHECK(end == reply.size() || !WordChar(reply[end]));
        // No earlier whole word, and a later search finds this one again.
        FUZZ_CHECK(replywords::IndexOfWord(reply, word, at) == at);
    }
    FUZZ_CHECK(replywords::Holds(reply, word.toLower()) == (at >= 0));

    const QString value = TDevice::ExtractValueOf(reply, word);
    FUZZ_CHECK(fuzz::Trimmed(value));
    FUZZ_CHECK(reply.contains(value));
    if (!value.isEmpty())
        FUZZ_CHECK(at >= 0);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QString reply = cp1251::decode(fuzz::Bytes(data, size));
    for (const QString& word : {replywords::kOk, replywords::kError, replywords::kIgnored,
                                replywords::kRefused})
        CheckWord(reply, word);
    FUZZ_CHECK(replywords::FailsEarly(reply) ==
               (replywords::HasWord(reply, replywords::kError) ||
                replywords::HasWord(reply, replywords::kIgnored)));
    // The modem's texts are not answer words: matched anywhere, in any case.
    FUZZ_CHECK(replywords::Holds(reply, QStringLiteral("CONNECT")) ==
               reply.contains(QStringLiteral("connect"), Qt::CaseInsensitive));
    FUZZ_CHECK(replywords::HoldsAny(reply, {QStringLiteral("NO CARRIER"), replywords::kOk}) ==
               (replywords::Holds(reply, QStringLiteral("NO CARRIER")) ||
                replywords::HasWord(reply, replywords::kOk)));
    FUZZ_CHECK(replywords::IsReplyWord(reply) ==
               (reply == "OK" || reply == "ERROR" || reply == "IGN" || reply == "NOK"));
    return 0;
}
