// The older device's memory lines, as the history page and the batch export
// fill their grid from them.
#include "FuzzCheck.h"

#include "common/Cp1251.h"
#include "gsm/protocol/DevHistory.h"
#include "gsm/protocol/DevReplies.h"

#include <fuzzer/FuzzedDataProvider.h>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzedDataProvider in(data, size);
    const int start = in.ConsumeIntegralInRange(0, TDevHistory::kRows);
    const auto sent = in.ConsumeIntegral<quint16>();
    const QString reply =
        cp1251::decode(QByteArray::fromStdString(in.ConsumeRemainingBytesAsString()));

    const QList<TDevHistory::Cell> cells =
        TDevHistory::RowCells(reply, start, sent);
    int lastRow = start + 1;
    for (const TDevHistory::Cell& cell : cells) {
        FUZZ_CHECK(cell.column >= 0 && cell.column <= 10);
        // Each record a row higher than the one before it.
        FUZZ_CHECK(cell.row <= lastRow);
        lastRow = cell.row;
        FUZZ_CHECK(!cell.text.contains(QLatin1Char('\r')) && !cell.text.contains(QLatin1Char('\n')));
    }

    const QString value = devreplies::ValueOf(reply);
    FUZZ_CHECK(reply.contains(value) && !value.contains(QStringLiteral("\r\n")));
    if (const auto time = devreplies::ParseRecordTime(reply))
        FUZZ_CHECK(time->isValid());
    // Day and year swap places; nothing else changes but a final line feed
    // the pattern's end may stand before.
    const QString shown = devreplies::DisplayTime(reply);
    FUZZ_CHECK(shown.size() == reply.size() ||
               (reply.endsWith(QLatin1Char('\n')) && shown.size() == reply.size() - 1));
    return 0;
}
