// read-all and write-all of the unchanged file, as a user runs them, leave a
// device filled with random legal values as it was: every parameter the
// simulator keeps, compared byte for byte, except the normalisations below.

#include "common/MsgFile.h"
#include "q9/pages/OperatorDefaults.h"
#include "q9/shell/BatchRun.h"
#include "sim/Simulator.h"

#include "support/BatchProcess.h"

#include <QHash>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <functional>
#include <random>

#include <gtest/gtest.h>

namespace {

using Values = QHash<QString, QString>; // by parameter name

// Uppercase, zero-padded hex, e.g. Hex(300, 4) gives "012C"; a value wider than digits is not cut.
QString Hex(int value, int digits) {
    return QStringLiteral("%1").arg(value, digits, 16, QLatin1Char('0')).toUpper();
}

// What the program's fields let a user type, by parameter name; a device value
// may be longer.
int TypingLimit(const QString& name, bool compact) {
    static const QList<std::pair<QString, int>> limits = {
        {"ServerAddress", 15}, {"BackupServerAddress", 16},
        {"SimApn", 32},        {"Sim1Apn", 32},
        {"Sim2Apn", 32},       {"SimLogin", 16},
        {"Sim1Login", 16},     {"Sim2Login", 16},
        {"SimPassword", 20},   {"Sim1Password", 20},
        {"Sim2Password", 20},  {"SimDialNumber", 8},
        {"Sim1DialNumber", 8}, {"Sim2DialNumber", 8},
        {"SmsNumber", 12}};
    // A limit applies to the exact name or the name followed only by digits, e.g.
    // "ServerAddress2", but "Sim1Apn" matches only its own entry and never "SimApn".
    for (const auto& [prefix, limit] : limits)
        if (name.startsWith(prefix) && !name.mid(prefix.size()).contains(QRegularExpression("\\D")))
            return limit;
    // Engineering numbers and channels accept any suffix, with a shorter limit on compact devices.
    if (name.startsWith("EngineeringNumber"))
        return compact ? 10 : 30;
    if (name.startsWith("Channel"))
        return compact ? 14 : 30;
    // 0 means no typing limit is known; the test's beyond-limit count skips such names.
    return 0;
}

// Random values the device takes, from a fixed seed.
class Filler {
public:
    // The fixed seed makes every run draw the same values; event keys are the message file's
    // first-column entries of three digits followed by 1, 3 or 6.
    Filler(unsigned seed, bool compact, const TMsgFile& messages)
        : m_rng(seed), m_compact(compact) {
        for (int row = 0; row < messages.RowCount(); ++row) {
            const QString key = messages.FieldAt(row, 0);
            if (QRegularExpression("^[0-9]{3}[136]$").match(key).hasMatch())
                m_eventKeys << key;
        }
    }

    // Both bounds are inclusive.
    int Int(int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(m_rng); }
    bool Coin() { return Int(0, 1) == 1; }
    QString Flag() { return Coin() ? "00" : "FF"; }

