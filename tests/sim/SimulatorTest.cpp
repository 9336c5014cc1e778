/*
 * Checks the simulated device over a serial line. Each SimulatorLink test starts a simulator,
 * mostly with Fast options, opens a TComPortWorker on its port through a RecordingPort that keeps
 * every non-empty read, and drives a TDevVelkorQ9 on it. Tests check both firmware generations'
 * words, history records decoded by character position, the boot loader's image transfer, injected
 * faults, pacing by baud rate, framing, and the frame and state files. SimulatorOnEachLine sets
 * memoryLine from its parameter before the body calls Start, so its tests run once on a
 * pseudo-terminal and once on the in-process line.
 */
#include "sim/Simulator.h"
#include "common/Cp1251.h"
#include "q9/link/ComPortWorker.h"
#include "q9/protocol/DevVelkorQ9.h"
#include "serial/CommException.h"
#include "serial/PortProblem.h"
#include "serial/SystemSerialPort.h"
#include "sim/ContactIdGen.h"

#include "support/RecordingLog.h"

#include <QElapsedTimer>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QThread>

#include "RecordCheck.h"

#include "support/FakeSerialPort.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace {

// The simulated device's clock start; every history record is stamped earlier than this.
const QDateTime kStart(QDate(2015, 6, 1), QTime(9, 5, 7));
// Firmware texts that choose the generation: words such as "point" and "read" for kExtended,
// single letters for kCompact.
const QString kExtended = QStringLiteral("REV 11.004.335");
const QString kCompact = QStringLiteral("REV 11.002.041");
constexpr int kShortTimeoutMs = 150;
// The configurator's own waits for these exchanges.
constexpr int kCableTimeoutMs = 2000;
constexpr int kVersionWaitMs = 3000;
constexpr int kIdentifyWaitMs = 1000; // ExecuteEx triples it
constexpr int kPointerWaitMs = 1500;
// Wait for a whole history block to arrive.
constexpr int kBlockWaitMs = 32000;
// Silence that ends Collect.
constexpr int kQuietMs = 100;

// The system's serial port (a pseudo-terminal's, or the in-process line's by
// its name), remembering each chunk of input as it was read.
class RecordingPort final : public ForwardingPort {
public:
    // m_reads refers to the fixture's vector, which is declared before link and so outlives this
    // port.
    explicit RecordingPort(std::vector<QByteArray>& reads) : ForwardingPort(m_port), m_reads(reads) {}

    // Empty reads are not recorded, so reads.size() counts only the chunks that carried bytes.
    QByteArray ReadAll() override {
        QByteArray bytes = ForwardingPort::ReadAll();
        if (!bytes.isEmpty())
            m_reads.push_back(bytes);
        return bytes;
    }

private:
    SystemSerialPort m_port;
    std::vector<QByteArray>& m_reads;
};

// A device with quick slow operations on a line without pacing.
SimOptions Fast(const QString& firmware) {
    // historySize 40 is why the pointer tests expect 40.
    SimOptions o;
    o.firmware = firmware;
    o.clockStart = kStart;
    o.historySize = 40;
    o.latencyMs = 1;
    o.baud = 0;
    o.restartMs = 200;
    o.eraseMs = 10;
    o.flashEraseMs = 10;
    o.flashWriteMs = 200;
    return o;
}

// Upper-case hex, zero-padded to digits. For example, Hex(37, 4) gives "0025".
QString Hex(uint value, int digits) {
    return QStringLiteral("%1").arg(value, digits, 16, QLatin1Char('0')).toUpper();
}

// Adds each hex digit's value, with 0 counting as 10. A character that is not a hex digit parses
// as 0 and also counts 10. For example, "10" gives 1 + 10 = 11.
int CheckSum(const QString& cid) {
    int sum = 0;
    for (QChar c : cid) {
        const int v = QString(c).toInt(nullptr, 16);
        sum += v == 0 ? 10 : v;
    }
    return sum;
}

} // namespace

