/*
 * Tests the simulated device's event history: ContactIdGen's check digit and generated events,
 * HistoryRing's slots, wrap, delivery mark and erase, and the text layout of extended and compact
 * HistoryRecord strings. A fixed newest time makes generated times and numbers reproducible.
 * CheckDigitPasses checks the generator's digit independently, and ExtendedRecordSum checks the
 * extended record's check byte.
 */
#include "sim/ContactIdGen.h"
#include "sim/HistoryRecord.h"
#include "sim/HistoryRing.h"

#include "RecordCheck.h"

#include <gtest/gtest.h>

namespace {

const QDateTime kNewest(QDate(2015, 6, 1), QTime(9, 5, 7));

// The configurator's check: sixteen digit values ("0" and "A" count 10) that
// sum to a multiple of 15.
bool CheckDigitPasses(const QString& cid) {
    // For 1234181131010158 the values add up to 60, each 0 counted as 10, and 60 is a multiple of
    // 15.
    int sum = 0;
    for (QChar c : cid) {
        const int v = QString(c).toInt(nullptr, 16);
        sum += v == 0 ? 10 : v;
    }
    return sum % 15 == 0;
}

} // namespace

TEST(SimContactId, CheckDigitMakesTheSumAMultipleOf15) {
    struct Case {
        const char* first15;
        char digit;
    };
    // In the third case the first fifteen digits sum to 90, already a multiple of 15, so the digit
    // is F, worth 15; in the fourth they sum to 95 and need 10 more, written A.
    const Case cases[] = {
        {"123418113101015", '8'},
        {"005018113001001", 'E'},
        {"004018113001001", 'F'}, // remainder 0
        {"009018113001001", 'A'}, // a check value of ten
    };
    for (const Case& c : cases)
        EXPECT_EQ(ContactIdGen::CheckDigit(c.first15), QLatin1Char(c.digit)) << c.first15;
    // The message joins account, 18, qualifier, code, group and zone, then the check digit: 1234,
    // 18, 1, 131, 01, 015 and 8.
    EXPECT_EQ(ContactIdGen::Message("1234", '1', "131", "01", "015"), "1234181131010158");
}

TEST(SimContactId, GeneratedEventsAreValidAndInTimeOrder) {
    const ContactIdGen gen("0050", kNewest, 500);
    QDateTime previous;
    for (qint64 seq = 0; seq < gen.Count(); ++seq) {
        const HistoryEvent e = gen.Event(seq);
        ASSERT_EQ(e.contactId.size(), 16);
        EXPECT_TRUE(e.contactId.startsWith("005018")) << e.contactId.toStdString();
        EXPECT_TRUE(CheckDigitPasses(e.contactId)) << e.contactId.toStdString();
        // The seventh digit, the qualifier, must be 1 or 3.
        EXPECT_TRUE(e.contactId[6] == '1' || e.contactId[6] == '3');
        EXPECT_EQ(e.number, static_cast<quint32>(seq + 1));
        EXPECT_GT(e.time, previous);
        EXPECT_LT(e.time, kNewest);
        // Only the last two generated events are pending.
        EXPECT_EQ(e.delivery == HistoryEvent::kPending, seq >= gen.Count() - 2);
        if (e.delivery == HistoryEvent::kWays) {
            EXPECT_NE(e.ways, 0xFF);
        }
        previous = e.time;
    }
}

TEST(SimHistoryRing, SlotsOfAPartlyFilledAndAWrappedRing) {
    // A ring of 8 holding 5 events has its pointer at 5 and nothing from slot 5 on; slot 8 lies
    // outside the ring.
    const HistoryRing partly(8, ContactIdGen("0050", kNewest, 5));
    EXPECT_EQ(partly.WritePointer(), 5);
    EXPECT_EQ(partly.At(4)->number, 5u);
    EXPECT_FALSE(partly.At(5));
    EXPECT_FALSE(partly.At(8));

    // Eleven events in eight slots wrap: the pointer is 11 mod 8 = 3, slot 2 holds event 11 and
    // slot 3 the oldest kept, 11 - 8 + 1 = 4.
    const HistoryRing wrapped(8, ContactIdGen("0050", kNewest, 8 + 3));
    EXPECT_EQ(wrapped.WritePointer(), 3);
    EXPECT_EQ(wrapped.At(2)->number, 11u); // newest
    EXPECT_EQ(wrapped.At(3)->number, 4u);  // oldest still held
    EXPECT_EQ(wrapped.At(7)->number, 8u);
    EXPECT_EQ(wrapped.Stored(), 8);
}

