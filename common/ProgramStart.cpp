/*
 * Holds startup helpers shared by both programs. They turn arguments into strings, sharpen Windows
 * timers, prepare a batch run, answer "--help" and "--version", name the application and install
 * Qt's Russian translations. PrepareForBatch must run before the application object exists,
 * because it sets the platform through the environment.
 */
#include "common/ProgramStart.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QTextStream>
#include <QTranslator>

#include <cstdio>

#ifdef Q_OS_WIN
#include <windows.h>

#include <timeapi.h>

#include <cstdio>
#endif

namespace programstart {

namespace {

// The programs speak Russian whatever the system's language is.
const QString kQtCatalogue = QStringLiteral("qtbase_ru");

} // namespace

QStringList Arguments(int argc, char** argv) {
    QStringList args;
    // argv[0] is skipped; each argument is decoded with the local 8-bit encoding.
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
    // Nothing is done when standard output is already valid (redirected) or when there is no
    // parent console to attach to.
    if ((out != nullptr && out != INVALID_HANDLE_VALUE) || !AttachConsole(ATTACH_PARENT_PROCESS))
        return;
    // The C streams are reopened onto the attached console so that later writes to stdout and
    // stderr appear there.
    std::freopen("CONOUT$", "w", stdout);
    std::freopen("CONOUT$", "w", stderr);
}
} // namespace
#endif

void FineTimers() {
#ifdef Q_OS_WIN
    // Given back by the system when the process ends.
    timeBeginPeriod(1);
#endif
}

bool PrepareForBatch(const QStringList& arguments) {
    const bool batch = arguments.contains(QStringLiteral("--batch"));
#ifdef Q_OS_WIN
    if (batch)
        UseParentConsole();
#endif
    // The variable is set only when it is unset or empty, so a platform the user chose stays in
    // force.
    if (batch && qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    return batch;
}

QString NameAndVersion(const QString& program) {
    return program + QLatin1Char(' ') + QStringLiteral(VELKOR_VERSION);
}

std::optional<int> AnswerHelpOrVersion(const QString& program, const QStringList& arguments,
                                       const std::function<QString()>& help) {
    for (const QString& a : arguments) {
        const bool askedHelp = a == QLatin1String("--help");
        // Only the first matching argument is answered: "--version --help" prints the version line
        // alone.
        if (!askedHelp && a != QLatin1String("--version"))
            continue;
        QTextStream out(stdout);
        out << NameAndVersion(program) << '\n';
        if (askedHelp)
            out << '\n' << help();
        out.flush();
        return 0;
    }
    return std::nullopt;
}

void NameProgram(const QString& name) {
    QCoreApplication::setApplicationName(name);
    QCoreApplication::setApplicationVersion(QStringLiteral(VELKOR_VERSION));
}

QStringList QtTranslationFolders() {
    return {QCoreApplication::applicationDirPath() + QStringLiteral("/translations"),
            QLibraryInfo::path(QLibraryInfo::TranslationsPath)};
}

QTranslator* InstallQtTranslations(QCoreApplication& app, const QStringList& folders) {
    for (const QString& folder : folders) {
        // The translator is parented to the application. On a failed load or install it is deleted
        // and the next folder is tried.
        auto* translator = new QTranslator(&app);
        if (translator->load(kQtCatalogue, folder) &&
            QCoreApplication::installTranslator(translator))
            return translator;
        delete translator;
    }
    return nullptr;
}

} // namespace programstart
