#include "common/ProgramStart.h"

#include <QCoreApplication>

namespace programstart {

QStringList Arguments(int argc, char** argv) {
    QStringList args;
    for (int i = 1; i < argc; ++i)
        args << QString::fromLocal8Bit(argv[i]);
    return args;
}

bool PrepareForBatch(const QStringList& arguments) {
    const bool batch = arguments.contains(QStringLiteral("--batch"));
    if (batch && qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    return batch;
}

void NameProgram(const QString& name) {
    QCoreApplication::setApplicationName(name);
    QCoreApplication::setApplicationVersion(QStringLiteral(VELKOR_VERSION));
}

} // namespace programstart
