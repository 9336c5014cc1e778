#include "common/ProgramStart.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QTextStream>
#include <QTranslator>

#include <cstdio>

namespace programstart {

namespace {

// The programs speak Russian whatever the system's language is.
const QString kQtCatalogue = QStringLiteral("qtbase_ru");

} // namespace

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

QString NameAndVersion(const QString& program) {
    return program + QLatin1Char(' ') + QStringLiteral(VELKOR_VERSION);
}

std::optional<int> AnswerHelpOrVersion(const QString& program, const QStringList& arguments,
                                       const std::function<QString()>& help) {
    for (const QString& a : arguments) {
        const bool askedHelp = a == QLatin1String("--help");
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
        auto* translator = new QTranslator(&app);
        if (translator->load(kQtCatalogue, folder) &&
            QCoreApplication::installTranslator(translator))
            return translator;
        delete translator;
    }
    return nullptr;
}

} // namespace programstart
