#pragma once

#include <QString>
#include <QStringList>

#include <functional>
#include <optional>
#include <vector>

// What the batch modes of both programs share: their exit statuses, and one
// parser and help layout driven by each program's own table of options and
// commands, so what the help lists is what the parser takes.
namespace batchargs {

constexpr int kOk = 0;
constexpr int kParametersFailed = 1;
constexpr int kConnectFailed = 2;
constexpr int kUsage = 3;
// Stopped by Ctrl+C or SIGTERM, as a shell reports a run its SIGINT ended.
constexpr int kStopped = 130;

struct Option {
    QString name;  // "--port"
    QString value; // what it takes, as the help names it ("NAME"); empty for a flag
    QString needs; // the error's words for a missing or refused value ("a port name")
    QString help;  // empty: left out of the options' help (a command lists it)
    // Takes the value (empty for a flag); false refuses it.
    std::function<bool(const QString& value)> take;
};

struct Command {
    // needs: the words of "NAME needs ..." when its argument is missing; empty
    // when it takes none. argumentLater: the argument may follow later options
    // instead of the name; the program checks it is there.
    Command(QString commandName, QString commandUsage, QString commandHelp,
            QString argumentNeeds = {}, bool later = false)
        : name(std::move(commandName)), usage(std::move(commandUsage)),
          help(std::move(commandHelp)), needs(std::move(argumentNeeds)), argumentLater(later) {}

    QString name;
    QString usage; // what follows the name in the help ("FILE", "[--pages N] FILE")
    QString help;
    QString needs;
    bool argumentLater;
};

// The whole help (Help) has the usage lines, what the program does, the
// options, the commands and the exit statuses, each a paragraph.
struct Table {
    QString usage;      // the usage lines
    QString about;      // what the program does
    QString exitStatus; // what its exit statuses mean
    QString notes;      // a paragraph after the commands, or empty
    std::vector<Option> options;
    std::vector<Command> commands;
    // A value may itself begin with "--" (else such a word counts as missing).
    bool valuesMayLookLikeOptions = true;
    int helpColumn = 21;
    // Where the command and its argument go.
    QString* command = nullptr;
    QString* argument = nullptr;
    // Run in order once every word is taken; the first text one gives is the error.
    std::vector<std::function<QString()>> checks;
};

// Options anywhere; the first other word is the command, then its argument.
// False with the reason in *error.
bool Parse(const QStringList& arguments, const Table& table, QString* error);

// A program's parser and help from its table builder, which points the
// table's options at the fields of the program's options.
template <class Options>
std::optional<Options> ParseInto(const QStringList& arguments, Table (*build)(Options&),
                                 QString* error) {
    Options options;
    if (!Parse(arguments, build(options), error))
        return std::nullopt;
    return options;
}
QString Help(const Table& table);
template <class Options> QString HelpOf(Table (*build)(Options&)) {
    Options unused;
    return Help(build(unused));
}

// Takers for the usual kinds of option: a text, and a flag that sets a value.
std::function<bool(const QString&)> Into(QString& target);
std::function<bool(const QString&)> Flag(bool& target, bool value = true);

// How both programs reach a device: a port, the demo device, and a modem on
// the port to dial through (its option named by each program).
std::vector<Option> DeviceOptions(QString& port, bool& demo, const QString& modemOption,
                                  QString& number);
// Why the device options do not name exactly one device (or none, for a
// fleet plan, which names its own); empty when they do.
QString DeviceProblem(const QString& port, bool demo, const QString& fleetPlan = {});

// Fleet mode's options, and those the fleet gives each device's process.
struct Fleet {
    QString plan;       // --fleet PLAN.csv
    QString report;     // --report REPORT.csv|REPORT.json
    int jobs = 0;       // --jobs N; 0: every device at once
    QString object;     // the plan's object number for this device
    QString resultFile; // where this device's process tells the parent what it found
};
std::vector<Option> FleetOptions(Fleet& fleet);
// Why the fleet's own options do not fit; empty when they do.
QString FleetProblem(const Fleet& fleet);
// The paragraph of the help that explains fleet mode.
QString FleetHelp(const QString& keyColumn, const QString& keyOption, const QString& phoneOption);
// The names of the options only the fleet's parent takes.
QStringList FleetOnlyOptions();

// arguments without the named options and their values.
QStringList WithoutOptions(const QStringList& arguments, const Table& table,
                           const QStringList& names);

// The listed options' and the commands' help lines, each text at the table's
// column (on a line of its own after a long name) and its further lines under it.
QString OptionsHelp(const Table& table);
QString CommandsHelp(const Table& table);

} // namespace batchargs
