#pragma once

#include <QString>
#include <QStringList>

#include <vector>

// The plan of a fleet run: which devices to reach, each with what the
// monitoring station gave it. Read and checked whole before any device is
// touched, so a bad plan changes nothing anywhere.
namespace fleet {

struct Device {
    int row = 0;    // the plan's line number, for messages
    QString port;   // any name --port takes, tcp:// included
    QString object; // four hex digits, or empty: the device's own
    QString key;    // master key or password, or empty: the global option
    QString phone;  // dial through the modem on the port, or empty
};

struct Plan {
    std::vector<Device> devices;
    QStringList problems; // every bad row, each with its line number
};

// A UTF-8 CSV file with a header row, ";" or "," between cells; keyColumn
// names the column of the device's access code ("master_key", "password").
Plan ReadPlan(const QString& path, const QString& keyColumn);
// The same from the file's text.
Plan ParsePlan(const QString& text, const QString& keyColumn);

constexpr char kObjectPlaceholder[] = "{object}";
constexpr char kPortPlaceholder[] = "{port}";

// The port's name made safe for a file name ("/dev/ttyUSB0" -> "ttyUSB0",
// "tcp://10.0.0.5:4001" -> "tcp_10.0.0.5_4001").
QString SafePortName(const QString& port);
bool HasPlaceholder(const QString& text);
// Fills the placeholders whose values are known (empty: left in place).
QString Resolve(QString text, const QString& object, const QString& port);

} // namespace fleet
