/*
 * Tests two shared helpers: contactid::CheckDigit over a fifteen-character message, and the biff
 * worksheet writer with its SaveFile. Labels walks the worksheet bytes the way a reader would: a
 * fixed 18-byte head, then records of type, length and body, read as little-endian words. The walk
 * stops at the first record of another type, and the bytes left over must be the fixed tail.
 */
#include "common/BiffWriter.h"
#include "common/ContactIdCheck.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

TEST(ContactIdCheck, ZeroCountsTenAndOtherCharactersTheirHexValue) {
    // Fifteen zeros count 10 each, a sum of 150, a multiple of 15, giving 'F'. Fifteen ones sum to
    // 15, also 'F'. Raising one digit to 2 adds one to the sum, giving 'E'.
    const std::pair<const char*, char> cases[] = {
        {"000000000000000", 'F'}, // 150 mod 15 = 0
        {"123418113001005", '5'}, {"FFFFFFFFFFFFFFF", 'F'}, {"fffffffffffffff", 'F'},
        {"1234181130010G5", 'F'}, // a non-hex character counts 0, where "0" counts 10
        {"111111111111111", 'F'}, {"211111111111111", 'E'},
    };
    for (const auto& [fifteen, digit] : cases)
        EXPECT_EQ(contactid::CheckDigit(QString::fromLatin1(fifteen)), QLatin1Char(digit))
            << fifteen;
}

struct Label {
    quint16 row, column;
    QByteArray text;
};

// Reads a 16-bit word with the low byte first.
quint16 WordAt(const QByteArray& b, qsizetype at) {
    return static_cast<quint8>(b[at]) | static_cast<quint8>(b[at + 1]) << 8;
}

// Walks the records the way a spreadsheet reader does.
std::vector<Label> Labels(const QByteArray& b, QByteArray* head) {
    std::vector<Label> labels;
    *head = b.left(18);
    qsizetype at = 18;
    while (at + 4 <= b.size()) {
        const quint16 type = WordAt(b, at), length = WordAt(b, at + 2);
        if (type != 0x0204)
            break;
        // Within a record, row and column sit at offsets 4 and 6, the text length at 10, and the
        // text starts at 12.
        labels.push_back(
            Label{WordAt(b, at + 4), WordAt(b, at + 6), b.mid(at + 12, WordAt(b, at + 10))});
        // The record length covers the 8 bytes before the text plus the text itself.
        EXPECT_EQ(length, labels.back().text.size() + 8);
        at += 4 + length;
    }
    EXPECT_EQ(b.mid(at), QByteArray::fromHex("0A000000"));
    return labels;
}

TEST(BiffWriter, CellsColumnByColumnWithTheCodePage) {
    // Cells are written column by column, so the second label is row 1, column 0; each non-ASCII
    // character takes a single byte, and an empty cell still yields a label.
    const QByteArray bytes = biff::Worksheet({{"№", "Время"}, {"7", ""}});
    QByteArray head;
    const std::vector<Label> labels = Labels(bytes, &head);
    EXPECT_EQ(head, QByteArray::fromHex("090808000000100000000000"
                                        "42000200E304"));
    ASSERT_EQ(labels.size(), 4u);
    EXPECT_EQ(labels[0].row, 0);
    EXPECT_EQ(labels[0].column, 0);
    EXPECT_EQ(labels[0].text, QByteArray("\xB9"));
    EXPECT_EQ(labels[1].row, 1);
    EXPECT_EQ(labels[1].column, 0);
    EXPECT_EQ(labels[2].column, 1);
    EXPECT_EQ(labels[2].text, QByteArray("\xC2\xF0\xE5\xEC\xFF"));
    EXPECT_TRUE(labels[3].text.isEmpty());
}

// A save into a missing folder fails with a message, and the file saved earlier keeps its bytes.
TEST(BiffWriter, SaveFileReportsAFolderItCannotWriteAndKeepsTheOldFile) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("h.xls"));
    QString error;
    ASSERT_TRUE(biff::SaveFile(path, "old", &error));
    EXPECT_FALSE(biff::SaveFile(dir.filePath(QStringLiteral("missing/h.xls")), "new", &error));
    EXPECT_FALSE(error.isEmpty());
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), QByteArray("old"));
}

} // namespace