class SimulatorLink : public ::testing::Test {
protected:
    // Copies memoryLine into the options, so the parameterised tests choose the line. timeoutMs
    // goes to OpenPort as the link's wait.
    void Start(SimOptions options, int timeoutMs = kCableTimeoutMs) {
        dev.reset();
        link.reset();
        options.memoryLine = memoryLine;
        sim = std::make_unique<Simulator>(options);
        QString error;
        ASSERT_TRUE(sim->Start(&error)) << error.toStdString();
        ASSERT_FALSE(sim->PortName().isEmpty());
        link = std::make_unique<TComPortWorker>(true, std::make_unique<RecordingPort>(reads));
        link->OpenPort(sim->PortName(), TComPortWorker::kBaudRate, timeoutMs);
        dev = std::make_unique<TDevVelkorQ9>(*link, &log);
    }

    // EXPECT, not ASSERT: a failed read is reported with the word and reply, and the test goes on
    // with whatever value came back.
    QString Read(const QString& word) {
        QString value;
        EXPECT_TRUE(dev->ReadParam(word, value))
            << word.toStdString() << ": " << value.toStdString();
        return value;
    }

    // Everything that arrives until the line has been quiet for a while.
    QString Collect() {
        QString all, chunk;
        for (int quiet = 0; quiet < kQuietMs; quiet += TComPortWorker::kPollMs) {
            QThread::msleep(TComPortWorker::kPollMs);
            link->ReadAvailable(chunk);
            if (!chunk.isEmpty())
                quiet = 0;
            all += chunk;
        }
        return all;
    }

    int Received(const QString& frame) const { return sim->ReceivedFrames().count(frame); }

    // Set by SimulatorOnEachLine::SetUp; plain SimulatorLink tests keep false.
    bool memoryLine = false; // else a pseudo-terminal
    std::vector<QByteArray> reads;
    RecordingLog log;
    std::unique_ptr<Simulator> sim;
    std::unique_ptr<TComPortWorker> link;
    std::unique_ptr<TDevVelkorQ9> dev;
};

// What the line itself carries holds on both kinds of line: the pseudo-terminal
// of tests and velkor-sim, and the in-process line of the demo device.
class SimulatorOnEachLine : public SimulatorLink, public ::testing::WithParamInterface<bool> {
protected:
    void SetUp() override { memoryLine = GetParam(); }
};

// Names the two runs Memory and PseudoTerminal in test output.
INSTANTIATE_TEST_SUITE_P(Lines, SimulatorOnEachLine, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& line) {
                             return std::string(line.param ? "Memory" : "PseudoTerminal");
                         });

// Panel type is answered by both extended firmwares, and the master key only by kExtended. Compact
// firmwares answer neither. A wrong key gives NOK where keys exist and ERROR otherwise.
TEST_P(SimulatorOnEachLine, IdentifiesCompactAndExtendedFirmware) {
    struct Case {
        QString firmware;
        bool hasPanelType;
        bool hasMasterKey;
    };
    const Case cases[] = {{kExtended, true, true},
                          {"REV 11.004.200", true, false},
                          {kCompact, false, false},
                          {"REV 11.002.035", false, false}};
    for (const Case& c : cases) {
        SimOptions o = Fast(c.firmware);
        o.panelType = 0x9C;
        o.masterKey = QStringLiteral("2468");
        ASSERT_NO_FATAL_FAILURE(Start(o));
        QString text;
        ASSERT_TRUE(dev->Execute("v", text, kVersionWaitMs, true)) << c.firmware.toStdString();
        EXPECT_EQ(text, c.firmware);
        EXPECT_TRUE(dev->IsOwnImage(text));
        EXPECT_EQ(dev->QueryPanelType(text), c.hasPanelType) << c.firmware.toStdString();
        if (c.hasPanelType) {
            EXPECT_EQ(text, "9C");
        }
        EXPECT_EQ(dev->ExecuteEx("id2468", text, kIdentifyWaitMs, true, 1, true), c.hasMasterKey);
        // A wrong key is answered NOK, which the link waits out: keep the wait short.
        EXPECT_FALSE(dev->ExecuteEx("id1357", text, kShortTimeoutMs / 3, true, 1, true));
        EXPECT_TRUE(text.contains(c.hasMasterKey ? "NOK" : "ERROR")) << text.toStdString();
    }
}

