#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

// A minimal spreadsheet file in the old binary worksheet format: every cell a
// text cell, which every spreadsheet program opens.
namespace biff {

// cells[row][column]; rows may differ in length, a missing cell counts as
// empty. Texts go out in Windows-1251 as given, column by column and row by
// row, every cell written (an empty one with text length 0).
QByteArray Worksheet(const QList<QStringList>& cells);

// Writes the bytes in one step: the file is either whole or not touched.
bool SaveFile(const QString& path, const QByteArray& bytes, QString* error);

} // namespace biff
