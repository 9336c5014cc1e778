/*
 * Tests TMsgFile, a table loaded from a Windows-1251 text file in which each line holding a bar
 * becomes a row of bar-separated fields. A fixture writes the given text or bytes to a fresh
 * numbered file in a temporary folder and loads it, so every case reads its own file. The key
 * lookups MessageTextOf, BackColorOf and FontColorOf take each field from the first row with that
 * exact key whose field is non-empty. When no row supplies a field they fall back to a single
 * blank, white and black. ParseColor accepts decimal or dollar-prefixed hex within 32 bits. The
 * ShippedMessages fixture checks the real Messages.txt from the source tree against these rules.
 */
#include "common/MsgFile.h"

#include "common/Cp1251.h"
#include "common/Exception.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QSet>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <limits>

namespace {

// Back colour returned when no row supplies one.
constexpr int White = 0xFFFFFF;
// Font colour returned when no row supplies one.
constexpr int Black = 0x000000;
constexpr int Red = 0x0000FF;

// Uses ASSERT, so a failure returns from this helper only; the calling test goes on to load
// whatever was written.
void WriteBytes(const QString& path, const QByteArray& bytes) {
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly)) << path.toStdString();
    ASSERT_EQ(f.write(bytes), bytes.size());
}

// Writes the text in Windows-1251 to a fresh file and loads it.
class MsgFileFixture : public ::testing::Test {
protected:
    // The text is encoded to Windows-1251 first, matching what LoadFromFile decodes.
    TMsgFile Load(const QString& text) { return LoadBytes(cp1251::encode(text)); }

    TMsgFile LoadBytes(const QByteArray& bytes) {
        // m_files numbers each file, so repeated loads within one test never reuse a path.
        const QString path = m_dir.filePath(QStringLiteral("Messages%1.txt").arg(m_files++));
        WriteBytes(path, bytes);
        TMsgFile table;
        // Open failures come out as a TException, as the failing-open test expects.
        table.LoadFromFile(path);
        return table;
    }

    QTemporaryDir m_dir;
    int m_files = 0;
};

} // namespace

// Each case gives the file text, the key asked for, and the expected text, back colour and font
// colour; for example, "1301|Тревога|$0000FF|0" gives back 0x0000FF and font 0.
TEST_F(MsgFileFixture, LookupsFollowTheFirstRowThatHasTheAskedField) {
    struct Case {
        const char* what;
        QString file;
        QString key;
        QString text;
        int back;
        int font;
    };
    // A key that is not found yields a single blank as its text, not an empty string; keys compare
    // exactly, with no trimming or case folding.
    const Case cases[] = {
        {"four fields", "1301|Тревога|$0000FF|0", "1301", "Тревога", Red, Black},
        {"decimal colours", "1301|Тревога|255|16777215", "1301", "Тревога", Red, White},
        {"empty text taken from a later row, colour from the first", "1301||255\n1301|Тревога",
         "1301", "Тревога", 255, Black},
        {"empty last field skipped for a later row", "1301|Тревога|\n1301|Другой|$00FF00|$FFFFFF",
         "1301", "Тревога", 0x00FF00, White},
        {"empty last field with no later row gives defaults", "1301|Тревога|", "1301", "Тревога",
         White, Black},
        {"rows of other keys do not lend fields", "1303||\n1301|Тревога|$0000FF|$FFFFFF", "1303",
         " ", White, Black},
        {"unknown key", "1301|Тревога|$0000FF|$FFFFFF", "6021", " ", White, Black},
        {"key with a leading blank never matches", " 1301|Тревога|$0000FF|$FFFFFF", "1301", " ",
         White, Black},
        {"key with a trailing blank never matches", "1301 |Тревога|$0000FF|$FFFFFF", "1301", " ",
         White, Black},
        {"blank-padded key is found when asked exactly", " 1301|Тревога|$0000FF|$FFFFFF", " 1301",
         "Тревога", Red, White},
        {"keys compare with case", "abcd|Малые|$0000FF|$FFFFFF", "ABCD", " ", White, Black},
        {"blanks belong to the text", "1301| Тревога |", "1301", " Тревога ", White, Black},
        {"a lone blank is a text", "1301| \n1301|Тревога", "1301", " ", White, Black},
        {"broken colour gives the default without looking further",
         "1301|Тревога|red|blue\n1301|Другой|$0000FF|$FFFFFF", "1301", "Тревога", White, Black},
        {"colours with padding blanks", "1301|Тревога| $0000FF | 16777215", "1301", "Тревога", Red,
         White},
    };
    // Each case loads into a file of its own, so the cases cannot see each other's rows.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const TMsgFile table = Load(c.file);
        EXPECT_EQ(table.MessageTextOf(c.key), c.text);
        EXPECT_EQ(table.BackColorOf(c.key), c.back);
        EXPECT_EQ(table.FontColorOf(c.key), c.font);
    }
}

