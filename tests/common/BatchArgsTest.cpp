/*
 * Checks the batch argument parser against a small table. The table holds options whose handlers
 * store into a Taken record, commands with usage and help text, and checks that run once every
 * word is taken. The cases pair argument lists with the expected command, argument or exact error.
 * Further tests cover the help text at a fixed column, the removal of named options from a word
 * list, and the device and fleet options working together.
 */
#include "common/BatchArgs.h"

#include <gtest/gtest.h>

namespace {

// Records what the option handlers and the parser store; pages starts at 1, so a run without
// --pages passes the page check.
struct Taken {
    QString port;
    bool demo = false;
    int pages = 1;
    QString command, argument;
};

// The handlers hold t by reference, so the Taken must outlive every Parse that uses the table.
// dashValues decides whether a word starting with -- may serve as an option's value or a command's
// argument.
batchargs::Table Table(Taken& t, bool dashValues) {
    batchargs::Table table;
    table.valuesMayLookLikeOptions = dashValues;
    table.options = {
        {"--port", "NAME", "a port name", "serial port",
         [&t](const QString& v) {
             t.port = v;
             return true;
         }},
        {"--demo", "", "", "the demo device", [&t](const QString&) { return t.demo = true; }},
        {"--pages", "N", "a number of pages", "",
         [&t](const QString& v) {
             // A false return makes the parser report the option's third field, as in --pages
             // needs a number of pages for 0.
             bool ok = false;
             t.pages = v.toInt(&ok);
             return ok && t.pages > 0;
         }},
    };
    // Parse writes the command's name and its argument through these pointers.
    table.command = &t.command;
    table.argument = &t.argument;
    // Run once every word is taken, in order.
    table.checks = {
        [&t] { return batchargs::DeviceProblem(t.port, t.demo); },
        [&t] { return t.pages > 9 ? QStringLiteral("too many pages") : QString(); },
    };
    // Each command's fourth field names its argument in errors such as send needs an argument.
    // history, marked true, parses without its file and takes its own options after the command
    // word.
    table.commands = {
        {"identify", "", "print the version"},
        {"send", "TEXT", "send TEXT", "an argument"},
        {"history", "[--pages N] FILE", "read the history\ninto FILE", "a file", true},
    };
    return table;
}

TEST(BatchArgs, ParsesOrSaysWhatIsWrong) {
    struct Case {
        QStringList args;
        bool dashValues;
        QString command, argument, error; // error empty: parses
    };
    // Checks run in order and the first message wins: --pages 10 given without --port or --demo
    // reports the device problem, not too many pages.
    const Case cases[] = {
        {{"--demo", "identify"}, true, "identify", "", ""},
        {{"send", "+v", "--demo"}, true, "send", "+v", ""},
        {{"identify"}, true, "", "", "give either --port NAME or --demo"},
        {{"--demo", "--port", "p", "identify"}, true, "", "", "give either --port NAME or --demo"},
        {{"--demo", "--pages", "10", "identify"}, true, "", "", "too many pages"},
        {{"--pages", "10", "identify"}, true, "", "", "give either --port NAME or --demo"},
        // A value that looks like an option: taken by one program, missing for the other.
        {{"--demo", "send", "--x"}, true, "send", "--x", ""},
        {{"--demo", "send", "--x"}, false, "", "", "send needs an argument"},
        {{"--port", "--demo", "identify"}, false, "", "", "--port needs a port name"},
        {{"--port"}, true, "", "", "--port needs a port name"},
        // The history's file may follow its own options, or be left for the program to ask.
        {{"--demo", "history", "--pages", "3", "h.xls"}, true, "history", "h.xls", ""},
        {{"--demo", "history", "--pages", "3"}, true, "history", "", ""},
        {{"history", "--pages", "0", "h.xls"}, true, "", "", "--pages needs a number of pages"},
        {{"history", "a.xls", "b.xls"}, true, "", "", "unexpected argument b.xls"},
        {{"identify", "extra"}, true, "", "", "unexpected argument extra"},
        {{"--speed", "identify"}, true, "", "", "unknown option --speed"},
        {{"reboot"}, true, "", "", "unknown command reboot"},
        {{"--demo"}, true, "", "", "no command given"},
    };
    // The command and argument are compared only when parsing succeeds; a failed parse must leave
    // a message, and a successful one none.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args.join(' ').toStdString());
        Taken taken;
        QString error;
        const bool parsed = batchargs::Parse(c.args, Table(taken, c.dashValues), &error);
        EXPECT_EQ(error, c.error);
        EXPECT_EQ(parsed, c.error.isEmpty());
        if (parsed) {
            EXPECT_EQ(taken.command, c.command);
            EXPECT_EQ(taken.argument, c.argument);
        }
    }
    // A full run with a real port: the value after --port is stored, --pages after the command
    // still reaches its handler, and demo stays false.
    Taken taken;
    QString error;
    ASSERT_TRUE(batchargs::Parse({"--port", "/dev/ttyUSB0", "history", "--pages", "4", "h.csv"},
                                 Table(taken, true), &error))
        << error.toStdString();
    EXPECT_EQ(taken.port, "/dev/ttyUSB0");
    EXPECT_EQ(taken.pages, 4);
    EXPECT_FALSE(taken.demo);
}

