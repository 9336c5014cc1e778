/*
 * Runs the GSM batch program through RunBatchProcess, mostly against its built-in demo device, and
 * checks its results. The tests cover the identify output and a read-all, edit, write-all cycle
 * whose sent frames are read back from the log. They also cover the binary layout of the history
 * spreadsheet and the exit status and message of each failure case.
 */
#include "gsm/shell/GsmBatch.h"
#include "common/IniFile.h"

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include "support/BatchProcess.h"

#include <gtest/gtest.h>

namespace {

using Result = BatchResult;

Result RunGsm(const QStringList& args) {
    return RunBatchProcess(QStringLiteral(VELKOR_GSM_PROGRAM), args);
}

// Reads a little-endian 16-bit word; each byte is cast to quint8 first so that a byte above 0x7F
// does not sign-extend, e.g. bytes 04 02 give 0x0204.
quint16 WordAt(const QByteArray& b, qsizetype at) {
    return static_cast<quint8>(b[at]) | static_cast<quint8>(b[at + 1]) << 8;
}

TEST(GsmBatch, IdentifiesTheDemoDevice) {
    const Result r = RunGsm({"--demo", "identify"});
    EXPECT_EQ(r.status, gsmbatch::kOk) << r.err.toStdString();
    // identify prints the version string, then its digits alone.
    EXPECT_EQ(r.out, "REV 11.003.000\n11003000\n");
}

TEST(GsmBatch, ReadAllThenWriteAllCarriesTheFileValues) {
    QTemporaryDir dir;
    const QString file = dir.filePath("s.ini");
    Result r = RunGsm({"--demo", "read-all", file});
    ASSERT_EQ(r.status, gsmbatch::kOk) << r.err.toStdString();
    {
        IniFile ini(file);
        EXPECT_EQ(ini.ReadString("Common", "ObjNum"), "0050");
        EXPECT_EQ(ini.ReadString("GPRS", "ServerPort"), "3056");
        EXPECT_EQ(ini.ReadString("Channels", "Pause1"), "6");
        EXPECT_EQ(ini.ReadString("formSh", "seCode1"), "130");
        // 300 is sent as four hex digits ("+a012C", 0x12C = 300) and object 77 as "+O0077", as the
        // log checks below expect.
        ini.WriteString("GPRS", "PauseGPRS", "300");
        ini.WriteString("Common", "ObjNum", "77");
        ASSERT_TRUE(ini.Save());
    }
    const QString log = dir.filePath("log.txt");
    r = RunGsm({"--demo", "--log", log, "write-all", file});
    EXPECT_EQ(r.status, gsmbatch::kOk) << r.err.toStdString();
    QFile f(log);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray text = f.readAll();
    EXPECT_TRUE(text.contains("-> +a012C\r\n"));
    EXPECT_TRUE(text.contains("-> +O0077\r\n"));
    EXPECT_TRUE(text.contains("-> +J\r\n"));
}

TEST(GsmBatch, HistoryIsTheNewestWindowAsASpreadsheet) {
    QTemporaryDir dir;
    const QString file = dir.filePath("h.xls");
    const Result r = RunGsm({"--demo", "history", file});
    ASSERT_EQ(r.status, gsmbatch::kOk) << r.err.toStdString();
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray b = f.readAll();
    // The first 18 bytes are compared as a fixed header.
    EXPECT_EQ(b.left(18), QByteArray::fromHex("090808000000100000000000"
                                              "42000200E304"));
    int labels = 0;
    qsizetype at = 18;
    QByteArray firstIndex;
    // Walks consecutive records of type 0x0204; each occupies 4 bytes plus the length stored at
    // at+2, and the text's length sits at at+10 with the text itself from at+12.
    while (WordAt(b, at) == 0x0204) {
        // Row 1, column 0 is the index cell of the newest record.
        if (WordAt(b, at + 4) == 1 && WordAt(b, at + 6) == 0)
            firstIndex = b.mid(at + 12, WordAt(b, at + 10));
        at += 4 + WordAt(b, at + 2);
        ++labels;
    }
    // 11 columns over 33 rows: the title row and one window of 32 records.
    EXPECT_EQ(labels, 11 * 33);
    // After the last label, exactly these four bytes must end the file.
    EXPECT_EQ(b.mid(at), QByteArray::fromHex("0A000000"));
    EXPECT_EQ(firstIndex, "119"); // the demo device has written 120 records
}

TEST(GsmBatch, FailuresHaveTheirExitStatus) {
    QTemporaryDir dir;
    QFile bad(dir.filePath("bad.ini"));
    ASSERT_TRUE(bad.open(QIODevice::WriteOnly));
    // A file with only an unrelated section gives no page settings to write.
    bad.write("[Other]\nx=1\n");
    bad.close();
    struct Case {
        QStringList args;
        int status;
        const char* err;
    };
    // Each case pairs arguments with the exit status and a fragment of the error text expected on
    // standard error.
    const Case cases[] = {
        {{"--demo", "--password", "9999", "identify"},
         gsmbatch::kConnectFailed,
         "ОШИБКА! НЕ верный пароль!"},
        {{"--port", dir.filePath("none"), "identify"},
         gsmbatch::kConnectFailed,
         "Ошибка при открытии COM порта"},
        {{"--demo", "write-all", bad.fileName()}, gsmbatch::kUsage, "no page settings"},
        {{"--demo", "write-all", dir.filePath("missing.ini")},
         gsmbatch::kUsage,
         "no such settings file"},
        {{"--demo", "--port", "x", "identify"}, gsmbatch::kUsage, "either --port"},
        {{"--demo", "reboot"}, gsmbatch::kUsage, "unknown command"},
    };
    for (const Case& c : cases) {
        const Result r = RunGsm(c.args);
        EXPECT_EQ(r.status, c.status) << c.args.join(' ').toStdString();
        EXPECT_TRUE(r.err.contains(QString::fromUtf8(c.err))) << r.err.toStdString();
    }
}

} // namespace
