/*
 * Writes a grid of cell texts to a file. WriteGridAsXls passes every cell through XlsCellText and
 * saves a worksheet, while WriteGridAsCsv quotes fields and saves the text as UTF-8; both save
 * through biff::SaveFile.
 */
#include "q9/history/HistoryExport.h"

#include "common/BiffWriter.h"

namespace history {

QString XlsCellText(const QString& text) {
    QString out = text;
    out.remove(QLatin1Char('\r'));
    out.remove(QLatin1Char('\n'));
    out.replace(QLatin1Char('i'), QLatin1Char(';'));
    return out;
}

bool WriteGridAsXls(const QList<QStringList>& cells, const QString& path, QString* error) {
    QList<QStringList> clean;
    for (const QStringList& row : cells) {
        QStringList r;
        for (const QString& cell : row)
            r << XlsCellText(cell);
        clean << r;
    }
    return biff::SaveFile(path, biff::Worksheet(clean), error);
}

bool WriteGridAsCsv(const QList<QStringList>& cells, const QString& path, QString* error) {
    QString text;
    for (const QStringList& row : cells) {
        QStringList fields;
        for (const QString& cell : row) {
            QString f = cell;
            // A field with a comma, quote, CR or LF is wrapped in quotes with its inner quotes
            // doubled, so a"b becomes "a""b". Other fields go out unchanged.
            if (f.contains(QLatin1Char(',')) || f.contains(QLatin1Char('"')) ||
                f.contains(QLatin1Char('\n')) || f.contains(QLatin1Char('\r'))) {
                f.replace(QLatin1Char('"'), QLatin1String("\"\""));
                f = QLatin1Char('"') + f + QLatin1Char('"');
            }
            fields << f;
        }
        // Every row ends in CRLF, the last one included.
        text += fields.join(QLatin1Char(',')) + QLatin1String("\r\n");
    }
    return biff::SaveFile(path, text.toUtf8(), error);
}

} // namespace history
