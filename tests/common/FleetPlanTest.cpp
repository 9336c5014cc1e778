/*
 * Checks reading a fleet plan. ParsePlan takes CSV text and the name of the key column, and
 * returns devices plus a list of problems; ReadPlan does the same from a file. SafePortName,
 * Resolve and HasPlaceholder turn a port and an object into file names.
 */
#include "common/FleetPlan.h"

#include <gtest/gtest.h>

namespace {

// Returns the ports in the plan's row order.
QStringList Ports(const fleet::Plan& plan) {
    QStringList ports;
    for (const fleet::Device& d : plan.devices)
        ports << d.port;
    return ports;
}

} // namespace

TEST(FleetPlan, ReadsEitherSeparatorQuotesAndWindowsLines) {
    const QString texts[] = {
        // A spreadsheet's export: byte-order mark, CRLF, ";" and a quoted cell.
        QStringLiteral("\xFEFFport;object;master_key;phone\r\n"
                       "/dev/ttyUSB0;1a01;4321;\r\n"
                       "\"tcp://10.0.0.5:4001\";1A02;;+79161234567\r\n"
                       "\r\n"),
        QStringLiteral("Object,PORT,phone,master_key\n"
                       "1a01,/dev/ttyUSB0,,4321\n"
                       "1A02,tcp://10.0.0.5:4001,+79161234567,\n"),
    };
    // Both texts must give the same devices even though the separator, header order, header case,
    // quoting, line ends and byte-order mark differ. The object is upper-cased and the key comes
    // from the column named master_key. Rows count file lines from 1 at the header, so the second
    // device is on row 3, and the trailing blank line adds no device.
    for (const QString& text : texts) {
        SCOPED_TRACE(text.toStdString());
        const fleet::Plan plan = fleet::ParsePlan(text, "master_key");
        EXPECT_TRUE(plan.problems.isEmpty()) << plan.problems.join('\n').toStdString();
        ASSERT_EQ(plan.devices.size(), 2u);
        EXPECT_EQ(Ports(plan), (QStringList{"/dev/ttyUSB0", "tcp://10.0.0.5:4001"}));
        EXPECT_EQ(plan.devices[0].object, "1A01");
        EXPECT_EQ(plan.devices[0].key, "4321");
        EXPECT_EQ(plan.devices[0].phone, "");
        EXPECT_EQ(plan.devices[1].key, "");
        EXPECT_EQ(plan.devices[1].phone, "+79161234567");
        EXPECT_EQ(plan.devices[1].row, 3);
    }
}

TEST(FleetPlan, ListsEveryBadRow) {
    const QString text =
        QStringLiteral("port;object;password\n"
                       "/dev/ttyUSB0;0050;\n"
                       ";0051;\n"                // line 3: no port
                       "/dev/ttyUSB1;51;\n"      // line 4: short object
                       "/dev/ttyUSB0;0052;\n"    // line 5: duplicate port
                       "/dev/ttyUSB2;00G2;\n"    // line 6: not hex
                       "/dev//ttyUSB1;0053;\n"); // line 7: same file name as line 4
    const fleet::Plan plan = fleet::ParsePlan(text, "password");
    EXPECT_EQ(plan.problems,
              (QStringList{"line 3: no port", "line 4: object 51 is not four hex digits",
                           "line 5: port /dev/ttyUSB0 is also on line 2",
                           "line 6: object 00G2 is not four hex digits",
                           "line 7: port /dev//ttyUSB1 gives the same file names as line 4"}));
}

TEST(FleetPlan, RefusesAPlanWithoutPortsOrDevices) {
    struct Case {
        QString text;
        QString problem;
    };
    const Case cases[] = {
        {"", "the plan is empty: it needs a header row with a port column"},
        {"\n\nobject;device\n0050;/dev/ttyUSB0\n", "line 3: the header has no port column"},
        {"port;object\n\n", "the plan names no device"},
    };
    for (const Case& c : cases) {
        const fleet::Plan plan = fleet::ParsePlan(c.text, "password");
        EXPECT_EQ(plan.problems, QStringList{c.problem}) << c.text.toStdString();
        EXPECT_TRUE(plan.devices.empty());
    }
    // value(0) gives an empty string when there is no problem, so the check fails instead of
    // crashing.
    EXPECT_TRUE(fleet::ReadPlan("/nonexistent/plan.csv", "password")
                    .problems.value(0)
                    .startsWith("cannot read the plan /nonexistent/plan.csv"));
}

TEST(FleetPlan, PlaceholdersTakeTheObjectAndASafePortName) {
    struct Case {
        QString port;
        QString safe;
    };
    const Case cases[] = {
        {"/dev/ttyUSB0", "ttyUSB0"},
        {"/dev/serial/by-id/usb-FTDI_A1-if00", "serial_by-id_usb-FTDI_A1-if00"},
        {"tcp://10.0.0.5:4001", "tcp_10.0.0.5_4001"},
        {"COM5", "COM5"},
        {"\\\\.\\COM12", "COM12"},
        {"../..", "port"},
    };
    // The device directory and the Windows device prefixes are dropped, each run of slashes or
    // colons becomes one _, and a name with nothing usable left becomes port.
    for (const Case& c : cases)
        EXPECT_EQ(fleet::SafePortName(c.port), c.safe) << c.port.toStdString();
    // Resolve puts the object into {object} and the port's safe name into {port}.
    EXPECT_EQ(fleet::Resolve("site/{object}-{port}.ini", "1A01", "/dev/ttyUSB0"),
              "site/1A01-ttyUSB0.ini");
    // What is not known yet stays for the device to fill.
    EXPECT_EQ(fleet::Resolve("{object}-{port}.ini", {}, "COM5"), "{object}-COM5.ini");
    // Only the exact placeholder names count; {ports} is not taken as {port}.
    EXPECT_TRUE(fleet::HasPlaceholder("a{port}"));
    EXPECT_FALSE(fleet::HasPlaceholder("a{ports}"));
}
