/*
 * Checks IniFile's loading, editing and saving. Untouched lines keep their bytes, and edits change
 * only their own line or append new keys and sections. Names match without regard to case, values
 * convert with fallbacks, and saving keeps file permissions and refuses to overwrite a file that
 * could not be read. ReadBytes and WriteBytes work on the file directly, so the tests can compare
 * raw bytes.
 */
#include "common/Cp1251.h"
#include "common/IniFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// Uses EXPECT rather than ASSERT because gtest's fatal assertions can only be used in functions
// that return void.
QByteArray ReadBytes(const QString& path) {
    QFile f(path);
    EXPECT_TRUE(f.open(QIODevice::ReadOnly));
    return f.readAll();
}

void WriteBytes(const QString& path, const QByteArray& bytes) {
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

} // namespace

TEST(IniFile, RoundTripKeepsUntouchedSectionByteForByte) {
    QTemporaryDir dir;
    const QString path = dir.filePath("current.ini");
    // An untouched section with odd spacing, a comment, Cyrillic and a broken line.
    const QByteArray update = "[Update]\r\nUpdatePanelVersion = 11.004.335 \r\n; \xEF\xF0\xE8\xEC\xE5\xF0\r\nbroken line\r\n";
    const QByteArray original = "[FormCommon]\r\netObject=0050\r\n" + update;
    WriteBytes(path, original);

    // Constructing from a path loads the file; nothing is written until Save.
    IniFile ini(path);
    ini.WriteString("FormCommon", "etObject", QStringLiteral("1234"));
    ini.WriteString("FormCommon", "etName", QStringLiteral("Склад"));
    ini.WriteString("formGPRS", "etApn", "internet");
    ASSERT_TRUE(ini.Save());

    // The edited key is rewritten in place and the new key follows it inside its section. The new
    // section goes to the end with the file's CRLF line ends, and the non-ASCII name is written as
    // the listed single-byte codes.
    const QByteArray saved = ReadBytes(path);
    EXPECT_TRUE(saved.contains(update)) << saved.toStdString();
    EXPECT_TRUE(saved.startsWith("[FormCommon]\r\netObject=1234\r\netName=\xD1\xEA\xEB\xE0\xE4\r\n"));
    EXPECT_TRUE(saved.endsWith("[formGPRS]\r\netApn=internet\r\n"));

    // Reading back matches section and key names without regard to case, and Sections lists them
    // in file order.
    IniFile back(path);
    EXPECT_EQ(back.ReadString("formcommon", "ETNAME"), QStringLiteral("Склад"));
    EXPECT_EQ(back.Sections(), (QStringList{"FormCommon", "Update", "formGPRS"}));
}

TEST(IniFile, UnchangedFileSavesIdentically) {
    const QByteArray original = "top=1\n[A]\nx=1\n\n[B]\ny = 2\nno newline at end";
    IniFile ini;
    ini.LoadFromBytes(original);
    ini.WriteString("A", "x", "1");  // same value: the line keeps its bytes
    // Text before the first section, a blank line, spaces around the = and a missing final newline
    // all come back as they were.
    EXPECT_EQ(ini.ToBytes(), original);
}

// A file edited on two systems: the CR of a line in an LF file is the line's
// own, and saving again must not take it (or one more) away.
TEST(IniFile, MixedLineEndsSaveIdenticallyEveryTime) {
    const struct {
        QByteArray bytes;
        const char* value; // of [S] k
    } cases[] = {
        {"[S]\nk=1\r\nj=2\n", "1"},
        {"[S]\nk=1\r\r\n\r\n", "1\r"},
        {";\n\r\r\n[S]\r\nk= v \n", " v "},
        {"[S]\r\nk=1\r", "1"},
        {"[S]\r\n\r\nk=2\r\r\n", "2\r"},
    };
    // Each case must survive two rounds unchanged. A single CR before the LF, or at the end of the
    // file, ends the line, while a second CR, as in k=1\r\r\n, belongs to the value; spaces around
    // a value are kept.
    for (const auto& c : cases) {
        IniFile ini;
        ini.LoadFromBytes(c.bytes);
        EXPECT_EQ(ini.ToBytes(), c.bytes) << c.bytes.toStdString();
        EXPECT_EQ(ini.ReadString("S", "k"), QString::fromLatin1(c.value)) << c.bytes.toStdString();
        IniFile again;
        again.LoadFromBytes(ini.ToBytes());
        EXPECT_EQ(again.ToBytes(), c.bytes) << c.bytes.toStdString();
    }
}

TEST(IniFile, MissingFileReadsAsEmptyWithDefaults) {
    QTemporaryDir dir;
    IniFile ini(dir.filePath("absent.ini"));
    // A missing file loads as empty, and every read returns the default it is given.
    EXPECT_TRUE(ini.Sections().isEmpty());
    EXPECT_EQ(ini.ReadString("S", "k", "def"), "def");
    EXPECT_EQ(ini.ReadInteger("S", "k", 7), 7);
    EXPECT_FALSE(ini.ReadBool("S", "k", false));
    EXPECT_TRUE(ini.ReadBool("S", "k", true));
}

