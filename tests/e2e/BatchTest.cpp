/*
 * End-to-end tests of the batch program. Each run starts the built program as a separate process
 * through RunBatchProcess and checks its exit status, standard output and error text. Most runs
 * use --demo; others point --port at a simulator, at a silent pseudo-terminal, or at names that
 * cannot connect. Settings tests read-all into a file, edit its text, write-all it back with
 * --log, and look for the expected frames in the log, decoded from Windows-1251. batch::Parse is
 * also called in-process to check argument errors.
 */
#include "common/Cp1251.h"
#include "q9/shell/BatchRun.h"
#include "sim/PseudoTerminal.h"
#include "sim/Simulator.h"

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <functional>

#include "support/BatchProcess.h"

#include <gtest/gtest.h>

namespace {

using Result = BatchResult;

// VELKOR_Q9_PROGRAM is the path of the built program, supplied by the build.
Result RunProgram(const QStringList& args) {
    return RunBatchProcess(QStringLiteral(VELKOR_Q9_PROGRAM), args);
}

} // namespace

// The demo device's identity is printed one item per line.
TEST(Batch, IdentifiesTheDemoDevice) {
    const Result r = RunProgram({"--demo", "identify"});
    EXPECT_EQ(r.status, batch::kOk) << r.err.toStdString();
    EXPECT_EQ(r.out, "REV 11.004.335\nV 4\nB 335\nPIC18F67K22 M45PE16 with ADC\n");
}

// The log records the version read and the key frame with its digits masked, so "1234" showing up
// anywhere in it fails the test.
TEST(Batch, SendPrintsTheReplyAndTheLogHidesTheKey) {
    QTemporaryDir dir;
    const QString log = dir.filePath("log.txt");
    const Result r = RunProgram({"--demo", "--log", log, "send", "+o"});
    EXPECT_EQ(r.status, batch::kOk) << r.err.toStdString();
    EXPECT_EQ(r.out, "0050\n");
    QFile f(log);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QString text = cp1251::decode(f.readAll());
    EXPECT_TRUE(text.contains("Прочли версию\r\n\tREV 11.004.335\r\n"));
    EXPECT_TRUE(text.contains("\t+id****\r"));
    EXPECT_FALSE(text.contains("1234"));
}

// Connection problems must give kConnectFailed and bad files or commands kUsage; err only has to
// contain the given text, so whatever the system adds after the final colon of the refused
// connection is not pinned.
TEST(Batch, FailuresHaveTheirExitStatus) {
    struct Case {
        QStringList args;
        int status;
        QString err;
    };
    const Case cases[] = {
        {{"--demo", "--master-key", "9999", "identify"},
         batch::kConnectFailed,
         "Неверный мастер-ключ"},
        {{"--port", "/dev/velkor-no-such-port", "identify"},
         batch::kConnectFailed,
         "Ошибка подключения: Порт /dev/velkor-no-such-port не найден."},
        {{"--demo", "write-all", "/nonexistent/settings.txt"},
         batch::kUsage,
         "no such settings file"},
        {{"--demo", "frobnicate"}, batch::kUsage, "unknown command frobnicate"},
        {{"--port", "tcp://127.0.0.1:1", "identify"},
         batch::kConnectFailed,
         "Ошибка подключения: Нет связи с 127.0.0.1:1: "},
        {{"--demo", "write-all", VELKOR_SOURCE_README}, batch::kUsage, "no page settings in"},
        {{"--demo", "diff", VELKOR_SOURCE_README}, batch::kUsage, "no page settings in"},
        {{"--demo", "diff", "/nonexistent/device.ini"}, batch::kUsage, "no such settings file"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args.join(' ').toStdString());
        const Result r = RunProgram(c.args);
        EXPECT_EQ(r.status, c.status);
        EXPECT_TRUE(r.err.contains(c.err)) << r.err.toStdString();
    }
}