// Each word must differ from the value before the write and read back as written afterwards.
TEST_F(SimulatorLink, WriteThenReadInEachGeneration) {
    struct Case {
        QString firmware;
        QString write;
        QString read;
        QString value;
    };
    const Case cases[] = {
        {kExtended, "gprsenaF0", "gprsena", "F0"},
        {kExtended, "GAPN1beeline", "GAPN1", "beeline"},
        {kExtended, "alphon2120001=89161234567", "alphon2", "120001=89161234567"},
        {kExtended, "+P200", "+P2", "00"},
        {kExtended, "timegpres00B4", "timegpres", "00B4"},
        {kCompact, "A04", "A", "04"},
        {kCompact, "a0078", "a", "0078"},
        {kCompact, "z028123", "z02 ", "8123"},
        {kCompact, "h0313050000900089161234567", "h03", "13050000900089161234567"},
    };
    for (const Case& c : cases) {
        ASSERT_NO_FATAL_FAILURE(Start(Fast(c.firmware)));
        EXPECT_NE(Read(c.read), c.value);
        EXPECT_TRUE(dev->WriteParam(c.write)) << c.write.toStdString();
        EXPECT_EQ(Read(c.read), c.value) << c.write.toStdString();
        // One frame each way: the write was taken at the first attempt.
        EXPECT_EQ(Received("+" + c.write.mid(c.write.startsWith('+') ? 1 : 0)), 1);
    }
    // Compact words are case-sensitive: "A" did not touch "a".
    ASSERT_NO_FATAL_FAILURE(Start(Fast(kCompact)));
    ASSERT_TRUE(dev->WriteParam("A05"));
    // "a" still holds its default after "A" was written.
    EXPECT_EQ(Read("a"), "012C");
    EXPECT_EQ(sim->Parameter("A"), "05");
}

// The device refuses this write, so the link sends it kAttempts times and both the link's read and
// the simulator's stored value stay as before.
TEST_F(SimulatorLink, RefusedWriteFailsAndKeepsTheValue) {
    ASSERT_NO_FATAL_FAILURE(Start(Fast(kExtended)));
    const QString before = Read("hsparam");
    EXPECT_FALSE(dev->WriteParam("hsparam0A0A0A"));
    EXPECT_EQ(Received("+hsparam0A0A0A"), TDevice::kAttempts);
    EXPECT_EQ(Read("hsparam"), before);
    EXPECT_EQ(sim->Parameter("hsparam"), before);
    QString reply;
    // An unknown word fails with ERROR in the reply.
    EXPECT_FALSE(dev->ReadParam("nosuchword", reply));
    EXPECT_TRUE(reply.contains("ERROR"));
}

// "p" answers 40 in hex. The block "r" + first + newest covers records 7 to 39, giving 33 lines
// plus OK. Each line holds a 4-digit index and, from character 5, a 32-character record.
// Characters 2 to 13 of the record are a yyMMddHHmmss stamp, and characters 14 to 29 form a
// 16-digit code whose digit sum is a multiple of 15.
TEST_F(SimulatorLink, CompactHistoryBlockDecodedByPosition) {
    ASSERT_NO_FATAL_FAILURE(Start(Fast(kCompact)));
    QString text;
    ASSERT_TRUE(dev->Execute("p", text, kPointerWaitMs, true));
    const int w = text.toInt(nullptr, 16);
    ASSERT_EQ(w, 40);
    ASSERT_TRUE(dev->Execute("i", text, kPointerWaitMs, true));
    EXPECT_EQ(text.toInt(nullptr, 16), w - 3);

    const int newest = w - 1, first = newest - 32;
    QString raw;
    ASSERT_TRUE(dev->Execute("r" + Hex(first, 4) + Hex(newest, 4), raw, kBlockWaitMs, false));
    const QStringList lines = raw.split(QRegularExpression("[\r\n]+"), Qt::SkipEmptyParts);
    ASSERT_EQ(lines.size(), 34) << raw.toStdString();
    EXPECT_EQ(lines.last(), "OK");
    QDateTime previous;
    for (int row = 0; row < 33; ++row) {
        const QString& l = lines[row];
        ASSERT_GE(l.size(), 37) << l.toStdString();
        EXPECT_EQ(l.left(4).toInt(nullptr, 16), first + row);
        const QString rec = l.mid(5, 32);
        const QDateTime at = QDateTime::fromString("20" + rec.mid(2, 12), "yyyyMMddHHmmss");
        ASSERT_TRUE(at.isValid()) << rec.toStdString();
        // Stamps must rise strictly from row to row and all lie before kStart.
        EXPECT_GT(at, previous);
        EXPECT_LT(at, kStart);
        previous = at;
        const QString cid = rec.mid(14, 16);
        EXPECT_EQ(cid.left(6), "005018");
        EXPECT_TRUE(cid[6] == '1' || cid[6] == '3');
        // A stored 0 stands for the check value ten.
        const int sum = CheckSum(cid.left(15)) + (cid[15] == '0' ? 10 : CheckSum(cid.right(1)));
        EXPECT_EQ(sum % 15, 0) << cid.toStdString();
    }
}