    // Empty, just under, at and beyond the typing limit, or up to the device's,
    // in turn, so that every generation meets each of them.
    int Length(int limit, int deviceMax) {
        // m_lengths is shared by all callers, so the cycle runs across every field in call order;
        // the random entry is drawn on each call, whether used or not, e.g. limit 15 and device
        // maximum 63 give 16, 0, 15, random, 14, and limit 0 gives 1, 0, 0, random, 0 after the
        // clamp.
        const int lengths[] = {limit + 1, 0, limit, Int(1, deviceMax), limit - 1};
        return std::clamp(lengths[m_lengths++ % 5], 0, deviceMax);
    }
    // Free text over the whole printable range. It neither begins nor ends in a
    // blank (the device's replies are read without surrounding blanks) and
    // holds no reply word of its own ("OK" ends a reply value).
    QString Text(int limit, int deviceMax) {
        static const QRegularExpression replyWord("\\b(OK|ERROR|IGN|NOK)\\b");
        // Each retry takes the next length in the cycle, so the loop ends at the latest when the
        // cycle reaches its empty length.
        for (;;) {
            const int n = Length(limit, deviceMax);
            QString t;
            for (int i = 0; i < n; ++i)
                t += QChar(Int(0x20, 0x7E));
            if (!t.startsWith(' ') && !t.endsWith(' ') && !replyWord.match(t).hasMatch())
                return t;
        }
    }
    QString From(const QString& chars, int n) {
        QString t;
        for (int i = 0; i < n; ++i)
            t += chars[Int(0, int(chars.size()) - 1)];
        return t;
    }
    // A number the device takes, or the device's blanks for none.
    QString Phone(const QString& chars, int limit, int deviceMax) {
        const int n = Length(limit, deviceMax);
        // A drawn length of 0 becomes one to three blanks, which Blank treats as no number.
        return n == 0 ? QString(Int(1, 3), ' ') : From(chars, n);
    }
    // Qualifier, event code, partition, zone and the trailing "0", of an
    // event the message file names (the lists offer only those).
    QString Event() {
        const QString key = m_eventKeys[Int(0, int(m_eventKeys.size()) - 1)];
        // E.g. key "1303" with partition 5 and zone 12 gives "3" + "130" + "05" + "012" + "0" =
        // "3130050120".
        return key.right(1) + key.left(3) + QString::number(Int(0, 99)).rightJustified(2, '0') +
               QString::number(Int(0, 999)).rightJustified(3, '0') + "0";
    }
    // Up to three different times in order, then none, as the page keeps them.
    QStringList Times(const std::function<QString(int minutes)>& form, const QString& none) {
        const int count = Int(0, 3);
        QStringList out;
        QList<int> taken;
        // Minutes of the day are drawn until count distinct ones are found; a repeated minute is
        // drawn again.
        while (out.size() < count) {
            const int m = Int(0, 24 * 60 - 1);
            if (taken.contains(m))
                continue;
            taken << m;
            out << form(m);
        }
        // Unused slots are padded with the given none value up to three entries.
        while (out.size() < 3)
            out << none;
        return out;
    }