// A nullopt case must be rejected. Hex may carry extra leading zeros ("$000000000FF" gives 0xFF),
// and "$FFFFFFFF" wraps to -1. Values beyond 32 bits, a sign after the dollar, a "0x" prefix and
// non-ASCII digits are all rejected.
TEST(MsgFile, ParsesColoursAsDecimalOrDollarHex) {
    struct Case {
        QString text;
        std::optional<int> value;
    };
    const Case cases[] = {
        {"0", 0},
        {"255", 255},
        {"+5", 5},
        {"-1", -1},
        {"2147483647", std::numeric_limits<int>::max()},
        {"-2147483648", std::numeric_limits<int>::min()},
        {"$0000FF", 0x0000FF},
        {"$ff", 0xFF},
        {"$80FF80", 0x80FF80},
        {"$000000000FF", 0xFF},
        {"$FFFFFFFF", -1},
        {"\t$FF ", 0xFF},
        {"", std::nullopt},
        {" ", std::nullopt},
        {"$", std::nullopt},
        {"-", std::nullopt},
        {"FF", std::nullopt},
        {"0x0000FF", std::nullopt},
        {"$0x12", std::nullopt},
        {"$-1", std::nullopt},
        {"$12G", std::nullopt},
        {"12a", std::nullopt},
        {"1 2", std::nullopt},
        {"2147483648", std::nullopt},
        {"-2147483649", std::nullopt},
        {"$100000000", std::nullopt},
        {"٣", std::nullopt}, // a digit, but not one a colour is written with
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text.toStdString());
        EXPECT_EQ(TMsgFile::ParseColor(c.text), c.value);
    }
}

// Comment and blank lines and lines without a bar add no row, a lone "|" makes a row of two empty
// fields, and fields keep their blanks.
TEST_F(MsgFileFixture, SplitsLinesOnBarsWithoutTrimming) {
    const TMsgFile table = Load(QStringLiteral("; comment line\n"
                                               "\n"
                                               "a|b|c|d|e\n"
                                               "no bar here\n"
                                               "|\n"
                                               " x | y ||\n"));
    // The three rows are "a|b|c|d|e", "|" and " x | y ||".
    ASSERT_EQ(table.RowCount(), 3);
    EXPECT_EQ(table.FieldAt(0, 0), "a");
    EXPECT_EQ(table.FieldAt(0, 4), "e"); // stored, though nothing reads it
    EXPECT_EQ(table.FieldAt(0, 5), "");
    EXPECT_EQ(table.FieldAt(1, 0), "");
    EXPECT_EQ(table.FieldAt(1, 1), "");
    EXPECT_EQ(table.FieldAt(1, 2), "");
    EXPECT_EQ(table.FieldAt(2, 0), " x ");
    EXPECT_EQ(table.FieldAt(2, 1), " y ");
    EXPECT_EQ(table.FieldAt(2, 3), "");
    // Each pick item is field 0, then ": ", then field 1 untouched, so the padded row gives " x :
    // y ".
    EXPECT_EQ(table.PickItems(), (QStringList{"a: b", ": ", " x :  y "}));

    // Negative or too-large indexes return empty instead of failing.
    EXPECT_EQ(table.FieldAt(-1, 0), "");
    EXPECT_EQ(table.FieldAt(3, 0), "");
    EXPECT_EQ(table.FieldAt(0, -1), "");
}

// Neither free text after a row nor trailing empty lines add rows.
TEST_F(MsgFileFixture, LineWithoutBarAddsNoRow) {
    EXPECT_EQ(Load("1301|Тревога\n").RowCount(), 1);
    EXPECT_EQ(Load("1301|Тревога\nТревога проникновения\n").RowCount(), 1);
    EXPECT_EQ(Load("1301|Тревога\n\n\n").RowCount(), 1);
}