TEST(IniFile, ValuesConvertAsStoredOrFallBack) {
    IniFile ini;
    ini.LoadFromBytes("[S]\nb0=0\nb1=1\nb5=5\nbneg=-1\nbtxt=yes\nidx=-1\nhex=$1F\nbad=12a\n");
    struct Case {
        const char* key;
        bool boolValue;  // with default false
        int intValue;    // with default 99
    };
    const Case cases[] = {{"b0", false, 0},   {"b1", true, 1},     {"b5", true, 5},
                          {"bneg", true, -1}, {"btxt", false, 99}, {"idx", true, -1},
                          {"hex", true, 31},  {"bad", false, 99},  {"none", false, 99}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key);
        // Section names match without regard to case. A whole integer, decimal or hex after $,
        // converts, so $1F reads as 31; anything else, such as yes or 12a, falls back to the
        // default. ReadBool is true for any nonzero integer, -1 included.
        EXPECT_EQ(ini.ReadBool("s", c.key, false), c.boolValue);
        EXPECT_EQ(ini.ReadInteger("S", c.key, 99), c.intValue);
    }
}

TEST(IniFile, BrokenLinesLoadWhatTheyCan) {
    IniFile ini;
    // Lines that cannot be parsed are skipped while later lines still load. [] starts a section
    // with an empty name, and a value keeps everything after the first =, as in key=a=b.
    ini.LoadFromBytes("garbage before sections\n[S\n=novalue\n[Good]\nk=v\n[]\n==\nkey=a=b\n");
    EXPECT_EQ(ini.ReadString("Good", "k"), "v");
    EXPECT_EQ(ini.ReadString("", "key"), "a=b");
    EXPECT_FALSE(ini.ValueExists("Good", ""));
}

TEST(IniFile, NamesAreCaseInsensitiveAndKeepFileOrder) {
    IniFile ini;
    ini.LoadFromBytes("[Connect]\nrb2=1\nrb1=0\n");
    // WriteBool stores 1 or 0. An existing key found under another case keeps its spelling and its
    // place, and a new key is appended with the spelling given.
    ini.WriteBool("CONNECT", "RB1", true);
    ini.WriteBool("connect", "rbWithAKB", false);
    EXPECT_EQ(ini.Keys("Connect"), (QStringList{"rb2", "rb1", "rbWithAKB"}));
    EXPECT_EQ(ini.ToBytes(), QByteArray("[Connect]\nrb2=1\nrb1=1\nrbWithAKB=0\n"));
    ini.DeleteKey("connect", "rb2");
    // Erasing a section that does not exist changes nothing.
    ini.EraseSection("nothing");
    EXPECT_EQ(ini.Keys("Connect"), (QStringList{"rb1", "rbWithAKB"}));
    ini.EraseSection("CONNECT");
    EXPECT_FALSE(ini.SectionExists("Connect"));
}

TEST(IniFile, NewFileIsTheOwnersOnlyAndAnOldOneKeepsItsPermissions) {
#ifdef Q_OS_WIN
    GTEST_SKIP() << "Windows has no owner, group and other bits; the user's folder guards the file";
#endif
    // Settings files hold the access code.
    const QFileDevice::Permissions kOwnerGroupOther(0x7077);  // without the "user" copies
    QTemporaryDir dir;
    const QString fresh = dir.filePath("current.ini");
    IniFile ini(fresh);
    ini.WriteString("FormCommon", "MKEdit", "1234");
    // A new file is made readable and writable by its owner only.
    ASSERT_TRUE(ini.Save());
    EXPECT_EQ(QFile::permissions(fresh) & kOwnerGroupOther, QFileDevice::ReadOwner | QFileDevice::WriteOwner);

    const QString shared = dir.filePath("shared.ini");
    WriteBytes(shared, "[A]\r\nx=1\r\n");
    const auto chosen = QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup;
    ASSERT_TRUE(QFile::setPermissions(shared, chosen));
    IniFile old(shared);
    old.WriteString("A", "x", "2");
    ASSERT_TRUE(old.Save());
    // An existing file keeps the permissions it had, and only the edited line changes.
    EXPECT_EQ(QFile::permissions(shared) & kOwnerGroupOther, chosen);
    EXPECT_EQ(ReadBytes(shared), QByteArray("[A]\r\nx=2\r\n"));
}

TEST(IniFile, SaveThatCannotWriteSaysWhyAndChangesNothing) {
    QTemporaryDir dir;
    const QString path = dir.filePath("current.ini");
    WriteBytes(path, "[A]\r\nx=1\r\n");
    IniFile ini(path);
    ini.WriteString("A", "x", "2");
    // The new target is inside a folder that does not exist, so Save must fail and give a reason,
    // while the original file keeps its old bytes.
    ini.SetFileName(dir.filePath("no-such-folder/current.ini"));
    QString error;
    EXPECT_FALSE(ini.Save(&error));
    EXPECT_FALSE(error.isEmpty());
    EXPECT_EQ(ReadBytes(path), QByteArray("[A]\r\nx=1\r\n"));
}

TEST(IniFile, UnreadableFileIsNeverSavedOver) {
    QTemporaryDir dir;
    // A folder where a file is expected cannot be read as one.
    const QString path = dir.filePath("current.ini");
    ASSERT_TRUE(QDir().mkdir(path));
    IniFile ini(path);
    // A path that exists but cannot be read sets LoadError. Save then refuses, its error includes
    // that reason, and the folder is left in place.
    EXPECT_FALSE(ini.LoadError().isEmpty());
    ini.WriteString("FormCommon", "etO", "0050");
    QString error;
    EXPECT_FALSE(ini.Save(&error));
    EXPECT_TRUE(error.contains(ini.LoadError()));
    EXPECT_TRUE(QFileInfo(path).isDir());
}
