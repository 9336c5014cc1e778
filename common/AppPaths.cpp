#include "common/AppPaths.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>
#include <QTemporaryFile>

namespace apppaths {

namespace {

const QString kDataSubfolder = QStringLiteral("velkor");

QString WithSeparator(const QString& folder) {
    return folder.endsWith(QLatin1Char('/')) ? folder : folder + QLatin1Char('/');
}

// The data folder of an install under the executable's prefix.
QString PrefixDataFolder() {
    return WithSeparator(QDir::cleanPath(QCoreApplication::applicationDirPath() +
                                         QStringLiteral("/../share/") + kDataSubfolder));
}

// Run as root, /usr/bin is writable: settings must not land there.
bool Installed() {
    return QFileInfo(QCoreApplication::applicationDirPath()).fileName() == QStringLiteral("bin") &&
           QFileInfo(PrefixDataFolder()).isDir();
}

// Windows answers "writable" for C:\Program Files from the folder's
// attributes alone; only a file made there tells.
bool Writable(const QString& folder) {
#ifdef Q_OS_WIN
    QTemporaryFile probe(WithSeparator(folder) + QStringLiteral("write-check-XXXXXX"));
    return probe.open();
#else
    return QFileInfo(folder).isWritable();
#endif
}

} // namespace

QString ProgramFolder() {
    const QString exeFolder = QCoreApplication::applicationDirPath();
    if (!Installed() && Writable(exeFolder))
        return WithSeparator(exeFolder);
#ifdef Q_OS_WIN
    // %APPDATA%\<program>: Qt's configuration location there is the local,
    // not the roaming, folder.
    const QString config = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
#else
    const QString config = QStandardPaths::writableLocation(QStandardPaths::AppConfigLocation);
#endif
    QDir().mkpath(config);
    return WithSeparator(config);
}

QString DataFile(const QString& name) {
    const QString beside = WithSeparator(QCoreApplication::applicationDirPath()) + name;
    if (QFileInfo::exists(beside))
        return beside;
    const QString prefixed = PrefixDataFolder() + name;
    if (QFileInfo::exists(prefixed))
        return prefixed;
    const QString system = QStandardPaths::locate(QStandardPaths::GenericDataLocation,
                                                  kDataSubfolder + QLatin1Char('/') + name);
    return system.isEmpty() ? beside : system;
}

} // namespace apppaths
