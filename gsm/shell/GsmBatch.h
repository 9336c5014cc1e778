#pragma once

#include "common/BatchArgs.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

class Clock;
class QTextStream;

// VelkorGSM without a window, for scripts: connect, run one command through
// the same link thread and device object as the window, disconnect.
namespace gsmbatch {

// Exit statuses, as VelkorQ9's batch mode has them.
using batchargs::kConnectFailed;
using batchargs::kOk;
using batchargs::kParametersFailed;
using batchargs::kStopped;
using batchargs::kUsage;

struct Options {
    QString port;
    bool demo = false;
    QString phone;
    QString password;
    bool registration = true;
    QString logFile;
    QString command;
    QString argument; // the file of read-all, write-all and history
    batchargs::Fleet fleet;
};

// The arguments after "--batch"; nullopt with the reason in *error.
std::optional<Options> Parse(const QStringList& arguments, QString* error);
QString Help();

// Starts the demo device and gives its port name, or empty with the reason.
using StartDemo = std::function<QString(QString* error)>;

int Run(const Options& options, QTextStream& out, QTextStream& err, const StartDemo& startDemo,
        Clock& clock);

// Fleet mode (options.fleet.plan): the command on every device of the plan,
// each in a process of this program. arguments: those after "--batch".
int RunFleet(const QStringList& arguments, const Options& options, QTextStream& out,
             QTextStream& err);

} // namespace gsmbatch