// Reads the three newest records, 37 to 39, each 95 characters long. The first 16 characters pass
// the mod-15 check. The stamp sits between the first pair of quotes, without its last three
// characters. Characters 69 to 76 hold index + 1 in hex, and characters 89 and 90 hold the kind
// checked below.
TEST_F(SimulatorLink, ExtendedRecordDecodedByPosition) {
    ASSERT_NO_FATAL_FAILURE(Start(Fast(kExtended)));
    const int p = Read("point").left(4).toInt(nullptr, 16);
    ASSERT_EQ(p, 40);
    for (int index = p - 3; index < p; ++index) {
        const QString r = Read("read" + Hex(index, 4));
        ASSERT_EQ(r.size(), 95) << r.toStdString();
        EXPECT_EQ(CheckSum(r.left(16)) % 15, 0);
        const QStringList quoted = r.split('"');
        ASSERT_GE(quoted.size(), 3);
        const QDateTime at =
            QDateTime::fromString("20" + quoted[1].chopped(3), "yyyy/MM/dd,HH:mm:ss");
        EXPECT_TRUE(at.isValid()) << quoted[1].toStdString();
        EXPECT_EQ(r.mid(69, 8).toUInt(nullptr, 16), static_cast<uint>(index + 1));
        // The two newest events are not delivered yet; the others went by
        // the ways, GPRS or LAN.
        const QString kind = r.mid(89, 2);
        const QStringList kinds =
            index >= p - 2 ? QStringList{"01"} : QStringList{"00", "02", "03"};
        EXPECT_TRUE(kinds.contains(kind)) << index << " " << kind.toStdString();

        EXPECT_EQ(ExtendedRecordSum(index, r) % 256, 0) << r.toStdString();
    }
    // The slot at the pointer is unwritten and reads as 95 'F's.
    EXPECT_EQ(Read("read" + Hex(p, 4)), QString(95, 'F'));
}