TEST(SimHistoryRing, AppendEraseAndDelivery) {
    HistoryRing ring(4, ContactIdGen("0050", kNewest, 6));
    EXPECT_EQ(ring.LastDelivered(), 3); // events 5 and 6 in slots 0 and 1 are pending
    HistoryEvent e;
    e.time = kNewest;
    e.contactId = ContactIdGen::Message("0050", '1', "305", "00", "000");
    // Five appends after six events make 11, so the pointer is 11 mod 4 = 3 and slot 2 holds
    // number 11; every held event is now a new one, so none counts as delivered.
    for (int i = 0; i < 5; ++i)
        ring.Append(e);
    EXPECT_EQ(ring.WritePointer(), 3);
    EXPECT_EQ(ring.At(2)->number, 11u);
    EXPECT_FALSE(ring.LastDelivered());
    ring.Erase();
    EXPECT_EQ(ring.WritePointer(), 0);
    EXPECT_FALSE(ring.At(0));
    ring.Append(e);
    EXPECT_EQ(ring.At(0)->number, 12u) << "global numbers go on after an erase";
}

TEST(SimHistoryRecord, ExtendedRecordLayoutAndCheckByte) {
    const ContactIdGen gen("1A2B", kNewest, 50);
    // Indices up to 0x5FF3 reuse the 50 events by index mod 50, since the record's check depends
    // on the index as well as the event.
    for (int index : {0, 7, 0x1234, 0x5FF3}) {
        const HistoryEvent e = gen.Event(index % 50);
        const QString r = HistoryRecord::Extended(index, e);
        ASSERT_EQ(r.size(), HistoryRecord::kExtendedLength);
        EXPECT_EQ(r.left(16), e.contactId);
        const qsizetype q1 = r.indexOf('"');
        const qsizetype q2 = r.indexOf('"', q1 + 1);
        // The quoted time must start after the 16-digit contact ID and close before character 47.
        ASSERT_TRUE(q1 >= 16 && q2 < 47) << r.toStdString();
        EXPECT_EQ(r.mid(q1 + 1, q2 - q1 - 1), e.time.toString("yy/MM/dd,HH:mm:ss") + "+00");
        // Number, delivery and ways sit at fixed offsets 69, 89 and 91, the number as eight hex
        // digits.
        EXPECT_EQ(r.mid(69, 8).toUInt(nullptr, 16), e.number);
        EXPECT_EQ(r.mid(89, 2).toInt(), e.delivery);
        EXPECT_EQ(r.mid(91, 2).toUInt(nullptr, 16), e.ways);

        // The check byte makes the sum over index and record zero modulo 256.
        EXPECT_EQ(ExtendedRecordSum(index, r) % 256, 0) << "record " << index;
    }
    // An empty slot is 95 F characters.
    EXPECT_EQ(HistoryRecord::Extended(3, std::nullopt), QString(95, QLatin1Char('F')));
}

TEST(SimHistoryRecord, CompactRecordLayout) {
    HistoryEvent e;
    e.time = QDateTime(QDate(2015, 6, 1), QTime(7, 5, 9));
    e.contactId = ContactIdGen::Message("0090", '1', "130", "01", "001");
    // These parts give the same fifteen digits as the check value of ten case above, so the
    // contact ID ends in A.
    ASSERT_TRUE(e.contactId.endsWith('A'));
    e.source = HistoryEvent::Source::Inputs;
    const QString r = HistoryRecord::Compact(e);
    ASSERT_EQ(r.size(), 32);
    // Characters 2 to 13 hold the time as yymmddhhmmss.
    EXPECT_EQ(r.mid(2, 12), "150601070509");
    // A check value of ten is stored as the dialer's digit 0.
    EXPECT_EQ(r.mid(14, 16), e.contactId.left(15) + '0');
    // XOR over the sixteen two-digit byte values must be zero, so one byte serves as a check.
    int x = 0;
    for (int i = 0; i < 32; i += 2)
        x ^= r.mid(i, 2).toInt(nullptr, 16);
    EXPECT_EQ(x, 0);
    EXPECT_EQ(HistoryRecord::Compact(std::nullopt), QString(32, QLatin1Char('F')));
}
