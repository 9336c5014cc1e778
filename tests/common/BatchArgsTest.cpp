#include "common/BatchArgs.h"

#include <gtest/gtest.h>

namespace {

struct Taken {
    QString port;
    bool demo = false;
    int pages = 1;
    QString command, argument;
};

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
             bool ok = false;
             t.pages = v.toInt(&ok);
             return ok && t.pages > 0;
         }},
    };
    table.command = &t.command;
    table.argument = &t.argument;
    // Run once every word is taken, in order.
    table.checks = {
        [&t] { return batchargs::DeviceProblem(t.port, t.demo); },
        [&t] { return t.pages > 9 ? QStringLiteral("too many pages") : QString(); },
    };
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
