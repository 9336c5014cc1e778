#include "common/ProgramStart.h"

#include <QCoreApplication>

#ifdef Q_OS_WIN
#include <windows.h>

#include <cstdio>
#endif

namespace programstart {

QStringList Arguments(int argc, char** argv) {
    QStringList args;
    for (int i = 1; i < argc; ++i)
        args << QString::fromLocal8Bit(argv[i]);
    return args;
}

#ifdef Q_OS_WIN
namespace {
// A window program started from a console has no standard output of its
// own: batch mode writes to the console it was started from, unless its
// output is redirected already.
void UseParentConsole() {
    const HANDLE out = GetStdHandle(STD_OUTPUT_HANDLE);
    if ((out != nullptr && out != INVALID_HANDLE_VALUE) || !AttachConsole(ATTACH_PARENT_PROCESS))
        return;
    std::freopen("CONOUT$", "w", stdout);
    std::freopen("CONOUT$", "w", stderr);
}
} // namespace
#endif

bool PrepareForBatch(const QStringList& arguments) {
    const bool batch = arguments.contains(QStringLiteral("--batch"));
#ifdef Q_OS_WIN
    if (batch)
        UseParentConsole();
#endif
    if (batch && qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    return batch;
}

void NameProgram(const QString& name) {
    QCoreApplication::setApplicationName(name);
    QCoreApplication::setApplicationVersion(QStringLiteral(VELKOR_VERSION));
}

} // namespace programstart
