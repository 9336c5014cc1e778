// History replies of both layouts: the compact block reply, the extended
// record and its delivery texts.
#include "FuzzCheck.h"

#include "common/Cp1251.h"
#include "q9/history/HistoryDecode.h"

#include <fuzzer/FuzzedDataProvider.h>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzedDataProvider in(data, size);
    // The settings are taken from the input first, and whatever bytes remain become the reply
    // text.
    const int currentYear = in.ConsumeIntegralInRange(1990, 2150);
    const int transmitted = in.ConsumeIntegral<uint16_t>();
    const int index = in.ConsumeIntegralInRange(0, history::kExtendedLast);
    ChannelLayout ways;
    const uint8_t used = in.ConsumeIntegral<uint8_t>(), orNext = in.ConsumeIntegral<uint8_t>();
    // Bit n of each input byte sets entry n of the matching way array.
    for (size_t n = 0; n < ways.used.size(); ++n)
        ways.used[n] = used >> n & 1;
    for (size_t n = 0; n < ways.orNext.size(); ++n)
        ways.orNext[n] = orNext >> n & 1;
    const std::string rest = in.ConsumeRemainingBytesAsString();
    const QString reply = cp1251::decode(QByteArray::fromStdString(rest));

    for (const QString& line : history::CompactRecordLines(reply)) {
        FUZZ_CHECK(line.size() >= 30);
        FUZZ_CHECK(!line.contains(QLatin1Char('\r')) && !line.contains(QLatin1Char('\n')) &&
                   !line.contains(QChar(0)));
        // The column count and column 8 must come out the same whatever transmitted and
        // currentYear are.
        const QStringList cells = history::DecodeCompactLine(line, transmitted, currentYear);
        FUZZ_CHECK(cells.size() == history::kCompactColumns);
        // Column 8 must be the line's own text from its sixth character on.
        FUZZ_CHECK(cells[8] == line.mid(5));
    }
    if (const auto moment = history::CompactDate(reply, currentYear)) {
        FUZZ_CHECK(moment->isValid());
        const int year = moment->date().year();
        // A decoded year must fall in the range currentYear - 50 to currentYear + 49.
        FUZZ_CHECK(year >= currentYear - 50 && year < currentYear + 50);
        FUZZ_CHECK(!history::CompactDateText(*moment).isEmpty());
    }

    const history::DeliveryTexts texts = history::BuildDeliveryTexts(reply, ways);
    // Counts the characters other than 'i', as the delivery texts mark each way by one such
    // character.
    const auto digits = [](const QString& s) {
        return s.size() - s.count(QLatin1Char('i'));
    };
    // There is one mark per used way. For example, used = 0b00000101 has popcount 2, so fact must
    // hold exactly two characters other than 'i'.
    FUZZ_CHECK(digits(texts.fact) == static_cast<qsizetype>(used ? __builtin_popcount(used) : 0));
    FUZZ_CHECK(digits(texts.phones) == digits(texts.fact));
    // When AllWaysDelivered accepts the phone text, that text holds as many 'i' characters as
    // other characters.
    if (history::AllWaysDelivered(texts.phones))
        FUZZ_CHECK(texts.phones.count(QLatin1Char('i')) == digits(texts.phones));

    // The extended record always decodes to kExtendedColumns cells, and the first cell holds the
    // index it was asked for.
    const QStringList cells = history::DecodeExtendedRecord(index, reply, texts.phones);
    FUZZ_CHECK(cells.size() == history::kExtendedColumns);
    FUZZ_CHECK(cells[0] == QString::number(index));
    const QString check = history::RecordCheck(index, reply);
    FUZZ_CHECK(check.isEmpty() || check == history::kYes || check == history::kNo);
    FUZZ_CHECK(!history::ExtendedClockText(reply).isEmpty());

    // Page starts stay inside the ring for any pointer the device reports.
    const int start = history::ExtendedFirstPageStart(index);
    FUZZ_CHECK(start >= 0 && start <= history::kExtendedLast);
    // Paging to older or newer records from that start, and the record after index, must also stay
    // within 0 to kExtendedLast.
    const int older = history::ExtendedOlderStart(start);
    FUZZ_CHECK(older >= 0 && older <= history::kExtendedLast);
    const history::Range newer = history::ExtendedNewerRange(start);
    FUZZ_CHECK(newer.first >= 0 && newer.first <= history::kExtendedLast);
    FUZZ_CHECK(history::ExtendedNext(index) >= 0 &&
               history::ExtendedNext(index) <= history::kExtendedLast);
    return 0;
}
