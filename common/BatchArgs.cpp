#include "common/BatchArgs.h"

#include <algorithm>

namespace batchargs {
namespace {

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
    const auto fail = [error](const QString& why) {
        *error = why;
        return false;
    };
    for (qsizetype i = 0; i < arguments.size(); ++i) {
        const QString& a = arguments[i];
        const auto value = [&](QString& target) {
            if (i + 1 >= arguments.size() || (!table.valuesMayLookLikeOptions &&
                                              arguments[i + 1].startsWith(QLatin1String("--"))))
                return false;
            target = arguments[++i];
            return true;
        };
        if (a.startsWith(QLatin1String("--"))) {
            const auto option = std::find_if(table.options.begin(), table.options.end(),
                                             [&](const Option& o) { return o.name == a; });
            if (option == table.options.end())
                return fail(QStringLiteral("unknown option ") + a);
            QString text;
            if ((!option->value.isEmpty() && !value(text)) || !option->take(text))
                return fail(a + QStringLiteral(" needs ") + option->needs);
        } else if (!command) {
            const auto known = std::find_if(table.commands.begin(), table.commands.end(),
                                            [&](const Command& c) { return c.name == a; });
            if (known == table.commands.end())
                return fail(QStringLiteral("unknown command ") + a);
            command = &*known;
            name = a;
            if (!command->needs.isEmpty() && !command->argumentLater && !value(argument))
                return fail(a + QStringLiteral(" needs ") + command->needs);
        } else if (command->argumentLater && argument.isEmpty()) {
            argument = a;
        } else {
            return fail(QStringLiteral("unexpected argument ") + a);
        }
    }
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

std::function<bool(const QString&)> Into(QString& target) {
    return [&target](const QString& value) {
        target = value;
        return true;
    };
}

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

QString DeviceProblem(const QString& port, bool demo) {
    return demo == port.isEmpty() ? QString() : QStringLiteral("give either --port NAME or --demo");
}

QString Help(const Table& table) {
    const QChar n = QLatin1Char('\n');
    return table.usage + n + n + table.about + n + n + OptionsHelp(table) + n +
           QStringLiteral("Commands:\n") + CommandsHelp(table) + n + table.exitStatus + n;
}

} // namespace batchargs