TEST_F(SimulatorLink, BootLoaderTakesAnImageAndRejectsAWrongBlock) {
    ASSERT_NO_FATAL_FAILURE(Start(Fast(kExtended)));
    // 20 rows of 16 bytes; the code carries its own version text.
    const QByteArray version = "REV 11.004.336";
    // image[0] is the version text, and image[1..20] are lines of count 10, address row * 16, type
    // 00, the data in hex and a trailing 00.
    QStringList image{QString::fromLatin1(version)};
    QByteArray code;
    for (int row = 0; row < 20; ++row) {
        QByteArray data(16, char(row * 7));
        if (row == 5)
            data = version + "\0\0";
        code += data;
        image << ":10" + Hex(row * 16, 4) + "00" + data.toHex().toUpper() + "00";
    }

    QString reply;
    EXPECT_TRUE(dev->ExecOnce("BL", reply, false));
    ASSERT_TRUE(dev->ExecOnce("v", reply, false));
    EXPECT_TRUE(reply.contains("BootLdr v1.0"));
    ASSERT_TRUE(dev->ExecLongRetry("BE", reply, false));

    // Four running XORs: block k's data XOR is folded into x[(k - 1) % 4].
    uint x[4] = {};
    for (int k = 1; (k - 1) * 8 + 1 < image.size(); ++k) {
        QString data;
        uint check = 0;
        for (int line = 8 * k - 7; line <= 8 * k && line < image.size(); ++line) {
            // Drops ":", the count, the address and the type (9 characters) and the last 2
            // characters, leaving the data hex. A 43-character line gives mid(9, 32).
            const QString field = image[line].mid(9, image[line].size() - 11);
            data += field;
            for (int i = 0; i < field.size(); i += 2)
                check ^= field.mid(i, 2).toUInt(nullptr, 16);
        }
        x[(k - 1) % 4] ^= check;
        // Block addresses run "0000", "0008", "0010".
        const QString block = Hex(8 * (k - 1), 4);
        // On block 2, a check one bit off is refused with ERROR first, and the right one is still
        // accepted after it.
        if (k == 2) {
            EXPECT_FALSE(dev->ExecLongOnce("W" + block + ":" + data + ":" + Hex(check ^ 1, 2),
                                           reply, false));
            EXPECT_TRUE(reply.contains("ERROR"));
        }
        ASSERT_TRUE(
            dev->ExecLongOnce("W" + block + ":" + data + ":" + Hex(check, 2), reply, false));
        EXPECT_TRUE(reply.trimmed().startsWith(block)) << reply.toStdString();
    }
    const QString sums = Hex(x[0], 2) + Hex(x[1], 2) + Hex(x[2], 2) + Hex(x[3], 2);
    // The closing command is refused with its first sum's top bit flipped, then accepted with all
    // four sums. After that, the loader holds exactly the concatenated data.
    EXPECT_FALSE(dev->ExecLongOnce("EE" + Hex(x[0] ^ 0x80, 2) + sums.mid(2), reply, false));
    ASSERT_TRUE(dev->ExecLongOnce("EE" + sums, reply, false));
    sim->WithDevice([&](DeviceModel& m) { EXPECT_EQ(m.Loader().Image(), code); });

    // Programming and restart: the first attempts go unanswered.
    QString text;
    ASSERT_TRUE(dev->Execute("v", text, 120, true));
    EXPECT_EQ(text, QString::fromLatin1(version));
    EXPECT_EQ(sim->Firmware(), QString::fromLatin1(version));
}

// DropReplies(2) leaves the first two attempts unanswered, and the third gets through, giving 3
// frames. With three drops, all attempts fail and 3 more frames are sent, 6 in total. The drops
// are used up, so the next Execute succeeds.
TEST_F(SimulatorLink, DroppedRepliesAreATimeOut) {
    ASSERT_NO_FATAL_FAILURE(Start(Fast(kExtended), kShortTimeoutMs));
    QString text;
    sim->DropReplies(2);
    EXPECT_TRUE(dev->Execute("v", text, kShortTimeoutMs, true));
    EXPECT_EQ(Received("+v"), 3);
    sim->DropReplies(3);
    EXPECT_FALSE(dev->Execute("v", text, kShortTimeoutMs, true));
    EXPECT_TRUE(text.isEmpty());
    EXPECT_EQ(Received("+v"), 6);
    EXPECT_TRUE(dev->Execute("v", text, kShortTimeoutMs, true));
}

// AnswerWith fixes the reply to "o". Reads and writes of it fail with that text, and the device
// keeps its value "0050". Other words are still served, and after ClearAnswers "o" works again.
TEST_F(SimulatorLink, FixedAnswersGiveAFalseResult) {
    for (const char* answer : {"ERROR", "IGN", "NOK"}) {
        ASSERT_NO_FATAL_FAILURE(Start(Fast(kExtended), kShortTimeoutMs));
        sim->AnswerWith("o", answer);
        QString reply;
        EXPECT_FALSE(dev->ReadParam("o", reply)) << answer;
        EXPECT_TRUE(reply.contains(answer)) << reply.toStdString();
        EXPECT_FALSE(dev->WriteParam("o1A2B")) << answer;
        EXPECT_EQ(sim->Parameter("o"), "0050") << "an answered fault does not reach the device";
        EXPECT_EQ(Read("v"), kExtended) << "other words are served";
        sim->ClearAnswers();
        EXPECT_TRUE(dev->WriteParam("o1A2B"));
        EXPECT_EQ(Read("o"), "1A2B");
    }
}

