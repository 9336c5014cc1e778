#pragma once

#include <QList>
#include <QString>
#include <QStringList>

// The history's spreadsheet and text exports.
namespace history {

// A cell as the spreadsheet export writes it: line ends dropped and every
// lower-case Latin "i" (a delivery mark) turned into ";".
QString XlsCellText(const QString& text);
// Writes the grid's cells (row 0 the titles) as a worksheet, in one step;
// false with the reason, and the file untouched, when it cannot be written.
bool WriteGridAsXls(const QList<QStringList>& cells, const QString& path, QString* error);
// The same cells as UTF-8 comma-separated text.
bool WriteGridAsCsv(const QList<QStringList>& cells, const QString& path, QString* error);

} // namespace history
