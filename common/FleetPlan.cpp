/*
 * Turns a device plan in CSV form into Devices, gathering a problem for each bad row rather than
 * stopping at the first, and makes port names fit for file names when {port} is filled. ReadPlan
 * reads the file as UTF-8 and hands its text to ParsePlan. ParsePlan strips a BOM and carriage
 * returns and takes the first non-blank line as the header. From the header it picks the separator
 * and maps lower-cased column names to indexes, then checks each row against the rows before it. A
 * row with any problem is left out of devices, and Run refuses a plan that has any problem.
 */
#include "common/FleetPlan.h"

#include <QFile>
#include <QHash>
#include <QRegularExpression>

namespace fleet {
namespace {

// One line's cells; a cell may be quoted ("a;b", with "" for a quote).
QStringList SplitCells(const QString& line, QChar separator) {
    QStringList cells;
    QString cell;
    bool quoted = false;
    for (qsizetype i = 0; i < line.size(); ++i) {
        const QChar ch = line[i];
        if (quoted) {
            // Inside quotes a doubled quote gives one literal quote: "a""b";c splits into a"b and
            // c. Trimming comes after unquoting, so " x " in quotes still loses its spaces.
            if (ch == QLatin1Char('"') && i + 1 < line.size() && line[i + 1] == QLatin1Char('"')) {
                cell += ch;
                ++i;
            } else if (ch == QLatin1Char('"')) {
                quoted = false;
            } else {
                cell += ch;
            }
        } else if (ch == QLatin1Char('"')) {
            quoted = true;
        } else if (ch == separator) {
            cells << cell.trimmed();
            cell.clear();
        } else {
            cell += ch;
        }
    }
    // The last cell is always added, so a blank line gives one empty cell and a trailing separator
    // gives an empty last cell.
    cells << cell.trimmed();
    return cells;
}

bool IsObjectNumber(const QString& text) {
    static const QRegularExpression fourHex(QStringLiteral("^[0-9A-Fa-f]{4}$"));
    return fourHex.match(text).hasMatch();
}

} // namespace

Plan ReadPlan(const QString& path, const QString& keyColumn) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        Plan plan;
        plan.problems
            << QStringLiteral("cannot read the plan %1: %2").arg(path, file.errorString());
        return plan;
    }
    return ParsePlan(QString::fromUtf8(file.readAll()), keyColumn);
}

Plan ParsePlan(const QString& text, const QString& keyColumn) {
    Plan plan;
    QStringList lines = text.split(QLatin1Char('\n'));
    // Without this, the first header name would keep the BOM and never match "port".
    if (!lines.isEmpty() && lines[0].startsWith(QChar(0xFEFF)))
        lines[0].remove(0, 1);
    for (QString& line : lines)
        if (line.endsWith(QLatin1Char('\r')))
            line.chop(1);

    qsizetype header = 0;
    while (header < lines.size() && lines[header].trimmed().isEmpty())
        ++header;
    if (header == lines.size()) {
        plan.problems << QStringLiteral(
            "the plan is empty: it needs a header row with a port column");
        return plan;
    }
    // The header tells the separator: the one that gives more cells.
    const QString& head = lines[header];
    // A tie picks ';': a lone "port" header, or "port,object;x" with one of each.
    const QChar separator = head.count(QLatin1Char(';')) >= head.count(QLatin1Char(','))
                                ? QLatin1Char(';')
                                : QLatin1Char(',');
    QHash<QString, int> columns;
    const QStringList names = SplitCells(head, separator);
    for (int i = 0; i < names.size(); ++i)
        columns.insert(names[i].toLower(), i);
    const int portColumn = columns.value(QStringLiteral("port"), -1);
    if (portColumn < 0) {
        plan.problems << QStringLiteral("line %1: the header has no port column").arg(header + 1);
        return plan;
    }
    const auto cellOf = [&columns](const QStringList& cells, const QString& name) {
        const int i = columns.value(name, -1);
        // A short row gives empty text for its missing cells.
        return i >= 0 && i < cells.size() ? cells[i] : QString();
    };

    QHash<QString, int> rowOfPort;
    QHash<QString, int> rowOfFileName;
    for (qsizetype i = header + 1; i < lines.size(); ++i) {
        if (lines[i].trimmed().isEmpty())
            continue;
        // The file's own line number, counting the header and blank lines, so messages point at
        // the right line.
        const int row = int(i + 1);
        const QStringList cells = SplitCells(lines[i], separator);
        Device d;
        d.row = row;
        d.port = cellOf(cells, QStringLiteral("port"));
        // Upper-cased so "ab12" and "AB12" are the same object in later comparisons.
        d.object = cellOf(cells, QStringLiteral("object")).toUpper();
        d.key = cellOf(cells, keyColumn);
        d.phone = cellOf(cells, QStringLiteral("phone"));
        bool bad = false;
        const auto problem = [&](const QString& why) {
            plan.problems << QStringLiteral("line %1: %2").arg(row).arg(why);
            bad = true;
        };
        // Only the first port problem of a row is reported, because of the else chain.
        if (d.port.isEmpty())
            problem(QStringLiteral("no port"));
        else if (rowOfPort.contains(d.port))
            problem(
                QStringLiteral("port %1 is also on line %2").arg(d.port).arg(rowOfPort[d.port]));
        else if (rowOfFileName.contains(SafePortName(d.port)))
            problem(QStringLiteral("port %1 gives the same file names as line %2")
                        .arg(d.port)
                        .arg(rowOfFileName[SafePortName(d.port)]));
        if (!d.object.isEmpty() && !IsObjectNumber(d.object))
            problem(QStringLiteral("object %1 is not four hex digits").arg(d.object));
        // A port is recorded even when its row is bad for its object, so a later duplicate is
        // still reported against this line.
        if (!d.port.isEmpty() && !rowOfPort.contains(d.port)) {
            rowOfPort.insert(d.port, row);
            rowOfFileName.insert(SafePortName(d.port), row);
        }
        if (!bad)
            plan.devices.push_back(d);
    }
    // Reported only when nothing else is, because a plan whose every row is bad already has
    // problems.
    if (plan.problems.isEmpty() && plan.devices.empty())
        plan.problems << QStringLiteral("the plan names no device");
    return plan;
}

QString SafePortName(const QString& port) {
    QString name = port;
    if (name.startsWith(QLatin1String("/dev/")))
        name.remove(0, 5);
    name.replace(QLatin1String("://"), QLatin1String("_"));
    static const QRegularExpression unsafe(QStringLiteral("[^A-Za-z0-9._-]"));
    name.replace(unsafe, QStringLiteral("_"));
    // Windows' device names ("\\.\COM5") and leading dots make no good files.
    while (name.startsWith(QLatin1Char('_')) || name.startsWith(QLatin1Char('.')))
        name.remove(0, 1);
    // A name that is stripped to nothing becomes "port".
    return name.isEmpty() ? QStringLiteral("port") : name;
}

bool HasPlaceholder(const QString& text) {
    return text.contains(QLatin1String(kObjectPlaceholder)) ||
           text.contains(QLatin1String(kPortPlaceholder));
}

QString Resolve(QString text, const QString& object, const QString& port) {
    if (!object.isEmpty())
        text.replace(QLatin1String(kObjectPlaceholder), object);
    if (!port.isEmpty())
        text.replace(QLatin1String(kPortPlaceholder), SafePortName(port));
    return text;
}

} // namespace fleet