TEST(BatchArgs, HelpListsWhatTheParserTakesAtOneColumn) {
    Taken taken;
    batchargs::Table table = Table(taken, true);
    // At column 12, a name of up to 11 characters such as send TEXT gets its help on the same line
    // after padding. The --port NAME entry is 13 characters long, so its help moves to the next
    // line, indented 12, as does each line of a multi-line help.
    table.helpColumn = 12;
    // --pages has no help line of its own: its command shows it.
    EXPECT_EQ(batchargs::OptionsHelp(table), "  --port NAME\n"
                                             "            serial port\n"
                                             "  --demo    the demo device\n");
    EXPECT_EQ(batchargs::CommandsHelp(table), "  identify  print the version\n"
                                              "  send TEXT send TEXT\n"
                                              "  history [--pages N] FILE\n"
                                              "            read the history\n"
                                              "            into FILE\n");
}

} // namespace

// With {--port}, --port and its value --demo are dropped and the later --demo stays. With {--demo,
// --pages}, --pages 2 and the standalone --demo are dropped, while the --demo that is --port's
// value stays because --port is not named.
TEST(BatchArgs, WithoutOptionsDropsTheNamedOnesAndTheirValues) {
    Taken t;
    const batchargs::Table table = Table(t, true);
    // "--port" takes the next word even when it looks like an option.
    const QStringList args{"--pages", "2", "--port", "--demo", "read-all", "--demo", "f.ini"};
    EXPECT_EQ(batchargs::WithoutOptions(args, table, {"--port"}),
              (QStringList{"--pages", "2", "read-all", "--demo", "f.ini"}));
    EXPECT_EQ(batchargs::WithoutOptions(args, table, {"--demo", "--pages"}),
              (QStringList{"--port", "--demo", "read-all", "f.ini"}));
}

TEST(BatchArgs, FleetOptionsFitTogether) {
    struct Case {
        QStringList args;
        QString error; // empty: parsed
    };
    const Case cases[] = {
        {{"--fleet", "plan.csv", "--jobs", "4", "--report", "r.json", "identify"}, ""},
        {{"--fleet", "plan.csv", "--port", "/dev/ttyUSB0", "identify"},
         "--fleet takes its ports from the plan"},
        {{"--fleet", "plan.csv", "--demo", "identify"}, "--fleet takes its ports from the plan"},
        {{"--port", "/dev/ttyUSB0", "--jobs", "2", "identify"},
         "--report and --jobs belong to --fleet"},
        {{"--fleet", "plan.csv", "--jobs", "0", "identify"}, "--jobs needs a number of devices"},
        {{"--port", "p", "--object", "12G4", "identify"}, "--object needs four hex digits"},
        {{"--port", "p", "--object", "1a2b", "identify"}, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args.join(' ').toStdString());
        QString port, command, argument;
        bool demo = false;
        batchargs::Fleet fleet;
        batchargs::Table table;
        table.command = &command;
        table.argument = &argument;
        // The table joins the shared device options with the fleet options appended after them,
        // and the device check is given the fleet plan.
        table.options = batchargs::DeviceOptions(port, demo, "--modem", argument);
        const auto fleetOptions = batchargs::FleetOptions(fleet);
        table.options.insert(table.options.end(), fleetOptions.begin(), fleetOptions.end());
        table.commands = {{"identify", "", "who"}};
        table.checks = {[&] { return batchargs::DeviceProblem(port, demo, fleet.plan); },
                        [&] { return batchargs::FleetProblem(fleet); }};
        QString error;
        const bool ok = batchargs::Parse(c.args, table, &error);
        EXPECT_EQ(ok, c.error.isEmpty()) << error.toStdString();
        if (!c.error.isEmpty()) {
            // Only the start of the message is compared, since the message may continue with more
            // text.
            EXPECT_TRUE(error.startsWith(c.error)) << error.toStdString();
        }
        // The --object value is stored upper-cased.
        if (c.args.contains("1a2b")) {
            EXPECT_EQ(fleet.object, "1A2B");
        }
    }
}
