// The message file, which users edit by hand.
#include "FuzzCheck.h"

#include "common/MsgFile.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QByteArray bytes = fuzz::Bytes(data, size);
    TMsgFile table;
    table.LoadFromBytes(bytes);
    // The expected row count is the number of LF-separated lines that hold a '|'. A line without
    // one adds no row.
    qsizetype rows = 0;
    for (const QByteArray& line : bytes.split('\n'))
        rows += line.contains('|') ? 1 : 0;
    FUZZ_CHECK(table.RowCount() == rows);
    FUZZ_CHECK(table.PickItems().size() == rows);

    for (int row = 0; row < table.RowCount(); ++row) {
        const QString key = table.FieldAt(row, TMsgFile::KeyColumn);
        // The key of every row must have a non-empty message text. The colour lookups only have to
        // return without crashing.
        FUZZ_CHECK(!table.MessageTextOf(key).isEmpty());
        table.BackColorOf(key);
        table.FontColorOf(key);
        // A key converted to a device event and back must give the same key.
        FUZZ_CHECK(TMsgFile::KeyFromDeviceEvent(TMsgFile::DeviceEventFromKey(key)) == key);
        // Runs one column past FontColorColumn, so FieldAt is also tried on a column beyond it.
        for (int column = 0; column <= TMsgFile::FontColorColumn + 1; ++column) {
            const QString field = table.FieldAt(row, column);
            FUZZ_CHECK(!field.contains(QLatin1Char('|')) && !field.contains(QLatin1Char('\n')));
            // A colour reads back from its own decimal and "$" forms.
            if (const std::optional<int> colour = TMsgFile::ParseColor(field)) {
                FUZZ_CHECK(TMsgFile::ParseColor(QString::number(*colour)) == colour);
                const QString hex =
                    QLatin1Char('$') + QString::number(static_cast<quint32>(*colour), 16);
                FUZZ_CHECK(TMsgFile::ParseColor(hex) == colour);
            }
        }
    }
    // A row past the last one or below zero must give an empty field.
    FUZZ_CHECK(table.FieldAt(table.RowCount(), 0).isEmpty() && table.FieldAt(-1, 0).isEmpty());
    return 0;
}