    // Channels in the page's order: used ones first, directions numbered as the
    // links run, kinds the online SIMs leave in the list, no "+" on a wired line.
    QStringList Channels(bool sim1Online, bool sim2Online) {
        // Both lists are indexed by kind, and index 0 stands for an unused channel.
        const QStringList extendedCodes = {"0000", "0002", "0102", "0001", "0101", "1001", "1011",
                                           "0003", "0103", "0004", "0104", "0007", "0107"};
        const QStringList compactCodes = {"10", "11", "12", "13", "14", "15",
                                          "16", "19", "1A", "17", "18"};
        QList<int> kinds;
        // Kinds start at 1; kind 7 (and 9 on extended) is left out while SIM 1 is online, kind 8
        // (and 10 on extended) while SIM 2 is.
        for (int k = 1; k < (m_compact ? 11 : 13); ++k) {
            const bool sim1Offline = k == 7 || (!m_compact && k == 9);
            const bool sim2Offline = k == 8 || (!m_compact && k == 10);
            if (!(sim1Online && sim1Offline) && !(sim2Online && sim2Offline))
                kinds << k;
        }
        // The first used channels of the eight get a random kind, the rest kind 0.
        const int used = Int(0, 8);
        QStringList out;
        int direction = 1, position = 1;
        for (int c = 0; c < 8; ++c) {
            const int kind = c < used ? kinds[Int(0, int(kinds.size()) - 1)] : 0;
            const bool wired = kind == 5 || kind == 6;
            QString chars = m_compact ? "0123456789+," : "0123456789+wW,*#";
            if (wired)
                chars.remove('+');
            // The channel's typing limit serves as both limit and maximum, so its phone cycles
            // through empty, at and one under the limit, plus a random length.
            const QString phone = From(chars, Length(TypingLimit("Channel", m_compact),
                                                     TypingLimit("Channel", m_compact)));
            if (m_compact) {
                // Compact row: two-character code, ten random hex timing characters, then the
                // phone; the Channel normalisation later replaces the timing.
                out << compactCodes[kind] + From("0123456789ABCDEF", 10) + phone;
                continue;
            }
            // Extended row: direction digit, position digit, code, "=" and phone; heads moves to
            // the next position, tails opens a new direction at position 1, so direction never
            // passes 8.
            out << QString::number(direction) + QString::number(position) + extendedCodes[kind] +
                       "=" + phone;
            if (Coin()) {
                ++position;
            } else {
                ++direction;
                position = 1;
            }
        }
        return out;
    }

private:
    std::mt19937 m_rng;
    bool m_compact;
    QStringList m_eventKeys;
    // Position in Length's five-step cycle, shared across all fields.
    int m_lengths = 0;
};

// A legal random value for every parameter the firmware has.
Values Fill(Filler& f, bool compact, const QStringList& names) {
    Values v;
    // The device keeps 63 characters of a free text, 8 of a dial number.
    auto text = [&](const QString& name) {
        return f.Text(TypingLimit(name, compact), name.contains("DialNumber") ? 8 : 63);
    };
    // A port from 1 to 65535 zero-padded to a random width of 1 to 5; a wider number is not cut,
    // e.g. 443 at width 5 gives "00443" and at width 1 gives "443".
    auto port = [&] { return QString::number(f.Int(1, 65535)).rightJustified(f.Int(1, 5), '0'); };
    // Drawn once so that OnlineGprs and the channel kinds agree.
    const int online = f.Int(0, 3);
    // Compact: bit 0 SIM 1, bit 1 SIM 2; extended: both, SIM 1 only, SIM 2 only, none.
    const QStringList channels =
        compact ? f.Channels(online & 1, online & 2)
                : f.Channels(online == 0 || online == 1, online == 0 || online == 2);
    // Branch order matters: flags such as SimAddressLink come before the generic Address branch,
    // ServerPassword is kept out of the Password branch, and a name that matches nothing gets no
    // value, which the test then reports.
    for (const QString& name : names) {
        // A channel's last digit picks its entry, e.g. Channel3 takes channels[3].
        const QString index = name.right(1);
        QString value;
        bool made = true;
        if (name == "ObjectNumber")
            value = f.From("0123456789ABCDEF", 4);
        else if (name == "HandshakeParams")
            value = compact
                        ? Hex(f.Int(5, 25), 2) + Hex(f.Int(5, 25), 2) + Hex(f.Int(5, 25), 2)
                        : Hex(f.Int(50, 250), 2) + Hex(f.Int(50, 250), 2) + Hex(f.Int(50, 250), 2);
        else if (name == "HandshakeDelays")
            value = Hex(f.Int(10, 255), 2) + Hex(f.Int(10, 255), 2);
        else if (name == "SlowContactId" || name == "ImeiIdent" || name == "Roaming" ||
                 name == "SimAddressLink" || name == "LanOnline" || name == "DirectionSwitch" ||
                 name == "BadChecksumAccept" || name == "EngineeringEnable")
            value = f.Flag();
        else if (name == "PreHandshakePause")
            value = Hex(f.Int(1, 10), 2);
        else if (name == "MasterKey")
            value = f.From("0123456789", 4);
        else if (name == "GprsRetryPause")
            value = Hex(f.Int(60, 10 * 60 + 59), 4);
        else if (name.contains("Address") || name.contains("Apn") || name.contains("Login") ||
                 (name.contains("Password") && name != "ServerPassword") ||
                 name.contains("DialNumber"))
            value = text(name);
        else if (name.contains("Port"))
            value = port();
        else if (name == "ServerPassword")
            value = f.From("0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz", 8);
        else if (name == "OnlineGprs")
            value = compact ? Hex(online, 2) : QStringList{"00", "F0", "0F", "FF"}[online];
        else if (name.startsWith("Channel"))
            value = channels[index.toInt()];
        else if (name == "InputReaction") {
            const int bits = f.Int(0, 15);
            // Compact: e.g. bits 5 give 0x40 | 5 | 0x10 | 0x20 = 0x75, or 0xF5 with the coin;
            // extended is 0xE0 | bits.
            value = compact ? Hex(0x40 | bits | (bits & 3 ? 0x10 : 0) | (bits & 12 ? 0x20 : 0) |
                                      (f.Coin() ? 0x80 : 0),
                                  2)
                            : Hex(0xE0 | bits, 2);
        } else if (name.startsWith("InputEvent") || name == "AutoTestEvent")
            value = f.Event();
        else if (name == "SmsNumber")
            value = f.Phone("0123456789+", 12, 12);
        else if (name.startsWith("EngineeringNumber"))
            value = compact ? f.Phone("0123456789", 10, 15) : f.Phone("0123456789+", 30, 30);
        else if (name == "SystemEvents") {
            // The delay is either "FF" or 0 to 252, written twice, then a flag and three HHMM
            // times in hex, e.g. 90 minutes gives "011E".
            const QString delay = f.Coin() ? "FF" : Hex(f.Int(0, 4 * 63), 2);
            value = delay + delay + f.Flag() +
                    f.Times([](int m) { return Hex(m / 60, 2) + Hex(m % 60, 2); }, "FFFF").join("");
        } else if (name == "BatteryLogic")
            value = f.Flag() + (f.Coin() ? "00" : Hex(f.Int(1, 254), 2)) + "FFFF";
        else if (name == "BatteryThresholds")
            value = Hex(f.Int(950, 1200), 4) + Hex(f.Int(950, 1200), 4);
        else if (name == "AdditionalAutoTest")
            value = f.Int(0, 4) == 0 ? "FFFF" : Hex(f.Int(0, 24 * 12), 4);
        else if (name == "GprsTries" || name == "ServerTries")
            value = Hex(f.Int(2, 5), 2);
        else if (name == "GprsPause")
            value = Hex(f.Int(60, 600), 4);
        else if (name == "ServerPause")
            value = Hex(f.Int(15, 600), 4);
        else if (name == "AutoTests")
            value = f.Times([](int m) { return Hex(m, 4); }, "FFFF").join("");
        else if (name == "EventGeneration")
            value = Hex(f.Int(0, 7), 2);
        else
            made = false;
        if (made)
            v.insert(name, value);
    }
    return v;
}

// No number: empty, or the blanks the device keeps for none.
bool Blank(const QString& v) {
    // A number made only of blanks counts as none, as Phone produces.
    return v.trimmed().isEmpty();
}

// What the program changes on purpose, by parameter name: the only differences
// allowed after the round trip.
struct Normalisation {
    // Matched anchored against the whole name, so "Channel[0-9]" covers Channel0 to Channel9 and
    // nothing longer.
    const char* parameter; // a pattern over the parameter names
    const char* change;
    const char* why;
    // Maps the value expected so far to what the device should hold after the round trip; all is
    // the unnormalised map of values read before.
    std::function<QString(const QString& name, const QString& before, const Values& all,
                          bool compact)>
        expected;
};

const Normalisation kNormalisations[] = {
    {"GprsRetryPause", "seconds dropped",
     "the page keeps whole minutes and writes them with 0 seconds",
     [](const QString&, const QString& b, const Values&, bool) {
         // Integer division drops the seconds, e.g. 0x007D (125) becomes 120, "0078".
         return Hex(b.toInt(nullptr, 16) / 60 * 60, 4);
     }},
    {"ServerAddress", "empty becomes the default server",
     "an empty server address is written as its default",
     [](const QString&, const QString& b, const Values&, bool) {
         return b.isEmpty() ? QString(operators::kServerAddress) : b;
     }},
    {"BackupServerAddress", "empty becomes the main address",
     "an empty backup server takes the main one's value (its default when both are empty)",
     [](const QString&, const QString& b, const Values& all, bool) {
         const QString main = all.value("ServerAddress");
         // The main address comes from the values read before, not from its own normalised value.
         return !b.isEmpty()      ? b
                : !main.isEmpty() ? main
                                  : QString(operators::kBackupServerAddress);
     }},
    {"ObjectNumber", "0000 becomes 0050", "object number 0000 is written as 0050",
     [](const QString&, const QString& b, const Values&, bool) {
         return b == "0000" ? QString("0050") : b;
     }},
    {"EngineeringEnable", "on becomes off when no number is set",
     "writing with all five numbers empty switches the engineering numbers off",
     [](const QString&, const QString& b, const Values& all, bool) {
         // Any of numbers 0 to 4 holding digits keeps the flag as it was.
         for (int i = 0; i < 5; ++i)
             if (!Blank(all.value("EngineeringNumber" + QString::number(i))))
                 return b;
         return QString("FF");
     }},
    {"EngineeringNumber[0-9]", "blanks for none become the blanks the program writes",
     "an empty number is written as one blank (extended) or three (compact)",
     [](const QString&, const QString& b, const Values&, bool compact) {
         return Blank(b) ? QString(compact ? 3 : 1, ' ') : b;
     }},
    {"SmsNumber", "blanks for none become two blanks",
     "an empty SMS number is written as two blanks",
     [](const QString&, const QString& b, const Values&, bool) {
         return Blank(b) ? QString(2, ' ') : b;
     }},
    {"Channel[0-9]", "compact timing becomes the row's constant",
     "the configurator writes its own ten timing characters per row",
     [](const QString& name, const QString& b, const Values&, bool compact) {
         static const char* const timing[] = {"A000006300", "1000008000", "0500009000",
                                              "1000008000", "0500009000", "1000008000",
                                              "0500009000", "1000008000"};
         // Keeps the two-character code and everything from character 12 on, and swaps in the
         // constant for the row's digit.
         return compact ? b.left(2) + timing[name.right(1).toInt()] + b.mid(12) : b;
     }},
    {"SystemEvents", "mains-loss delay rounded down to whole minutes, at least one",
     "the page shows the delay in whole minutes, kept within 1 to 63",
     [](const QString&, const QString& b, const Values&, bool) {
         if (b.startsWith("FF"))
             return b;
         // E.g. 0x2D (45) gives 45 × 15 / 60 = 11 minutes, written back as 44 (0x2C); 3 gives 0,
         // raised to 1 and written as 04.
         const int minutes = std::max(1, b.left(2).toInt(nullptr, 16) * 15 / 60);
         const QString delay = Hex(minutes * 60 / 15, 2);
         return delay + delay + b.mid(4);
     }},
    {"AdditionalAutoTest", "0000 becomes FFFF",
     "an additional auto-test at 0:00 is written as none",
     [](const QString&, const QString& b, const Values&, bool) {
         return b == "0000" ? QString("FFFF") : b;
     }},
    {"EventGeneration", "bit 2 follows bit 1", "both mains-event bits are written from one box",
     [](const QString&, const QString& b, const Values&, bool) {
         const int v = b.toInt(nullptr, 16);
         // Bit 0 is kept; bit 1 sets both bits 1 and 2, and bit 2 alone is dropped, e.g. 5 becomes
         // 1 and 3 becomes 7.
         return Hex((v & 1) | (v & 2 ? 6 : 0), 2);
     }},
    {"BatteryLogic", "off while the mains events are off",
     "the battery boxes are unchecked while mains events are off",
     [](const QString&, const QString& b, const Values& all, bool) {
         return all.value("SystemEvents").startsWith("FF") ? QString("FF00FFFF") : b;
     }},
};

// Every matching normalisation applies in table order, each taking the previous one's result, e.g.
// ObjectNumber "0000" becomes "0050".
QString Expected(const QString& name, const QString& before, const Values& all, bool compact) {
    QString v = before;
    for (const Normalisation& n : kNormalisations)
        if (QRegularExpression(QRegularExpression::anchoredPattern(n.parameter))
                .match(name)
                .hasMatch())
            v = n.expected(name, v, all, compact);
    return v;
}

// Parameterised by the firmware string the simulator reports.
class RoundTrip : public testing::TestWithParam<const char*> {};

} // namespace

