#pragma once

#include "shell/fConnect.h"

#include <QString>
#include <QStringList>

#include <optional>

class QTextStream;

// VelkorQ9 without a window, for scripts and fleets: connect, run one command
// through the same page controller and settings-file format as the window,
// disconnect.
namespace batch {

// Exit statuses.
constexpr int kOk = 0;
constexpr int kParametersFailed = 1;
constexpr int kConnectFailed = 2;
constexpr int kUsage = 3;

struct Options {
    QString port;
    bool demo = false;
    QString modemNumber;
    QString masterKey;
    bool battery = false;
    QString logFile;
    QString command;
    QString argument;  // the file of read-all/write-all/history, the text of send
    int pages = 1;     // history: the newest page and pages - 1 older ones
    bool yes = false;  // erase-history: the user's consent, given beforehand
};

// Parses the arguments after "--batch"; nullopt with the reason in *error.
std::optional<Options> Parse(const QStringList& arguments, QString* error);
QString Help();

// environment: the ports and the demo device the run may use.
int Run(const Options& options, QTextStream& out, QTextStream& err,
        TFormConnect::Environment environment);

} // namespace batch
