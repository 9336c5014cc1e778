/*
 * Saves bytes through QSaveFile, so the file on disk changes only when commit succeeds.
 */
#include "common/PrivateFile.h"

#include <QFileInfo>
#include <QSaveFile>

bool SavePrivateFile(const QString& fileName, const QByteArray& bytes, QString* error) {
    const bool existed = QFileInfo::exists(fileName);
    QSaveFile f(fileName);
    // A failing step skips the steps after it, so commit never runs and the old file remains.
    const bool ok = f.open(QIODevice::WriteOnly) &&
                    (existed || f.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner)) &&
                    f.write(bytes) == bytes.size() && f.commit();
    if (!ok && error)
        *error = f.errorString();
    return ok;
}
