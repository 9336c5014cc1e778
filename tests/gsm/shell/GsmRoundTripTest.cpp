// read-all then write-all of the unchanged file, through the batch mode's
// own code against the simulated older device on a pseudo-terminal: the
// device must hold afterwards what it held before.
#include "common/Cp1251.h"
#include "gsm/protocol/LegacyRig.h"
#include "gsm/shell/GsmBatch.h"

#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTextStream>

#include <gtest/gtest.h>

#include <functional>

namespace {

using Parameter = LegacyDevice::Parameter;
using Kind = Parameter::Kind;

QString Hex(quint32 value, int digits) {
    return QString::number(value, 16).toUpper().rightJustified(digits, QLatin1Char('0'));
}

quint32 HexOf(const QString& text) {
    return text.toUInt(nullptr, 16);
}

// What the pages' writes change on purpose; every other parameter comes back
// byte for byte.
struct Normalisation {
    const char* word;
    const char* change;
    const char* why;
    std::function<QString(const QString&)> apply;
};

const Normalisation kNormalisations[] = {
    {"c", "bits 2 to 7 cleared",
     "the GPRS page holds and writes only the two permanent-connection flags",
     [](const QString& v) { return Hex(HexOf(v) & 0x03, 2); }},
    {"V", "bits 3 to 7 cleared", "the common page holds and writes only its three event switches",
     [](const QString& v) { return Hex(HexOf(v) & 0x07, 2); }},
    {"M", "the first slot at 1440 minutes or more and every slot after it become FFFF",
     "a slot counts only when the slots before it count; the others are written as unused",
     [](const QString& v) {
         QString out;
         bool counting = true;
         for (int i = 0; i < 3; ++i) {
             counting = counting && HexOf(v.mid(4 * i, 4)) < 1440;
             out += counting ? v.mid(4 * i, 4) : QStringLiteral("FFFF");
         }
         return out;
     }},
    {"X", "the alarm and restore bits of a loop that is off cleared",
     "the loops page reads a switched-off loop's event switches as off",
     [](const QString& v) {
         quint32 s = HexOf(v.left(2));
         if (!(s & 0x10))
             s &= ~0x03u;
         if (!(s & 0x20))
             s &= ~0x0Cu;
         return Hex(s, 2) + v.mid(2);
     }},
};

QString Expected(const QString& word, const QString& before) {
    for (const Normalisation& n : kNormalisations)
        if (word == QLatin1String(n.word))
            return n.apply(before);
    return before;
}

// The program's typing limits where they are shorter than what the device
// takes: values at and past them must come back whole.
int TypingLimit(const QString& word) {
    if (word.startsWith(QLatin1Char('z')))
        return 10; // engineering numbers
    if (word == QLatin1String("l"))
        return 12; // SMS number
    return 0;
}

// Every printable Windows-1251 character: what a text field and a settings
// file carry alike.
QString Charset() {
    QByteArray bytes;
    for (int b = 0x20; b <= 0xFF; ++b)
        if (b != 0x7F && b != 0x98) // DEL, and the one code without a character
            bytes += char(b);
    return cp1251::decode(bytes);
}

// Legal values for each parameter, drawn from a fixed seed. Round r picks the
// edge it covers: 0 the shortest, 1 the full size or the typing limit, 2 one
// short of the size or past the typing limit, 3 anything.
class Generator {
public:
    Generator(quint32 seed, int round) : m_random(seed + 977 * round), m_round(round) {}

