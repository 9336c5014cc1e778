#pragma once

#include <QString>
#include <QStringList>

// The device's own answer words ("OK", "ERROR", "IGN", "NOK"). The device sends
// them as words of their own in upper case, while values may hold the same
// letters ("book.ru", "design.net"), so they count only as whole words: not
// next to a letter or digit. "OK" thus never matches the refusal "NOK".
namespace replywords {

inline const QString kOk = QStringLiteral("OK");
inline const QString kError = QStringLiteral("ERROR");
inline const QString kIgnored = QStringLiteral("IGN");
inline const QString kRefused = QStringLiteral("NOK");

bool IsReplyWord(const QString& text);
// Position of the first whole-word occurrence of word in text at or after from, or -1.
qsizetype IndexOfWord(const QString& text, const QString& word, qsizetype from = 0);
bool HasWord(const QString& text, const QString& word);
// A reply word as a whole word; any other text without regard to case.
bool Holds(const QString& reply, const QString& expected);
bool HoldsAny(const QString& reply, const QStringList& expected);
// "ERROR" or "IGN": the device could not take the command, and a wait for its
// answer ends at once.
bool FailsEarly(const QString& reply);

} // namespace replywords