// The split reply arrives in at least two reads, the first without "OK". Execute still finds the
// whole reply, and the joined reads equal it byte for byte.
TEST_P(SimulatorOnEachLine, SplitReplyIsFoundOnTheSecondRead) {
    ASSERT_NO_FATAL_FAILURE(Start(Fast(kExtended)));
    sim->SplitNextReply(80);
    reads.clear();
    QString text;
    ASSERT_TRUE(dev->Execute("v", text, kVersionWaitMs, true));
    EXPECT_EQ(text, kExtended);
    ASSERT_GE(reads.size(), 2u);
    EXPECT_FALSE(reads.front().contains("OK"));
    QByteArray joined;
    for (const QByteArray& r : reads)
        joined += r;
    EXPECT_EQ(joined, ">" + kExtended.toLatin1() + "\r\nOK\r\n");

    reads.clear();
    ASSERT_TRUE(dev->Execute("v", text, kVersionWaitMs, true));
    EXPECT_EQ(reads.size(), 1u) << "only the next reply is split";
}

TEST_P(SimulatorOnEachLine, ClosedLineEndsTheConnection) {
    ASSERT_NO_FATAL_FAILURE(Start(Fast(kExtended), kShortTimeoutMs));
    // The simulator closes its line after two frames, once the second frame's reply has been sent.
    // The loop waits up to about one second for the line to close.
    sim->CloseAfterFrames(2);
    EXPECT_EQ(Read("v"), kExtended);
    EXPECT_EQ(Read("o"), "0050") << "the last reply is delivered before the line goes";
    for (int i = 0; i < 100 && sim->IsLineOpen(); ++i)
        QThread::msleep(10);
    EXPECT_FALSE(sim->IsLineOpen());
    EXPECT_EQ(sim->Log().constLast().bytes, "line closed");

    // Not an unanswered command: the link fails with the port's message, and
    // keeps failing so until the port is opened again.
    const QString vanished = PortProblemText({PortProblem::Vanished, sim->PortName(), {}, {}, {}});
    QString reply;
    // Both a raw WaitReply and a full Execute throw the port's Vanished text, and the link then
    // reports the port closed.
    for (int i = 0; i < 2; ++i) {
        try {
            if (i == 0)
                link->WaitReply(reply, "OK", kShortTimeoutMs);
            else
                dev->Execute("v", reply, kShortTimeoutMs, true);
            ADD_FAILURE() << "no link failure";
        } catch (const TSerialPortException& e) {
            EXPECT_EQ(e.Message(), vanished);
        }
        EXPECT_FALSE(link->IsOpen());
    }
}

TEST_P(SimulatorOnEachLine, PacedRepliesTrickleIn) {
    SimOptions o = Fast(kExtended);
    o.baud = 2400;
    ASSERT_NO_FATAL_FAILURE(Start(o));
    reads.clear();
    QElapsedTimer t;
    t.start();
    EXPECT_EQ(Read("v"), kExtended);
    EXPECT_GE(reads.size(), 2u);
    // Never sooner than a cable carries it: the reply is whole at its "K",
    // after ">", the version, CR LF and "O" have each taken their 10 bits.
    const qint64 lineMs = (kExtended.size() + 4) * 10 * 1000 / o.baud;
    EXPECT_GE(t.elapsed(), lineMs);
}