// An empty error marks a case that must parse; otherwise Parse returns nothing and sets exactly
// that message.
TEST(Batch, ArgumentsParseOrSayWhatIsWrong) {
    struct Case {
        QStringList args;
        QString error; // empty: parses
    };
    const Case cases[] = {
        {{"--demo", "identify"}, ""},
        {{"--port", "/dev/ttyUSB0", "--modem", "+79001234567", "--battery", "read-all", "a.txt"},
         ""},
        {{"identify"}, "give either --port NAME or --demo"},
        {{"--demo", "--port", "x", "identify"}, "give either --port NAME or --demo"},
        {{"--demo"}, "no command given"},
        {{"--demo", "read-all"}, "read-all needs an argument"},
        {{"--demo", "identify", "extra"}, "unexpected argument extra"},
        {{"--demo", "--speed", "identify"}, "unknown option --speed"},
        {{"--port"}, "--port needs a port name"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args.join(' ').toStdString());
        QString error;
        const auto options = batch::Parse(c.args, &error);
        EXPECT_EQ(options.has_value(), c.error.isEmpty());
        EXPECT_EQ(error, c.error);
    }
    // Every option at once, to check that each lands in its own field.
    QString error;
    const auto o = batch::Parse({"--port", "/dev/ttyUSB0", "--modem", "+7900", "--battery",
                                 "--master-key", "4321", "write-all", "a.txt"},
                                &error);
    ASSERT_TRUE(o);
    EXPECT_EQ(o->port, "/dev/ttyUSB0");
    EXPECT_EQ(o->modemNumber, "+7900");
    EXPECT_TRUE(o->battery);
    EXPECT_EQ(o->masterKey, "4321");
    EXPECT_EQ(o->command, "write-all");
    EXPECT_EQ(o->argument, "a.txt");
}

// read-all into a settings file, edit the file's text, write-all it back; the
// text read and the log of the write.
static std::pair<QByteArray, QByteArray>
ReadEditWrite(const std::function<void(QByteArray&)>& edit) {
    // The temporary folder lives only for this call, so both files are read before it returns; if
    // the settings file cannot be opened, an empty pair comes back and the callers' checks fail.
    QTemporaryDir dir;
    const QString settings = dir.filePath("q9.txt");
    Result r = RunProgram({"--demo", "read-all", settings});
    EXPECT_EQ(r.status, batch::kOk) << r.err.toStdString();
    QFile f(settings);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    const QByteArray read = f.readAll();
    f.close();
    QByteArray text = read;
    edit(text);
    // Opening write-only truncates, so the edited text replaces the file.
    EXPECT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(text);
    f.close();
    const QString log = dir.filePath("log.txt");
    r = RunProgram({"--demo", "--log", log, "write-all", settings});
    EXPECT_EQ(r.status, batch::kOk) << r.err.toStdString();
    QFile l(log);
    EXPECT_TRUE(l.open(QIODevice::ReadOnly));
    return {read, l.readAll()};
}

// Changing etO in the file must reach the device as a +o frame carrying the new value.
TEST(Batch, ReadAllThenWriteAllThroughTheSettingsFile) {
    const auto [read, written] =
        ReadEditWrite([](QByteArray& text) { text.replace("etO=0050", "etO=1A2B"); });
    EXPECT_TRUE(read.contains("[FormCommon]\r\netO=0050\r\n")) << read.toStdString();
    EXPECT_TRUE(read.contains("etDlit1400=100\r\n"));
    EXPECT_TRUE(written.contains("\t+o1A2B\r"));
}

// Nobody watches a batch run: the progress window stays unshown, so the
// platform is never asked to raise one.
TEST(Batch, ShowsNoWindow) {
    QTemporaryDir dir;
    const Result r = RunProgram({"--demo", "read-all", dir.filePath("q9.txt")});
    EXPECT_EQ(r.status, batch::kOk) << r.err.toStdString();
    // A "raise()" in the error output would mean the platform was asked to raise a window.
    EXPECT_FALSE(r.err.contains("raise()")) << r.err.toStdString();
}

