/*
 * Builds a Windows-1251 worksheet byte stream from a grid of texts, and saves bytes to a file in
 * one step. Worksheet writes the fixed begin record, a CODEPAGE record, one label record per cell
 * and the end record. Word writes every 16-bit field low byte first.
 */
#include "common/BiffWriter.h"

#include "common/Cp1251.h"

#include <QSaveFile>

namespace biff {

namespace {

constexpr quint16 kLabel = 0x0204;
constexpr quint16 kCodePage = 0x0042;
constexpr quint16 kWindows1251 = 1251;

// Low byte first, so 0x0204 is written as 04 02.
void Word(QByteArray& out, quint16 value) {
    out.append(static_cast<char>(value & 0xFF));
    out.append(static_cast<char>(value >> 8));
}

} // namespace

QByteArray Worksheet(const QList<QStringList>& cells) {
    QByteArray out = QByteArray::fromHex("090808000000100000000000");
    Word(out, kCodePage);
    Word(out, 2);
    Word(out, kWindows1251);
    qsizetype columns = 0;
    for (const QStringList& row : cells)
        columns = std::max(columns, row.size());
    for (qsizetype c = 0; c < columns; ++c) {
        for (qsizetype r = 0; r < cells.size(); ++r) {
            // Truncated so that the record length, the text plus 8 bytes of row, column, zero and
            // length words, still fits in 16 bits.
            const QByteArray text =
                c < cells[r].size() ? cp1251::encode(cells[r][c]).left(0xFFFF - 8) : QByteArray();
            Word(out, kLabel);
            Word(out, static_cast<quint16>(text.size() + 8));
            Word(out, static_cast<quint16>(r));
            Word(out, static_cast<quint16>(c));
            Word(out, 0);
            Word(out, static_cast<quint16>(text.size()));
            out += text;
        }
    }
    out += QByteArray::fromHex("0A000000");
    return out;
}

bool SaveFile(const QString& path, const QByteArray& bytes, QString* error) {
    QSaveFile file(path);
    // Without commit the temporary file is discarded and path keeps its old contents.
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit()) {
        if (error)
            *error = path + QStringLiteral(": ") + file.errorString();
        return false;
    }
    return true;
}

} // namespace biff
