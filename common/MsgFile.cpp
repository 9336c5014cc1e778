/*
 * Loads the message table into rows of fields and answers lookups by event key. LoadFromFile reads
 * the bytes, and LoadFromBytes splits them into lines, drops lines without "|" and decodes each
 * remaining line from Windows-1251 into fields. Lookups scan the rows in file order through
 * FindField: the first row with the key and a non-empty field gives the result. Colours then go
 * through ParseColor, and a failed parse gives the default. The two static key functions turn the
 * device's event order into the table's key order and back.
 */
#include "common/MsgFile.h"

#include "common/Cp1251.h"
#include "common/Exception.h"

#include <QDir>
#include <QFile>

#include <limits>

namespace {

// Returns -1 for any character that is not a hex digit, which ParseColor treats as a broken
// colour.
int HexDigit(QChar c) {
    const char16_t u = c.unicode();
    if (u >= u'0' && u <= u'9')
        return u - u'0';
    if (u >= u'a' && u <= u'f')
        return u - u'a' + 10;
    if (u >= u'A' && u <= u'F')
        return u - u'A' + 10;
    return -1;
}

} // namespace

void TMsgFile::LoadFromFile(const QString& path) {
    // Clearing first leaves the table empty when either throw below is taken.
    m_rows.clear();
    const QString shownPath = QDir::toNativeSeparators(path);
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw TException(QStringLiteral("Не удалось открыть файл сообщений \"%1\": %2")
                             .arg(shownPath, file.errorString()));
    const QByteArray bytes = file.readAll();
    // readAll alone cannot tell a short read from an error, so the device's error state is checked
    // afterwards.
    if (file.error() != QFileDevice::NoError)
        throw TException(QStringLiteral("Не удалось прочитать файл сообщений \"%1\": %2")
                             .arg(shownPath, file.errorString()));
    LoadFromBytes(bytes);
}

void TMsgFile::LoadFromBytes(const QByteArray& bytes) {
    m_rows.clear();
    qsizetype pos = 0;
    while (pos < bytes.size()) {
        // A last line with no newline runs to the end; pos then passes size and the loop stops.
        qsizetype end = bytes.indexOf('\n', pos);
        if (end < 0)
            end = bytes.size();
        QByteArray line = bytes.mid(pos, end - pos);
        pos = end + 1;
        // A file edited on Windows ends its lines with CRLF; the CR is no part of the last field.
        if (line.endsWith('\r'))
            line.chop(1);
        // Every row kept has at least two fields, so KeyColumn and TextColumn are always in range
        // for PickItems.
        if (!line.contains('|'))
            continue;
        // "1303|Text||" splits into four fields, and the last two are empty.
        m_rows.append(cp1251::decode(line).split(QLatin1Char('|'), Qt::KeepEmptyParts));
    }
}

QString TMsgFile::FieldAt(int row, int column) const {
    if (row < 0 || row >= m_rows.size() || column < 0)
        return {};
    // value() gives an empty string past the end of the row.
    return m_rows[row].value(column);
}

const QString* TMsgFile::FindField(const QString& key, int column) const {
    for (const QStringList& row : m_rows) {
        // The size check comes before the indexing because rows may be shorter than the asked
        // column.
        if (column < row.size() && row[KeyColumn] == key && !row[column].isEmpty())
            return &row[column];
    }
    return nullptr;
}

QString TMsgFile::MessageTextOf(const QString& key) const {
    const QString* text = FindField(key, TextColumn);
    return text ? *text : QStringLiteral(" ");
}

int TMsgFile::ColorOf(const QString& key, int column, int defaultColor) const {
    const QString* text = FindField(key, column);
    if (!text)
        return defaultColor;
    // A broken colour counts as absent; a later row is not consulted.
    return ParseColor(*text).value_or(defaultColor);
}

int TMsgFile::BackColorOf(const QString& key) const {
    return ColorOf(key, BackColorColumn, DefaultBackColor);
}

int TMsgFile::FontColorOf(const QString& key) const {
    return ColorOf(key, FontColorColumn, DefaultFontColor);
}

QStringList TMsgFile::PickItems() const {
    QStringList items;
    items.reserve(m_rows.size());
    for (const QStringList& row : m_rows)
        items.append(row[KeyColumn] + QStringLiteral(": ") + row[TextColumn]);
    return items;
}

std::optional<int> TMsgFile::ParseColor(const QString& field) {
    // A hand-edited file may pad the number; anything else makes it no colour.
    const QString text = field.trimmed();
    if (text.startsWith(QLatin1Char('$'))) {
        if (text.size() < 2)
            return std::nullopt;
        // The bound is checked after every digit, so the 64-bit value never overflows however long
        // the text is.
        quint64 value = 0;
        for (qsizetype i = 1; i < text.size(); ++i) {
            const int digit = HexDigit(text[i]);
            if (digit < 0)
                return std::nullopt;
            value = value * 16 + digit;
            if (value > std::numeric_limits<quint32>::max())
                return std::nullopt;
        }
        // "$FFFFFFFF" is -1, as a 32-bit colour value.
        return static_cast<int>(static_cast<quint32>(value));
    }

    qsizetype i = 0;
    bool negative = false;
    if (!text.isEmpty() && (text[0] == QLatin1Char('-') || text[0] == QLatin1Char('+'))) {
        negative = text[0] == QLatin1Char('-');
        i = 1;
    }
    // A lone "+" or "-", or an empty text, is no number.
    if (i >= text.size())
        return std::nullopt;
    qint64 value = 0;
    for (; i < text.size(); ++i) {
        const char16_t u = text[i].unicode();
        if (u < u'0' || u > u'9')
            return std::nullopt;
        value = value * 10 + (u - u'0');
        // INT_MAX + 1 is let through so that "-2147483648" parses; "2147483648" is then rejected
        // by the check after negation.
        if (value > qint64(std::numeric_limits<int>::max()) + 1)
            return std::nullopt;
    }
    if (negative)
        value = -value;
    if (value > std::numeric_limits<int>::max())
        return std::nullopt;
    return static_cast<int>(value);
}

QString TMsgFile::KeyFromDeviceEvent(const QString& deviceEvent) {
    if (deviceEvent.isEmpty())
        return deviceEvent;
    // The first character moves to the end, so "3130" becomes "1303"; DeviceEventFromKey moves the
    // last character to the front.
    return deviceEvent.mid(1) + deviceEvent.front();
}

QString TMsgFile::DeviceEventFromKey(const QString& key) {
    if (key.isEmpty())
        return key;
    return key.back() + key.left(key.size() - 1);
}
