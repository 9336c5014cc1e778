#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

namespace biff {
// A minimal worksheet: the begin record, a CODEPAGE record (1251, so that
// spreadsheet programs read the Cyrillic texts), one text-cell record per
// cell of cells[row][column], column by column and row by row from 0 (empty
// cells written with length 0), and the end record. Texts go in
// Windows-1251 exactly as given.
QByteArray Worksheet(const QList<QStringList>& cells);
// Replaces path with bytes as one step: nothing half-written is left behind.
bool SaveFile(const QString& path, const QByteArray& bytes, QString* error);
} // namespace biff