TEST_P(RoundTrip, ReadAllThenWriteAllLeaveTheDeviceAsItWas) {
    SimOptions options;
    options.firmware = GetParam();
    options.latencyMs = 0;
    options.baud = 0;
    Simulator sim(options);
    QString error;
    ASSERT_TRUE(sim.Start(&error)) << error.toStdString();

    QStringList names;
    QHash<QString, QString> words;
    bool compact = false;
    // Only parameters whose minimum build this firmware has are collected; word is the key the
    // simulator's SetParameter and Parameter take.
    sim.WithDevice([&](DeviceModel& d) {
        compact = d.Parameters().GetGeneration() == Generation::Compact;
        for (const ParameterDef& def : d.Parameters().Definitions())
            if (d.Firmware().HasBuild(def.minBuild)) {
                names << def.name;
                words.insert(def.name, def.word);
            }
    });
    TMsgFile messages;
    messages.LoadFromFile(QStringLiteral(VELKOR_SOURCE_DIR "/app/Messages.txt"));
    // A fixed seed makes the same firmware get the same values on every run.
    Filler filler(20261213, compact, messages);
    const Values filled = Fill(filler, compact, names);
    for (const QString& name : names) {
        SCOPED_TRACE(name.toStdString());
        ASSERT_TRUE(filled.contains(name)) << "no value made for it";
        // The first name without a value, or one the simulator rejects, stops the test.
        ASSERT_TRUE(sim.SetParameter(words[name], filled[name])) << filled[name].toStdString();
    }
    Values before;
    int beyondLimit = 0;
    for (const QString& name : names) {
        // The baseline is what the simulator holds after filling, not what was generated.
        before.insert(name, sim.Parameter(words[name]).value_or("<none>"));
        const int limit = TypingLimit(name, compact);
        // The bool adds 0 or 1; at least one stored value must exceed its typing limit so that
        // long device values are exercised.
        beyondLimit += limit > 0 && before[name].size() > limit;
    }
    EXPECT_GT(beyondLimit, 0) << "no value reaches past a typing limit";

    // A compact engineering number beyond ten digits is the one value the
    // program's own check refuses: reported, not sent.
    bool refused = false;
    // Only compact devices refuse: e.g. an eleven-digit EngineeringNumber1 to 5 makes write-all
    // end with kParametersFailed and name the number on standard error.
    for (int i = 1; compact && i <= 5; ++i)
        refused = refused || before.value("EngineeringNumber" + QString::number(i)).size() > 10;

    QTemporaryDir dir;
    const QString file = dir.filePath("device.ini");
    // The master key read back is used when the firmware has one, otherwise 1234; both runs share
    // these arguments.
    const QStringList common = {"--port", sim.PortName(), "--master-key",
                                before.value("MasterKey", "1234"), "--battery"};
    const BatchResult read =
        RunBatchProcess(VELKOR_Q9_PROGRAM, common + QStringList{"read-all", file});
    EXPECT_EQ(read.status, batch::kOk) << read.err.toStdString();
    const BatchResult write =
        RunBatchProcess(VELKOR_Q9_PROGRAM, common + QStringList{"write-all", file});
    EXPECT_EQ(write.status, refused ? batch::kParametersFailed : batch::kOk)
        << write.err.toStdString();
    if (refused) {
        EXPECT_TRUE(write.err.contains("Инженерный номер")) << write.err.toStdString();
    }

    for (const QString& name : names) {
        const QString after = sim.Parameter(words[name]).value_or("<none>");
        EXPECT_EQ(after, Expected(name, before[name], before, compact))
            << name.toStdString() << " was \"" << before[name].toStdString() << "\"";
    }
    sim.Stop();
}

INSTANTIATE_TEST_SUITE_P(Generations, RoundTrip,
                         testing::Values("REV 11.004.335", "REV 11.004.330", "REV 11.004.320",
                                         "REV 11.002.041"),
                         [](const testing::TestParamInfo<const char*>& generation) {
                             // Test names take the firmware's last three characters, e.g. "REV
                             // 11.004.335" gives "B335" and "REV 11.002.041" gives "B041", so all
                             // four are distinct.
                             return "B" + QString(generation.param).right(3).toStdString();
                         });