// A line that goes away mid-read ends the run with the port's own words.
TEST(Batch, LostLineSaysWhyAndFailsTheConnection) {
    // The simulator closes its line after 30 frames, partway through read-all, and the run must
    // fail with the port's own message naming the port.
    SimOptions options;
    options.latencyMs = 0;
    options.baud = 0;
    Simulator sim(options);
    QString error;
    ASSERT_TRUE(sim.Start(&error)) << error.toStdString();
    sim.CloseAfterFrames(30);
    QTemporaryDir dir;
    const Result r = RunProgram({"--port", sim.PortName(), "read-all", dir.filePath("q9.txt")});
    EXPECT_EQ(r.status, batch::kConnectFailed) << r.err.toStdString();
    EXPECT_TRUE(r.err.contains(QStringLiteral("Порт %1 пропал").arg(sim.PortName())))
        << r.err.toStdString();
}

// A file just read matches the device, so diff prints nothing and exits with kOk. After one value
// changes, diff prints one tab-separated line (section, key, device value, file value) and exits
// with kParametersFailed.
TEST(Batch, DiffPrintsTheDifferencesAndSaysByItsStatus) {
    QTemporaryDir dir;
    const QString settings = dir.filePath("device.ini");
    Result r = RunProgram({"--demo", "read-all", settings});
    ASSERT_EQ(r.status, batch::kOk) << r.err.toStdString();
    r = RunProgram({"--demo", "diff", settings});
    EXPECT_EQ(r.status, batch::kOk) << r.err.toStdString();
    EXPECT_EQ(r.out, "");

    QFile f(settings);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    QByteArray text = f.readAll();
    f.close();
    text.replace("etO=0050", "etO=1A2B");
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(text);
    f.close();
    r = RunProgram({"--demo", "diff", settings});
    EXPECT_EQ(r.status, batch::kParametersFailed) << r.err.toStdString();
    EXPECT_EQ(r.out, "FormCommon\tetO\t0050\t1A2B\n");
}

// Edits on the loop, number and auto-test pages must turn into their frames in the write log; the
// read checks confirm first that those pages appear in the file.
TEST(Batch, EventPagesGoThroughTheSettingsFile) {
    const auto [read, written] = ReadEditWrite([](QByteArray& text) {
        text.replace("etLoopRes1=1\r\n", "etLoopRes1=12\r\n");
        text.replace("zadav=15\r\n", "zadav=20\r\n");
        text.replace("etN3=\r\n", "etN3=+79161234567\r\n");
    });
    for (const char* line :
         {"[FormLoops]\r\n", "etLoopRes1=1\r\n", "etLoopRes2=2\r\n", "[FormEnNumber]\r\n",
          "CheckBox1=", "[formATests]\r\n", "zadav=15\r\n", "ComboBox1=1\r\n", "cbH1=12\r\n"})
        EXPECT_TRUE(read.contains(line)) << line;
    for (const char* frame : {"\t+n001130010120\r", "\t+pwlog5050FF0C00FFFFFFFF\r",
                              "\t+phing2+79161234567\r", "\t+XE0\r"})
        EXPECT_TRUE(written.contains(frame)) << frame;
}

// Edits on the GPRS and ways pages must likewise produce their frames; the read checks pin the
// exact layout of the ways section.
TEST(Batch, GprsAndWaysPagesGoThroughTheSettingsFile) {
    const auto [read, written] = ReadEditWrite([](QByteArray& text) {
        text.replace("etSIM1IP=203.0.113.10", "etSIM1IP=10.1.1.1");
        text.replace("etP1=\r\n", "etP1=123w4\r\n");
        text.replace("cb1=0\r\n", "cb1=1\r\n");
    });
    EXPECT_TRUE(read.contains("[formGPRS]\r\n")) << read.toStdString();
    EXPECT_TRUE(read.contains("etSIM1IP=203.0.113.10\r\n"));
    EXPECT_TRUE(read.contains("[formWays]\r\nlan=0\r\ncb11=0\r\ncb12=0\r\nlnum=2\r\n"));
    EXPECT_TRUE(written.contains("\t+IPadr10.1.1.1\r"));
    EXPECT_TRUE(written.contains("\t+alphon0110002=123w4\r"));
}

