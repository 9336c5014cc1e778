/*
 * Parses a batch command line against a program's Table and builds the help from the same table.
 * Parse reads the words once. Each "--" word is looked up among the options and given to its take
 * function. The first other word picks the command. The command's argument comes right after the
 * command, or from the next free word when argumentLater is set. The table's checks run last.
 * DeviceOptions and FleetOptions return takers bound by reference to the caller's fields, so those
 * fields must outlive the parse. WithoutOptions uses the table to know which options swallow a
 * value.
 */
#include "common/BatchArgs.h"

#include <QRegularExpression>

#include <algorithm>

namespace batchargs {
namespace {

// The text starts at column, after two spaces and the left part. With column 21, "  --port NAME"
// (13 characters) is padded to 21 characters. A left part that leaves no room for one space puts
// the text on the next line. Each newline in the text is followed by the indent, so further lines
// stay under the first.
QString HelpLine(const QString& left, const QString& text, int column) {
    const QString indent(column, QLatin1Char(' '));
    QString line = QStringLiteral("  ") + left;
    if (line.size() + 1 > column)
        line += QLatin1Char('\n') + indent;
    else
        line = line.leftJustified(column);
    return line + QString(text).replace(QLatin1Char('\n'), QLatin1Char('\n') + indent) +
           QLatin1Char('\n');
}

} // namespace

bool Parse(const QStringList& arguments, const Table& table, QString* error) {
    QString name, argument;
    const Command* command = nullptr;
    // Stores the reason and yields false, so each refusal below is a single return.
    const auto fail = [error](const QString& why) {
        *error = why;
        return false;
    };
    for (qsizetype i = 0; i < arguments.size(); ++i) {
        const QString& a = arguments[i];
        // Takes the next word as the value and moves i past it. With valuesMayLookLikeOptions
        // false, a following "--" word counts as a missing value, not as the value.
        const auto value = [&](QString& target) {
            if (i + 1 >= arguments.size() || (!table.valuesMayLookLikeOptions &&
                                              arguments[i + 1].startsWith(QLatin1String("--"))))
                return false;
            target = arguments[++i];
            return true;
        };
        // Options may come anywhere, even before the command. Their takers run at once, so fields
        // they set stay set even when a later word fails.
        if (a.startsWith(QLatin1String("--"))) {
            const auto option = std::find_if(table.options.begin(), table.options.end(),
                                             [&](const Option& o) { return o.name == a; });
            if (option == table.options.end())
                return fail(QStringLiteral("unknown option ") + a);
            QString text;
            // A flag's taker gets an empty text. A value option fails with the same message
            // whether its word is missing or its taker refuses it.
            if ((!option->value.isEmpty() && !value(text)) || !option->take(text))
                return fail(a + QStringLiteral(" needs ") + option->needs);
        } else if (!command) {
            const auto known = std::find_if(table.commands.begin(), table.commands.end(),
                                            [&](const Command& c) { return c.name == a; });
            if (known == table.commands.end())
                return fail(QStringLiteral("unknown command ") + a);
            command = &*known;
            name = a;
            // An argument that is not argumentLater is the very next word, even one starting with
            // "--" unless the table forbids that.
            if (!command->needs.isEmpty() && !command->argumentLater && !value(argument))
                return fail(a + QStringLiteral(" needs ") + command->needs);
        } else if (command->argumentLater && argument.isEmpty()) {
            // For "read --pages 3 FILE" with read marked argumentLater, --pages takes 3 and FILE
            // lands here. A second free word is refused as unexpected.
            argument = a;
        } else {
            return fail(QStringLiteral("unexpected argument ") + a);
        }
    }
    // The command and argument reach the caller only once a command is found, and before the
    // checks run, so the checks can read them.
    if (!command)
        return fail(QStringLiteral("no command given"));
    if (table.command)
        *table.command = name;
    if (table.argument)
        *table.argument = argument;
    for (const auto& check : table.checks)
        if (const QString problem = check(); !problem.isEmpty())
            return fail(problem);
    return true;
}

QString OptionsHelp(const Table& table) {
    QString help;
    for (const Option& o : table.options)
        if (!o.help.isEmpty())
            help += HelpLine(o.value.isEmpty() ? o.name : o.name + QLatin1Char(' ') + o.value,
                             o.help, table.helpColumn);
    return help;
}

QString CommandsHelp(const Table& table) {
    QString help;
    for (const Command& c : table.commands)
        help += HelpLine(c.usage.isEmpty() ? c.name : c.name + QLatin1Char(' ') + c.usage, c.help,
                         table.helpColumn);
    return help;
}

// Captures target by reference, so the taker must not run after target is gone.
std::function<bool(const QString&)> Into(QString& target) {
    return [&target](const QString& value) {
        target = value;
        return true;
    };
}

// The word itself is ignored; the flag stores the fixed value given here.
std::function<bool(const QString&)> Flag(bool& target, bool value) {
    return [&target, value](const QString&) {
        target = value;
        return true;
    };
}

std::vector<Option> DeviceOptions(QString& port, bool& demo, const QString& modemOption,
                                  QString& number) {
    return {{"--port", "NAME", "a port name", "serial port, e.g. /dev/ttyUSB0", Into(port)},
            {"--demo", "", "", "the built-in demo device instead of a port", Flag(demo)},
            {modemOption, "NUMBER", "a telephone number", "the port has a modem; dial NUMBER first",
             Into(number)}};
}

// With a plan, neither --port nor --demo may be given. Otherwise exactly one must be: demo equals
// an empty port only for --demo alone or a port alone.
QString DeviceProblem(const QString& port, bool demo, const QString& fleetPlan) {
    if (!fleetPlan.isEmpty())
        return port.isEmpty() && !demo
                   ? QString()
                   : QStringLiteral(
                         "--fleet takes its ports from the plan: leave out --port and --demo");
    return demo == port.isEmpty() ? QString() : QStringLiteral("give either --port NAME or --demo");
}

std::vector<Option> FleetOptions(Fleet& fleet) {
    // Compiled once across all calls; accepts four hex digits in either case. --object and
    // --result-file have empty help, so OptionsHelp leaves them out.
    static const QRegularExpression objectNumber(QStringLiteral("^[0-9A-Fa-f]{4}$"));
    return {
        {"--fleet", "PLAN.csv", "a plan file",
         "run the command on every device of the plan, each in a\n"
         "process of its own (see Fleet mode below)",
         Into(fleet.plan)},
        {"--report", "REPORT", "a report file",
         "with --fleet: write every device's result to REPORT\n"
         "(.csv or .json), with its parameter errors",
         Into(fleet.report)},
        {"--jobs", "N", "a number of devices, 1 or more",
         "with --fleet: at most N devices at once (default: all)",
         [&fleet](const QString& v) {
             // A word that is not a number reads as 0 and is refused, as is any count below 1. The
             // parsed value is stored before that check.
             bool ok = false;
             fleet.jobs = v.toInt(&ok);
             return ok && fleet.jobs >= 1;
         }},
        {"--object", "HHHH", "four hex digits", "",
         [&fleet](const QString& v) {
             // Stored in upper case but checked as given, so "00ab" is accepted and kept as
             // "00AB".
             fleet.object = v.toUpper();
             return objectNumber.match(v).hasMatch();
         }},
        {"--result-file", "FILE", "a file name", "", Into(fleet.resultFile)},
    };
}

QString FleetHelp(const QString& keyColumn, const QString& keyOption, const QString& phoneOption) {
    const auto column = [](const QString& name, const QString& text) {
        return QStringLiteral("  ") + name.leftJustified(12) + text + QLatin1Char('\n');
    };
    return QStringLiteral(
               "Fleet mode: --fleet PLAN.csv runs the command on every device of the plan, a\n"
               "UTF-8 table with a header row and \";\" or \",\" between cells. Its columns:\n") +
           column(QStringLiteral("port"), QStringLiteral("required: any name --port takes")) +
           column(QStringLiteral("object"),
                  QStringLiteral("four hex digits; write-all writes it in place of the file's")) +
           column(keyColumn, QStringLiteral("the device's access code (else %1)").arg(keyOption)) +
           column(
               QStringLiteral("phone"),
               QStringLiteral("dial through the modem on that port, as %1 does").arg(phoneOption)) +
           QStringLiteral(
               "A FILE may hold {object} (the object number the device reports, or the\n"
               "plan's for a file to read) and {port} (the port's name made safe for a file\n"
               "name), and must when the command writes it for more than one device; so\n"
               "must --log. One line per device on standard output as it ends: port,\n"
               "object, firmware version, exit status, message (tab-separated). A bad plan\n"
               "is refused before any device is touched. The exit status is the highest of\n"
               "the devices'; Ctrl+C stops every device at its next safe point and\n"
               "disconnects it (exit status 130).");
}

QString FleetProblem(const Fleet& fleet) {
    // jobs stays 0 unless --jobs was accepted, because its taker refuses anything below 1. So a
    // positive value means the option was given.
    if (fleet.plan.isEmpty() && (!fleet.report.isEmpty() || fleet.jobs > 0))
        return QStringLiteral("--report and --jobs belong to --fleet");
    return {};
}

QStringList FleetOnlyOptions() {
    return {QStringLiteral("--fleet"), QStringLiteral("--report"), QStringLiteral("--jobs"),
            QStringLiteral("--log")};
}

QStringList WithoutOptions(const QStringList& arguments, const Table& table,
                           const QStringList& names) {
    QStringList kept;
    // A listed option is dropped together with its value. A kept value option carries its next
    // word along unexamined, so a value spelled like a listed name survives. With names {--fleet},
    // "--fleet p.csv --port x read" becomes "--port x read". A listed name the table does not know
    // is dropped alone, as a flag.
    for (qsizetype i = 0; i < arguments.size(); ++i) {
        const QString& a = arguments[i];
        const auto option = std::find_if(table.options.begin(), table.options.end(),
                                         [&](const Option& o) { return o.name == a; });
        const bool takesValue = option != table.options.end() && !option->value.isEmpty();
        if (names.contains(a)) {
            i += takesValue ? 1 : 0;
            continue;
        }
        kept << a;
        if (takesValue && i + 1 < arguments.size())
            kept << arguments[++i];
    }
    return kept;
}

QString Help(const Table& table) {
    // Paragraphs are separated by blank lines; notes adds its paragraph only when it is not empty.
    const QChar n = QLatin1Char('\n');
    const QString notes = table.notes.isEmpty() ? QString() : table.notes + n + n;
    return table.usage + n + n + table.about + n + n + OptionsHelp(table) + n +
           QStringLiteral("Commands:\n") + CommandsHelp(table) + n + notes + table.exitStatus + n;
}

} // namespace batchargs
