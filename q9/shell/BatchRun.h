#pragma once

#include "common/BatchArgs.h"
#include "q9/shell/fConnect.h"

#include <QString>
#include <QStringList>

#include <optional>

class QTextStream;
class TFormMain;
class TVQ9FormsController;

// VelkorQ9 without a window, for scripts and fleets: connect, run one command
// through the same page controller and settings-file format as the window,
// disconnect.
namespace batch {

// Exit statuses: those of both programs, and one of its own.
using batchargs::kConnectFailed;
using batchargs::kOk;
using batchargs::kParametersFailed;
using batchargs::kStopped;
using batchargs::kUsage;
constexpr int kNoUpdateOffered = 4;

struct Options {
    QString port;
    bool demo = false;
    QString modemNumber;
    QString masterKey;
    bool battery = false;
    QString logFile;
    QString command;
    QString argument; // the file of read-all/write-all/history, the text of send
    int pages = 1;    // history: the newest page and pages - 1 older ones
    bool yes = false; // erase-history: the user's consent, given beforehand
    QString hexFile;  // update from this Intel HEX file instead of a carried image
    batchargs::Fleet fleet;
};

// Parses the arguments after "--batch"; nullopt with the reason in *error.
std::optional<Options> Parse(const QStringList& arguments, QString* error);
QString Help();

// environment: the ports and the demo device the run may use.
int Run(const Options& options, QTextStream& out, QTextStream& err,
        TFormConnect::Environment environment);

// Fleet mode (options.fleet.plan): the command on every device of the plan,
// each in a process of this program. arguments: those after "--batch".
int RunFleet(const QStringList& arguments, const Options& options, QTextStream& out,
             QTextStream& err);

// The update command on a connected device (BatchUpdate.cpp): a carried image
// through the worker thread, or the HEX file's rows. Progress on err.
int RunUpdate(TFormMain& window, TVQ9FormsController& c, const Options& options, QTextStream& err);

} // namespace batch