// A real line hands the program a reply's last byte only once its last bit is
// through: never sooner than the latency and the reply's line time, even
// when the whole reply fits one pacing slice.
TEST_F(SimulatorLink, PacedReplyIsWholeOnlyAfterItsLineTime) {
    SimOptions o = Fast(kExtended);
    o.baud = 57600;
    o.latencyMs = 1;
    ASSERT_NO_FATAL_FAILURE(Start(o));
    // Clears earlier entries, so only this exchange's sent bytes are summed.
    sim->ClearLog();
    QElapsedTimer t;
    t.start();
    link->Send("+v\r");
    QString reply;
    ASSERT_TRUE(link->WaitReply(reply, "OK", kCableTimeoutMs));
    // nsecsElapsed gives sub-millisecond precision. For example, the 21-byte reply at 57600 baud
    // needs 1 + 210 * 1000 / 57600, about 4.65 ms.
    const double elapsedMs = double(t.nsecsElapsed()) / 1e6;
    qint64 sent = 0;
    for (const FrameLogEntry& e : sim->Log())
        if (e.kind == FrameLogEntry::Kind::Sent)
            sent += e.bytes.size();
    ASSERT_EQ(sent, reply.size());
    EXPECT_GE(elapsedMs, o.latencyMs + 1000.0 * double(sent) * 10 / o.baud);
}

TEST_F(SimulatorLink, FramesEndInCrLfOrCrLfAndTooLongOnesAreRefused) {
    ASSERT_NO_FATAL_FAILURE(Start(Fast(kExtended)));
    const QString version = ">" + kExtended + "\r\nOK\r\n";
    struct Case {
        QString sent;
        QString replies;
    };
    // Frames may end in "\r\n", "\n" or "\r", and the leading "+" is optional. Extra line ends add
    // no replies. A 600-character frame gets "ERROR\r\n", and the frame after it is still served.
    const Case cases[] = {
        {"+v\r\n", version},
        {"+v\n", version},
        {"v\r", version},
        {"+o\r\r\n\n+v\r", ">0050\r\nOK\r\n" + version},
        {QString(600, 'A') + "\r+v\r", "ERROR\r\n" + version},
    };
    for (const Case& c : cases) {
        link->Send(c.sent);
        EXPECT_EQ(Collect(), c.replies) << c.sent.left(20).toStdString();
    }
}

TEST_F(SimulatorLink, FrameLogKeepsBothDirectionsInMemoryAndFile) {
    QTemporaryDir dir;
    SimOptions o = Fast(kExtended);
    o.logFile = dir.filePath("frames.log");
    ASSERT_NO_FATAL_FAILURE(Start(o));
    EXPECT_EQ(Read("v"), kExtended);
    const QList<FrameLogEntry> entries = sim->Log();
    ASSERT_EQ(entries.size(), 2);
    EXPECT_EQ(entries[0].kind, FrameLogEntry::Kind::Received);
    EXPECT_EQ(entries[0].bytes, "+v\r");
    EXPECT_EQ(entries[1].kind, FrameLogEntry::Kind::Sent);
    EXPECT_EQ(entries[1].bytes, ">" + kExtended.toLatin1() + "\r\nOK\r\n");

    QFile f(o.logFile);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QList<QByteArray> lines = f.readAll().split('\n');
    ASSERT_GE(lines.size(), 2);
    // Each file line ends in RX or TX and the bytes, with CR and LF written as "\r" and "\n".
    EXPECT_TRUE(lines[0].endsWith(" RX +v\\r")) << lines[0].toStdString();
    EXPECT_TRUE(lines[1].endsWith(" TX >REV 11.004.335\\r\\nOK\\r\\n")) << lines[1].toStdString();
}

// A written word and an erased history must both come back after Stop and a new Start with the
// same stateFile. "point" reads "0000" after the erase.
TEST_F(SimulatorLink, StateFileKeepsParametersAndHistoryBetweenRuns) {
    QTemporaryDir dir;
    SimOptions o = Fast(kExtended);
    o.stateFile = dir.filePath("device.ini");
    ASSERT_NO_FATAL_FAILURE(Start(o));
    ASSERT_TRUE(dev->WriteParam(QString::fromUtf8("GAPN0точка.доступа")));
    QString reply;
    ASSERT_TRUE(dev->Execute("erase", reply, kVersionWaitMs, true));
    sim->Stop();

    ASSERT_NO_FATAL_FAILURE(Start(o));
    EXPECT_EQ(Read("GAPN0"), QString::fromUtf8("точка.доступа"));
    EXPECT_EQ(Read("point"), "0000");
    // Windows-1251 in the file, as everywhere else.
    QFile f(o.stateFile);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_TRUE(f.readAll().contains(cp1251::encode(QString::fromUtf8("точка.доступа"))));
}
