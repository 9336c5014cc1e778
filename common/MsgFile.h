#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

// The message table (Messages.txt): one row per Contact ID event with its text
// and history-grid colours. Rows are "key|text|back colour|text colour", fields
// taken as they stand (blanks belong to the field); a line without "|" is a
// comment. The key is the event code followed by the qualifier ("1303"); the
// device sends the qualifier first ("3130"). Users may edit the file, so every
// lookup tolerates gaps: a matching row whose asked field is empty is skipped
// in favour of a later row with the same key.
class TMsgFile {
public:
    static constexpr int KeyColumn = 0;
    static constexpr int TextColumn = 1;
    static constexpr int BackColorColumn = 2;
    static constexpr int FontColorColumn = 3;

    // Colours are platform values 0x00BBGGRR.
    static constexpr int DefaultBackColor = 0xFFFFFF;
    static constexpr int DefaultFontColor = 0x000000;

    // Replaces the table with the rows of a Windows-1251 file. Throws
    // TException (the path and the system's reason in its message) when the
    // file cannot be opened or read; the table is then empty.
    void LoadFromFile(const QString& path);
    // Replaces the table with the rows of Windows-1251 text (CRLF or LF lines).
    void LoadFromBytes(const QByteArray& bytes);

    int RowCount() const { return static_cast<int>(m_rows.size()); }
    // Empty when the row or the field does not exist.
    QString FieldAt(int row, int column) const;

    // " " (one blank, never empty) when no row gives a text.
    QString MessageTextOf(const QString& key) const;
    // The default colour when no row gives the colour or its text is no integer.
    int BackColorOf(const QString& key) const;
    int FontColorOf(const QString& key) const;

    // "key: text" for every row, in file order, for the event-code boxes.
    QStringList PickItems() const;

    // Decimal, or hexadecimal after "$" (up to 32 bits), blanks around it allowed.
    static std::optional<int> ParseColor(const QString& field);

    // "3130" (as the device sends it) -> "1303" (the table's key), and back.
    static QString KeyFromDeviceEvent(const QString& deviceEvent);
    static QString DeviceEventFromKey(const QString& key);

private:
    const QString* FindField(const QString& key, int column) const;
    int ColorOf(const QString& key, int column, int defaultColor) const;

    QList<QStringList> m_rows;
};