// Nothing answers on the slave end, so connecting fails at the version read.
TEST(Batch, PortWhereNothingAnswersExitsWithTheVersionError) {
    PseudoTerminal silent; // a line with nobody at the other end
    ASSERT_TRUE(silent.Open());
    const Result r = RunProgram({"--port", silent.SlaveName(), "identify"});
    EXPECT_EQ(r.status, batch::kConnectFailed);
    EXPECT_TRUE(r.err.contains("Не смогли прочесть версию")) << r.err.toStdString();
}

// ---- firmware update

TEST(Batch, UpdateSaysWhyItDoesNothing) {
    // The header file has a version line and a single data row, and it must still be reported as
    // having no firmware rows.
    QTemporaryDir dir;
    const QString header = dir.filePath("header.hex");
    QFile f(header);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("REV 11.004.335\r\n:10000000000102030405060708090A0B0C0D0E0F78\r\n");
    f.close();
    struct Case {
        QStringList args;
        int status;
        QString err;
    };
    const Case cases[] = {
        // The demo device runs the carried image's firmware already.
        {{"--demo", "update"},
         batch::kNoUpdateOffered,
         "no firmware update offered for REV 11.004.335 on PIC18F67K22 M45PE16 with ADC: the "
         "carried image is REV 11.004.335\n"},
        {{"--demo", "update", "--file", dir.filePath("missing.hex")},
         batch::kUsage,
         "no firmware rows in"},
        {{"--demo", "update", "--file", header}, batch::kUsage, "no firmware rows in"},
        {{"--demo", "--file", header, "identify"},
         batch::kUsage,
         "--file belongs to the update command"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args.join(' ').toStdString());
        const Result r = RunProgram(c.args);
        EXPECT_EQ(r.status, c.status);
        // The demo's refusal must match as the complete ending of err, while the other cases need
        // only contain their text.
        EXPECT_TRUE(r.err.endsWith(c.err) || r.err.contains(c.err)) << r.err.toStdString();
    }
}

TEST(Batch, UpdateFromAFileTakesTheRowsBeforeAJump) {
    QTemporaryDir dir;
    const QString path = dir.filePath("fw.hex");
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    for (int row = 0; row < 10; ++row) {
        const int address = row == 9 ? 0x400 : row * 16;
        QByteArray data(16, char(row));
        // Sums the byte count, both address bytes and the data bytes, then negates the total so
        // the whole record sums to zero modulo 256. For example, row 1 at 0x10 with sixteen ones
        // gives 16+0+16+16 = 48 and checksum 0xD0.
        quint8 sum = 16 + quint8(address >> 8) + quint8(address);
        for (char b : data)
            sum += quint8(b);
        // The address is padded to four hex digits and followed by record type 00.
        f.write(":10" + QByteArray::number(address, 16).toUpper().rightJustified(4, '0') + "00" +
                data.toHex().toUpper() +
                QByteArray::number(quint8(-sum), 16).toUpper().rightJustified(2, '0') + "\r\n");
    }
    f.close();
    const Result r = RunProgram({"--demo", "update", "--file", path});
    EXPECT_EQ(r.status, batch::kOk) << r.err.toStdString();
    EXPECT_TRUE(r.err.contains("read 9 rows of 16 bytes from " + path +
                               " (reading stopped at line 10: address jump)"))
        << r.err.toStdString();
    // Not a spinner: whole lines, the last one at 100 %.
    EXPECT_TRUE(r.err.contains("update: 100% done, 0 s left\n")) << r.err.toStdString();
    // Progress is reported as whole lines ending in newlines, with no carriage return anywhere.
    EXPECT_FALSE(r.err.contains('\r'));
}