    QString Text(int size, int minimum = 0) {
        int length = 0;
        switch (m_round) {
        case 0:
            length = minimum;
            break;
        case 1:
            length = size;
            break;
        case 2:
            length = size - 1;
            break;
        default:
            length = Between(minimum, size);
        }
        QString text;
        for (int i = 0; i < length; ++i)
            text += m_charset[Between(0, int(m_charset.size()) - 1)];
        return text;
    }
    QString FreeText(int limit) {
        const int length = m_round == 0   ? 1
                           : m_round == 1 ? limit
                           : m_round == 2 ? limit + Between(1, 8)
                                          : Between(1, 40);
        QString text;
        for (int i = 0; i < length; ++i)
            text += m_charset[Between(0, int(m_charset.size()) - 1)];
        return text;
    }
    QString HexDigits(int digits) {
        QString text;
        for (int i = 0; i < digits; ++i)
            text += Hex(Between(0, 15), 1);
        return text;
    }
    QString Digits(int digits) {
        QString text;
        for (int i = 0; i < digits; ++i)
            text += QString::number(Between(0, 9));
        return text;
    }
    // One of the edges a field's range or width has, or anything.
    QString Pick(const QStringList& edges, int digits) {
        return Between(0, 2) == 0 ? HexDigits(digits) : edges[Between(0, int(edges.size()) - 1)];
    }
    int Between(int low, int high) { return int(m_random.bounded(low, high + 1)); }

private:
    QRandomGenerator m_random;
    int m_round;
    const QString m_charset = Charset();
};

// The write frame that gives a parameter a fresh legal value; state bytes the
// wire cannot set come separately.
struct Fresh {
    QString frame;
    QString state; // appended to the stored value of "X"
};

Fresh Generate(const Parameter& p, Generator& g) {
    const QString head = QLatin1Char('+') + p.word;
    const auto text = [&](const QString& t, int size) {
        return t.size() < size ? t + QChar(0) : t;
    };
    switch (p.kind) {
    case Kind::Text:
        return {head + text(g.Text(p.size), p.size), {}};
    case Kind::Digits:
        return {head + g.Digits(p.size), {}};
    case Kind::FreeText:
        return {head + g.FreeText(TypingLimit(p.word)), {}};
    case Kind::Hex:
        if (p.word == QLatin1String("W")) // 10 to 200 ms in tenths on the page
            return {head + g.Pick({"00", "01", "14", "15", "FF"}, 2) +
                        g.Pick({"00", "01", "14", "15", "FF"}, 2) +
                        g.Pick({"00", "01", "14", "15", "FF"}, 2),
                    {}};
        if (p.word == QLatin1String("R")) // 10 to 255 on the page
            return {head + g.Pick({"00", "09", "0A", "FF"}, 2) +
                        g.Pick({"00", "09", "0A", "FF"}, 2),
                    {}};
        if (p.word == QLatin1String("M"))
            return {head + g.Pick({"0000", "059F", "05A0", "FFFF"}, 4) +
                        g.Pick({"0000", "059F", "05A0", "FFFF"}, 4) +
                        g.Pick({"0000", "059F", "05A0", "FFFF"}, 4),
                    {}};
        return {head + g.HexDigits(p.size), {}};
    case Kind::Channel: // direction 1 to 8 on the page, a nibble on the wire
        return {head + g.Pick({"0", "1", "8", "9", "F"}, 1) + g.HexDigits(1) + g.HexDigits(2) +
                    QStringLiteral("0000") + g.HexDigits(4) + text(g.Text(p.size), p.size),
                {}};
    case Kind::LoopEvent:
        return {head + g.Digits(p.size), {}};
    case Kind::LoopSettings:
        return {head + Hex(0x40 | g.Between(0, 255), 2), g.HexDigits(2)};
    }
    return {};
}

struct Generation {
    const char* name;
    const char* firmware;
    quint32 seed;
};

class GsmRoundTrip : public ::testing::TestWithParam<Generation> {
protected:
    int Batch(const QString& port, const QString& command, const QString& file) {
        gsmbatch::Options o;
        o.port = port;
        o.registration = false;
        o.command = command;
        o.argument = file;
        QString out;
        m_err.clear();
        QTextStream outStream(&out), errStream(&m_err);
        return gsmbatch::Run(o, outStream, errStream, {}, m_clock);
    }

