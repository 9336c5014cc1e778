/*
 * Checks the code-page conversion: all 256 bytes survive decoding and encoding again, a Russian
 * text and its listed bytes convert both ways, and a character outside the page becomes a question
 * mark.
 */
#include "common/Cp1251.h"

#include <gtest/gtest.h>

TEST(Cp1251, EveryByteSurvivesDecodeThenEncode) {
    QByteArray all;
    for (int b = 0; b < 256; ++b)
        all.append(static_cast<char>(b));
    EXPECT_EQ(cp1251::encode(cp1251::decode(all)), all);
}

TEST(Cp1251, RussianTextMapsToItsCodePageBytes) {
    const QString text = QStringLiteral("Отмена ёЁ №");
    const QByteArray bytes("\xCE\xF2\xEC\xE5\xED\xE0 \xB8\xA8 \xB9");
    EXPECT_EQ(cp1251::encode(text), bytes);
    EXPECT_EQ(cp1251::decode(bytes), text);
}

TEST(Cp1251, CharacterOutsideTheCodePageBecomesQuestionMark) {
    EXPECT_EQ(cp1251::encode(QStringLiteral("a\u4E2Db")), QByteArray("a?b"));
}
