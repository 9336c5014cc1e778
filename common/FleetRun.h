#pragma once

#include "common/FleetPlan.h"

#include <QIODevice>
#include <QString>
#include <QStringList>

#include <optional>

class QTextStream;

// Fleet mode: one batch command on every device of a plan, each device in a
// process of its own (the program itself in batch mode), so a hung or failing
// device never holds the others. The parent only starts, watches and reports.
namespace fleet {

// What one program tells the fleet about itself.
struct Profile {
    QString keyColumn;           // the plan's column of the access code
    QString phoneOption;         // the batch option that dials through a modem
    QStringList writingCommands; // commands whose FILE argument is written
    QStringList readingCommands; // commands whose FILE argument is read
};

struct Request {
    QString program; // the executable to start for each device
    // The batch arguments, the command's among them, without the fleet's and --log.
    QStringList arguments;
    QString command;
    QString argument; // the command's FILE, with placeholders
    QString log;      // --log, with placeholders, or empty
    QString planFile;
    QString reportFile; // .csv or .json, or empty
    int jobs = 0;       // at most this many devices at once; 0: all
};

// Reads and checks the plan, runs every device, prints one line per device
// as it ends and writes the report. The exit status: 0 when every device
// succeeded, else the highest of theirs; kUsage for a refused plan.
int Run(const Profile& profile, const Request& request, QTextStream& out, QTextStream& err);

// ---- In a device's process

// The options the parent adds to a device's command line.
constexpr char kObjectOption[] = "--object";
constexpr char kResultOption[] = "--result-file";
// The plan's access code reaches the device's process through its
// environment, not its command line, which every user of the machine can read.
constexpr char kKeyVariable[] = "VELKOR_FLEET_KEY";

// The parent's access code for this device, when it gave one.
std::optional<QString> KeyFromParent();

// What a device's process tells the parent besides its exit status.
struct DeviceResult {
    QString object;
    QString version;
    QString message;    // what the line says, when more than the errors' last
    QStringList errors; // what the run wrote to standard error itself
};

// Standard error of a device's run, kept for the parent as it goes out.
class ErrorRecorder final : public QIODevice {
public:
    explicit ErrorRecorder(QTextStream& to);
    QStringList Lines() const;

protected:
    qint64 readData(char*, qint64) override { return -1; }
    qint64 writeData(const char* data, qint64 size) override;

private:
    QTextStream& m_to;
    QByteArray m_kept;
};
bool WriteResult(const QString& path, const DeviceResult& result);
// Devices that name their files by the numbers they report may share one:
// the first to claim a file writes it, the others are refused.
bool Claim(const QString& resultFile, const QString& path);
// The file a device's command writes: pattern with the object number filled
// in. Empty, with the reason on err, when another device of the fleet
// (resultFile not empty) claimed it first.
QString OutputFile(const QString& pattern, const QString& object, const QString& resultFile,
                   QTextStream& err);
std::optional<DeviceResult> ReadResult(const QString& path);

} // namespace fleet