    QString m_err;
    FastClock m_clock;
};

TEST_P(GsmRoundTrip, ReadAllThenWriteAllLeavesTheDeviceAsItWas) {
    const Generation gen = GetParam();
    Simulator sim(LegacyRig::Options(QLatin1String(gen.firmware)));
    QString error;
    ASSERT_TRUE(sim.Start(&error)) << error.toStdString();
    QList<Parameter> parameters;
    sim.WithLegacyDevice(
        [&](LegacyDevice& d) { parameters = LegacyDevice::Parameters(d.Version()); });
    ASSERT_FALSE(parameters.isEmpty());
    QTemporaryDir dir;
    for (int round = 0; round < 4; ++round) {
        Generator g(gen.seed, round);
        QHash<QString, QString> before;
        sim.WithLegacyDevice([&](LegacyDevice& device) {
            for (const Parameter& p : parameters) {
                const Fresh fresh = Generate(p, g);
                const QByteArray reply = device.Handle(cp1251::encode(fresh.frame)).bytes;
                ASSERT_EQ(reply, "OK\r\n") << "not legal: " << fresh.frame.toStdString();
                if (!fresh.state.isEmpty())
                    device.SetValue(p.word, device.Value(p.word)->left(2) + fresh.state);
                before.insert(p.word, *device.Value(p.word));
            }
        });
        const QString file = dir.filePath(QStringLiteral("round%1.ini").arg(round));
        ASSERT_EQ(Batch(sim.PortName(), QStringLiteral("read-all"), file), gsmbatch::kOk)
            << m_err.toStdString();
        ASSERT_EQ(Batch(sim.PortName(), QStringLiteral("write-all"), file), gsmbatch::kOk)
            << m_err.toStdString();
        sim.WithLegacyDevice([&](LegacyDevice& device) {
            for (const Parameter& p : parameters)
                EXPECT_EQ(device.Value(p.word), Expected(p.word, before[p.word]))
                    << gen.firmware << " round " << round << " +" << p.word.toStdString();
        });
    }
}

INSTANTIATE_TEST_SUITE_P(Firmware, GsmRoundTrip,
                         ::testing::Values(Generation{"Rev11_003_000", "REV 11.003.000", 20261213},
                                           Generation{"Rev11_002_006", "REV 11.002.006", 11002006}),
                         [](const auto& p) { return std::string(p.param.name); });

// Writing the channels reads the GPRS flags first to keep them; a failed read
// must not write guessed flags.
TEST(GsmBatchWrite, ChannelsLeaveTheGprsFlagsWhenTheirReadFails) {
    Simulator sim(LegacyRig::Options());
    QString error;
    ASSERT_TRUE(sim.Start(&error)) << error.toStdString();
    sim.WithLegacyDevice(
        [](LegacyDevice& d) { d.SetValue(QStringLiteral("c"), QStringLiteral("03")); });
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("s.ini"));
    FastClock clock;
    const auto run = [&](const QString& command, QString* err) {
        gsmbatch::Options o;
        o.port = sim.PortName();
        o.registration = false;
        o.command = command;
        o.argument = file;
        QString out;
        QTextStream outStream(&out), errStream(err);
        return gsmbatch::Run(o, outStream, errStream, {}, clock);
    };
    QString err;
    ASSERT_EQ(run(QStringLiteral("read-all"), &err), gsmbatch::kOk) << err.toStdString();
    sim.ClearLog();
    sim.AnswerWith(QStringLiteral("c"), QStringLiteral("ERROR"), 1);
    err.clear();
    EXPECT_EQ(run(QStringLiteral("write-all"), &err), gsmbatch::kParametersFailed);
    EXPECT_TRUE(err.contains(QStringLiteral("formChannels/lbHeader"))) << err.toStdString();
    const QStringList frames = sim.ReceivedFrames();
    EXPECT_FALSE(frames.contains(QStringLiteral("+c00"))) << frames.join(' ').toStdString();
    std::optional<QString> c;
    sim.WithLegacyDevice([&](LegacyDevice& d) { c = d.Value(QStringLiteral("c")); });
    EXPECT_EQ(c, QStringLiteral("03"));
}

} // namespace
