/*
 * Drives the simulated older device directly, with no link or port: each frame goes to Handle and
 * the test reads the reply bytes. One table checks which frames each firmware accepts. One test
 * checks range reads at the end of a small ring, and one checks that the command line selects and
 * fills in the older device.
 */
#include "common/Clock.h"
#include "sim/LegacyDevice.h"
#include "sim/SimCommandLine.h"

#include <gtest/gtest.h>

namespace {

struct FrameCase {
    const char* firmware;
    QByteArray frame;
    bool accepted;
};

class LegacyDeviceRules : public ::testing::TestWithParam<FrameCase> {};

TEST_P(LegacyDeviceRules, AcceptsOnlyWhatTheFirmwareTakes) {
    const FrameCase c = GetParam();
    FakeClock clock;
    LegacyOptions o;
    o.firmware = QString::fromLatin1(c.firmware);
    LegacyDevice device(o, QStringLiteral("1234"), clock);
    const QByteArray reply = device.Handle(c.frame).bytes;
    // Every reply is either a line ending in OK or exactly ERROR.
    EXPECT_EQ(reply.endsWith("OK\r\n"), c.accepted)
        << c.frame.toStdString() << " -> " << reply.toStdString();
    EXPECT_EQ(reply == "ERROR\r\n", !c.accepted);
}

const char* const kNew = "REV 11.003.000";
const char* const kOld = "REV 11.002.006";

// A +G text takes 32 characters, or 31 plus a NUL; 31 alone, 32 plus a NUL and 33 all fail. Hex
// fields must be upper case and exactly as wide as the command wants. The older firmware turns
// down +P, +I, +R, +M and +V but takes +U.
INSTANTIATE_TEST_SUITE_P(
    Frames, LegacyDeviceRules,
    ::testing::Values(
        FrameCase{kNew, "+G" + QByteArray(31, 'a') + QByteArray(1, '\0'), true},
        FrameCase{kNew, "+G" + QByteArray(31, 'a'), false},
        FrameCase{kNew, "+G" + QByteArray(32, 'a'), true},
        FrameCase{kNew, "+G" + QByteArray(32, 'a') + QByteArray(1, '\0'), false},
        FrameCase{kNew, "+G" + QByteArray(33, 'a'), false}, FrameCase{kNew, "+A0A", true},
        FrameCase{kNew, "+A0a", false}, FrameCase{kNew, "+A00A", false},
        FrameCase{kNew, "+a012C", true}, FrameCase{kNew, "+a12C", false},
        FrameCase{kNew, "+X40", true}, FrameCase{kNew, "+X00", false},
        FrameCase{kNew,
                  "+h0016020000"
                  "2C01"
                  "8495" +
                      QByteArray(1, '\0'),
                  true},
        FrameCase{kNew,
                  "+h0016020001"
                  "2C01"
                  "8495" +
                      QByteArray(1, '\0'),
                  false},
        FrameCase{kNew,
                  "+h0816020000"
                  "2C01"
                  "8495" +
                      QByteArray(1, '\0'),
                  false},
        FrameCase{kNew, "+n001130010010", true}, FrameCase{kNew, "+n04113001001", false},
        FrameCase{kNew, "+O0050", true}, FrameCase{kNew, "+O50", false},
        FrameCase{kNew, "+P", true}, FrameCase{kOld, "+P", false}, FrameCase{kNew, "+I1234", true},
        FrameCase{kNew, "+I9999", false}, FrameCase{kOld, "+I1234", false},
        FrameCase{kOld, "+R", false}, FrameCase{kOld, "+M", false}, FrameCase{kOld, "+V", false},
        FrameCase{kOld, "+U", true}, FrameCase{kNew, "+T\"26/12/13,09:05:07+00\"", true},
        FrameCase{kNew, "+T\"26/13/13,09:05:07+00\"", false},
        FrameCase{kNew, "+w0001" + QByteArray(32, 'F'), true},
        FrameCase{kNew, "+w0001" + QByteArray(31, 'F'), false}, FrameCase{kNew, "+r0000", true},
        FrameCase{kNew, "+r000", false}, FrameCase{kNew, "+q", false}));

TEST(LegacyDevice, RangeReadGivesOneLinePerRecordAndStopsAtTheMemoryEnd) {
    FakeClock clock;
    LegacyOptions o;
    o.ringSize = 0x100;
    o.events = 2;
    LegacyDevice device(o, QStringLiteral("1234"), clock);
    // A range running past the ring's last record, 0xFF here, is cut there rather than refused.
    const QList<QByteArray> lines = device.Handle("+r00FE0105").bytes.split('\n');
    ASSERT_EQ(lines.size(), 4); // 00FE, 00FF, OK, and the empty rest
    // Slots beyond the two events read as F.
    EXPECT_TRUE(lines[0].startsWith("00FE>FFFF"));
    EXPECT_EQ(lines[2], "OK\r");
    const QByteArray first = device.Handle("+r0000").bytes;
    EXPECT_TRUE(first.startsWith("0000>00")) << first.toStdString();
    // The pointer reply gives the write pointer, 0002 after two events.
    EXPECT_EQ(device.Handle("+p").bytes, "p>0002\r\nOK\r\n");
}

TEST(LegacyDevice, CommandLineSelectsTheOlderDevice) {
    const SimCommandLine cl = SimCommandLine::Parse(
        {"velkor-sim", "--legacy", "--firmware", "REV 11.002.006", "--history", "5", "--wrapped"});
    ASSERT_TRUE(cl.error.isEmpty()) << cl.error.toStdString();
    EXPECT_TRUE(cl.options.legacy);
    EXPECT_EQ(cl.options.legacyDevice.firmware, QStringLiteral("REV 11.002.006"));
    // --history 5 with --wrapped gives a ring written once round plus 5, the size the Wrapped5
    // history case uses.
    EXPECT_EQ(cl.options.legacyDevice.events, 0x10000 + 5);
}

} // namespace
