#include "common/BiffWriter.h"

#include "common/Cp1251.h"

#include <QSaveFile>

namespace biff {

namespace {

constexpr quint16 kLabel = 0x0204;
constexpr quint16 kCodePage = 0x0042;
constexpr quint16 kWindows1251 = 1251;
constexpr int kLabelHeader = 8; // row, column, format, text length

void Put16(QByteArray& out, quint16 value) {
    out.append(static_cast<char>(value & 0xFF));
    out.append(static_cast<char>(value >> 8));
}

} // namespace

QByteArray Worksheet(const QList<QStringList>& cells) {
    QByteArray out = QByteArray::fromHex("090808000000100000000000");
    // Without the code page, programs that do not assume Windows-1251 show
    // every Cyrillic text as Latin-1.
    Put16(out, kCodePage);
    Put16(out, 2);
    Put16(out, kWindows1251);

    qsizetype columns = 0;
    for (const QStringList& row : cells)
        columns = std::max(columns, row.size());
    for (qsizetype col = 0; col < columns; ++col) {
        for (qsizetype row = 0; row < cells.size(); ++row) {
            const QStringList& r = cells[row];
            QByteArray text = col < r.size() ? cp1251::encode(r[col]) : QByteArray();
            // The record keeps its length in 16 bits; a reader trusts it.
            text.truncate(std::min<qsizetype>(text.size(), 0xFFFF - kLabelHeader));
            Put16(out, kLabel);
            Put16(out, static_cast<quint16>(text.size() + kLabelHeader));
            Put16(out, static_cast<quint16>(row));
            Put16(out, static_cast<quint16>(col));
            Put16(out, 0);
            Put16(out, static_cast<quint16>(text.size()));
            out.append(text);
        }
    }
    out.append(QByteArray::fromHex("0A000000"));
    return out;
}

bool SaveFile(const QString& path, const QByteArray& bytes, QString* error) {
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit()) {
        if (error)
            *error = file.errorString();
        file.cancelWriting();
        return false;
    }
    return true;
}

} // namespace biff