// An empty file and a table that was never loaded both answer with the defaults.
TEST_F(MsgFileFixture, EmptyFileGivesNoRowsAndDefaults) {
    const TMsgFile table = Load(QString());
    EXPECT_EQ(table.RowCount(), 0);
    EXPECT_TRUE(table.PickItems().isEmpty());
    EXPECT_EQ(table.MessageTextOf("1301"), " ");
    EXPECT_EQ(table.BackColorOf("1301"), White);
    EXPECT_EQ(table.FontColorOf("1301"), Black);

    const TMsgFile unloaded;
    EXPECT_EQ(unloaded.RowCount(), 0);
    EXPECT_EQ(unloaded.MessageTextOf("1301"), " ");
}

TEST_F(MsgFileFixture, LineEndsAreNoPartOfTheLastField) {
    // CRLF, LF and no end at all in one file; a CR left on "$FFFFFF" would make it no colour.
    const TMsgFile table = Load(QStringLiteral("Комментарий\r\n"
                                               "1301|Тревога|$0000FF|$FFFFFF\r\n"
                                               "1303|Норма\n"
                                               "6021|Автоматический тест\r\n"
                                               "a\rb|c\r\r\n"
                                               "1401|Общая тревога"));
    // Five rows: the comment line has no bar, but "a\rb|c\r\r\n" does.
    ASSERT_EQ(table.RowCount(), 5);
    EXPECT_EQ(table.FontColorOf("1301"), White);
    EXPECT_EQ(table.MessageTextOf("1303"), "Норма");
    EXPECT_EQ(table.MessageTextOf("6021"), "Автоматический тест");
    // Only the line's own end is dropped.
    EXPECT_EQ(table.FieldAt(3, 0), "a\rb");
    // Of "c\r\r\n" only the closing "\r\n" is removed, so one CR stays in the field.
    EXPECT_EQ(table.FieldAt(3, 1), "c\r");
    EXPECT_EQ(table.MessageTextOf("1401"), "Общая тревога");
}

TEST_F(MsgFileFixture, ReadsWindows1251) {
    // "Тревога" in Windows-1251; as UTF-8 these bytes would not decode.
    const TMsgFile table = LoadBytes("1301|\xD2\xF0\xE5\xE2\xEE\xE3\xE0\r\n");
    EXPECT_EQ(table.MessageTextOf("1301"), QStringLiteral("Тревога"));
}

// Rows with a repeated key each get their own item, and an empty text still yields "1302: ".
TEST_F(MsgFileFixture, PickItemsListEveryRowInFileOrder) {
    const TMsgFile table = Load("1303|Норма|$00FF00\n"
                                "comment\n"
                                "1301|Тревога|$0000FF|$FFFFFF\n"
                                "1301|Повтор\n"
                                "1302|\n");
    EXPECT_EQ(table.PickItems(),
              (QStringList{"1303: Норма", "1301: Тревога", "1301: Повтор", "1302: "}));
}

// A second load discards the first file's rows instead of adding to them.
TEST_F(MsgFileFixture, LoadingReplacesTheTable) {
    TMsgFile table = Load("1301|Тревога\n1303|Норма\n");
    const QString path = m_dir.filePath("second.txt");
    WriteBytes(path, cp1251::encode("6021|Автоматический тест\n"));
    table.LoadFromFile(path);
    EXPECT_EQ(table.RowCount(), 1);
    EXPECT_EQ(table.MessageTextOf("1301"), " ");
    EXPECT_EQ(table.MessageTextOf("6021"), "Автоматический тест");
}

