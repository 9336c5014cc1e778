#pragma once

#include <QByteArray>
#include <QString>

// Writes the whole file atomically (the old contents stay until the new ones
// are complete). Settings files and logs may hold the access code: a new file
// is readable and writable by its owner only; an existing file keeps the
// permissions its owner gave it.
bool SavePrivateFile(const QString& fileName, const QByteArray& bytes, QString* error);