// Tried with a missing path and with a folder; the expected reason comes from QFile's own
// errorString for the same path, so it matches whatever the platform reports.
TEST_F(MsgFileFixture, FailingToOpenReportsPathAndReasonAndEmptiesTable) {
    const QString missing = m_dir.filePath("absent/Messages.txt");
    const QString folder = m_dir.path();
    for (const QString& path : {missing, folder}) {
        SCOPED_TRACE(path.toStdString());
        QFile probe(path);
        ASSERT_FALSE(probe.open(QIODevice::ReadOnly));
        const QString reason = probe.errorString();

        TMsgFile table = Load("1301|Тревога\n");
        try {
            table.LoadFromFile(path);
            ADD_FAILURE() << "no exception";
        } catch (const TException& e) {
            // The message shows the path with native separators.
            EXPECT_TRUE(e.Message().contains(QDir::toNativeSeparators(path))) << e.what();
            EXPECT_TRUE(e.Message().contains(reason)) << e.what();
        }
        // The rows loaded before the failed call are cleared, not kept.
        EXPECT_EQ(table.RowCount(), 0);
        EXPECT_EQ(table.MessageTextOf("1301"), " ");
    }
}

// Each pair converts both ways: the key is the device form with its first character moved to the
// end, so "3130" becomes "1303", and empty stays empty.
TEST(MsgFile, KeyAndDeviceFormAreRotationsOfEachOther) {
    struct Case {
        QString device;
        QString key;
    };
    const Case cases[] = {
        {"3130", "1303"}, {"1130", "1301"}, {"1602", "6021"}, {"3401", "4013"}, {"", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.device.toStdString());
        EXPECT_EQ(TMsgFile::KeyFromDeviceEvent(c.device), c.key);
        EXPECT_EQ(TMsgFile::DeviceEventFromKey(c.key), c.device);
    }
}

class ShippedMessages : public ::testing::Test {
protected:
    // The file is read twice: as raw bytes for the line-end checks, and through LoadFromFile for
    // the content checks.
    void SetUp() override {
        const QString path = QStringLiteral(VELKOR_SOURCE_DIR "/app/Messages.txt");
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly)) << path.toStdString();
        m_bytes = f.readAll();
        ASSERT_NO_THROW(m_table.LoadFromFile(path));
    }

    QByteArray m_bytes;
    TMsgFile m_table;
};

// Rows count from zero, so rows 25 and 26 are indexes 24 and 25.
TEST_F(ShippedMessages, LoopDefaultsAreRows25And26) {
    EXPECT_EQ(m_table.FieldAt(24, 0), "1301");
    EXPECT_EQ(m_table.FieldAt(25, 0), "1303");
    EXPECT_TRUE(m_table.PickItems().value(24).startsWith("1301: "));
    EXPECT_EQ(m_table.BackColorOf("1301"), Red);
}

TEST_F(ShippedMessages, AutoTestHasItsText) {
    // Decoded as Windows-1251, so a file saved as UTF-8 fails here.
    EXPECT_EQ(m_table.MessageTextOf("6021"), QStringLiteral("Автоматический тест"));
}

// Every key must be three digits followed by 1 or 3 and must appear once, with non-blank text, two
// parseable colours and no fifth field.
TEST_F(ShippedMessages, EveryRowIsAUniqueKeyWithTextAndColours) {
    static const QRegularExpression keyForm(QStringLiteral("^[0-9]{3}[13]$"));
    ASSERT_GT(m_table.RowCount(), 100);
    QSet<QString> keys;
    for (int row = 0; row < m_table.RowCount(); ++row) {
        const QString key = m_table.FieldAt(row, 0);
        SCOPED_TRACE(key.toStdString());
        EXPECT_TRUE(keyForm.match(key).hasMatch());
        EXPECT_FALSE(keys.contains(key));
        keys.insert(key);
        EXPECT_FALSE(m_table.FieldAt(row, 1).trimmed().isEmpty());
        EXPECT_TRUE(TMsgFile::ParseColor(m_table.FieldAt(row, 2)).has_value());
        EXPECT_TRUE(TMsgFile::ParseColor(m_table.FieldAt(row, 3)).has_value());
        EXPECT_EQ(m_table.FieldAt(row, 4), "");
    }
}

// Every LF must be part of a CRLF and the file must end with one; the first line has no bar, so it
// loads as no row.
TEST_F(ShippedMessages, LinesEndInCrLf) {
    ASSERT_TRUE(m_bytes.endsWith("\r\n"));
    EXPECT_EQ(m_bytes.count("\n"), m_bytes.count("\r\n"));
    EXPECT_FALSE(m_bytes.left(m_bytes.indexOf('\n')).contains('|')); // opens with a comment
}
