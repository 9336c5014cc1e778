/*
 * Runs the device exchanges behind the history page and fills its grids, choosing the compact or
 * the extended flow from the firmware. The compact flow reads the write pointer, the transmitted
 * index and two record dates to tell whether the ring has wrapped. It then reads one or two
 * blocks, and Compact.pageStart carries the page start between reads. The extended flow reads 32
 * slots through ReadHistoryRange, reusing records held in the page's THistoryStore, and keeps
 * PageStart. Older and newer pages step from a start left by an earlier read, so a first-page read
 * must come first.
 */
#include "q9/history/HistorySequences.h"

#include "common/ContactID.h"
#include "common/Cp1251.h"
#include "q9/history/HistoryDecode.h"
#include "q9/history/fHistory.h"
#include "q9/protocol/DeviceController.h"

#include <QCoreApplication>
#include <QFile>
#include <QPushButton>
#include <QTableWidget>

namespace history {

namespace {

const QString kHistoryName = QStringLiteral("История");
constexpr int kCompactRecordWaitMs = 4500;
constexpr int kCompactBlockWaitMs = 32000;
constexpr int kCompactProgress = 5;
constexpr int kFirstPageProgress = 33;
constexpr int kPageProgress = 32;
constexpr int kCompactLast = 0xFFFF;
constexpr int kExtendedRecordLength = 95;

QString Hex4(int value) {
    return TDevice::Hex(value, 4);
}

int CurrentYear(TDeviceController& c) {
    return c.GetClock().Now().date().year();
}

// The whole reply as a 16-bit hex number.
bool ParseHex4(const QString& text, int& value) {
    bool ok = false;
    value = text.toInt(&ok, 16);
    return ok && !text.isEmpty() && text.size() <= 4 && !text.startsWith(QLatin1Char('+')) &&
           !text.startsWith(QLatin1Char('-'));
}

// One compact exchange that stops the read with the history's error.
class CompactReader {
public:
    CompactReader(TDeviceController& c, TFormHistory& page) : m_c(c), m_page(page) {}

    // When viaExecute is true the word is not sent and ReadCompactPointerI reads the pointer
    // instead. Either way one progress step is counted, and a failed read or a reply that is not
    // hex logs the history's read error.
    bool Pointer(const QString& word, int& value, bool viaExecute) {
        QString text;
        TDevVelkorQ9& d = m_c.Device();
        const bool ok = viaExecute
                            ? d.ReadCompactPointerI(text)
                            : d.Execute(word, text, TDevVelkorQ9::kCompactPointerWaitMs, true);
        return Step(ok && ParseHex4(text, value));
    }
    bool RecordDate(int index, std::optional<QDateTime>& date) {
        QString record;
        if (!Step(m_c.Device().Execute(QStringLiteral("r") + Hex4(index), record,
                                       kCompactRecordWaitMs, true)))
            return false;
        date = CompactDate(record, CurrentYear(m_c));
        return true;
    }
    // The whole first..last block is fetched in one command, and its lines fill the compact grid
    // from row base + 1 toward row 1. Only a failure counts a progress step.
    bool Block(int first, int last, int base) {
        if (first > last)
            return true;
        QString reply;
        if (!m_c.Device().Execute(QStringLiteral("r") + Hex4(first) + Hex4(last), reply,
                                  kCompactBlockWaitMs, false))
            return Step(false);
        DecodeHistoryBlock(m_page, reply, base, m_page.Compact.transmitted, CurrentYear(m_c));
        return true;
    }
    // Pointers and the two dates that tell whether the ring has wrapped.
    bool Ring(int& w, int& n, bool& wrapped, bool& empty) {
        // w is the write pointer and n is the slot before it. The ring is empty when w is 0 and
        // slot 0xFFFF holds no date. It has wrapped when the date in n is later than the date in
        // slot w; when slot w has no date, it counts as not wrapped.
        std::optional<QDateTime> d1, d2;
        if (!Pointer(QStringLiteral("p"), w, false))
            return false;
        n = w == 0 ? kCompactLast : w - 1;
        if (m_readTransmitted && !Pointer(QStringLiteral("i"), m_page.Compact.transmitted, true))
            return false;
        if (!RecordDate(n, d1))
            return false;
        empty = !d1 && n == kCompactLast && w == 0;
        if (empty)
            return true;
        if (!RecordDate(w, d2))
            return false;
        wrapped = d2 && d1 && *d1 > *d2;
        return true;
    }
    void ReadTransmitted() { m_readTransmitted = true; }

private:
    bool Step(bool ok) {
        if (!ok)
            m_c.AddReadError(kHistoryName);
        m_c.ProgressStep();
        return ok;
    }

    TDeviceController& m_c;
    TFormHistory& m_page;
    bool m_readTransmitted = false;
};

void CompactFirstPage(TDeviceController& c, TFormHistory& page) {
    page.ClearGrids();
    c.LogReading(kHistoryName);
    c.ProgressStart(kCompactProgress);
    CompactReader r(c, page);
    r.ReadTransmitted();
    int w = 0, n = 0;
    bool wrapped = false, empty = false;
    if (!r.Ring(w, n, wrapped, empty) || empty)
        return;
    bool more = false;
    int start = 0;
    if (wrapped) {
        more = true;
        start = (n - 32 + kCompactModulus) % kCompactModulus;
    } else {
        more = n > 32;
        start = more ? n - 32 : 0;
    }
    // Unwrapped with n 20: start is 0, and block 0..20 fills rows 21 down to 1. With n 100: block
    // 68..100 starts at row 33. Wrapped with n 10: start is 65513, so block 0..10 fills rows 11..1
    // and block 65514..65535 fills rows from 33 down.
    const bool ok = n < start ? r.Block(0, n, n) && r.Block(start + 1, kCompactLast, 32)
                              : r.Block(start, n, n - start);
    if (!ok)
        return;
    page.btnBackward->setEnabled(more);
    page.Compact.more = more;
    if (more)
        page.Compact.pageStart = start;
}

void CompactOlderPage(TDeviceController& c, TFormHistory& page) {
    c.ProgressStart(kCompactProgress);
    CompactReader r(c, page);
    int w = 0, n = 0;
    bool wrapped = false, empty = false;
    if (!r.Ring(w, n, wrapped, empty) || empty)
        return;
    const int q = page.Compact.pageStart;
    int p = 0;
    bool more = false;
    if (wrapped) {
        p = (q - 32 + kCompactModulus) % kCompactModulus;
        more = true;
        // Going back 32 slots from q would pass the write pointer when w lies between p and q on
        // the ring. The test checks the wrapped span when q < p. In that case the page stops at w
        // and no older page is offered.
        const bool reached = q < p ? (w >= p || w <= q) : (p <= w && w <= q);
        if (reached) {
            p = w;
            more = false;
        }
    } else if (q > 32) {
        p = q - 32;
        more = true;
    }
    // q < p means the page crosses index 0, so slots 0..q and p+1..0xFFFF are read separately.
    const bool ok =
        q < p ? r.Block(0, q, q) && r.Block(p + 1, kCompactLast, 32) : r.Block(p, q, q - p);
    if (!ok)
        return;
    page.Compact.more = more;
    if (more)
        page.Compact.pageStart = p;
    page.btnBackward->setEnabled(more);
}

// The buttons come back whatever happens to the read.
struct PagingButtonsBack {
    TFormHistory& page;
    // Runs on every return path of ExtendedFirstPage, so the paging buttons are re-enabled even
    // after a failed pointer read.
    ~PagingButtonsBack() {
        page.Button2->setEnabled(true);
        page.btnBackward->setEnabled(true);
    }
};

void ExtendedFirstPage(TDeviceController& c, TFormHistory& page) {
    page.Store().Clear();
    page.Button2->setEnabled(false);
    page.btnBackward->setEnabled(false);
    PagingButtonsBack back{page};
    c.LogReading(kHistoryName);
    c.ProgressStart(kFirstPageProgress);
    int pointer = 0;
    // A pointer outside the ring would never be reached by the range.
    if (!c.Device().ReadHistoryPointer(pointer) || pointer > kExtendedLast) {
        c.AddReadError(kHistoryName);
        return;
    }
    // The page start becomes PageStart, from which the older and newer reads step.
    const int first = ExtendedFirstPageStart(pointer);
    ReadHistoryRange(c, page, first, pointer, StoreAt::Top);
    page.PageStart = first;
}

int RingDistance(int first, int stop) {
    return (stop - first + kExtendedSlots) % kExtendedSlots;
}

} // namespace

// The same read is registered under an extended and a compact firmware test, and it checks the
// firmware again to choose the flow. A firmware passing both tests takes the extended flow.
void RegisterHistoryPage(TPageOperations& operations) {
    const QString pageClass = QString::fromLatin1(TFormHistory::staticMetaObject.className());
    auto read = [](TDeviceController& c, QObject& page) {
        ReadFirstHistoryPage(c, static_cast<TFormHistory&>(page));
    };
    operations.Add(pageClass, [](const Firmware& f) { return (f.V > 2 && f.B > 99) || f.V >= 5; },
                   read, {});
    operations.Add(pageClass, [](const Firmware& f) { return f.IsCompact(); }, read, {});
}

void ReadFirstHistoryPage(TDeviceController& c, TFormHistory& page) {
    const Firmware& f = c.GetFirmware();
    if ((f.V > 2 && f.B > 99) || f.V >= 5)
        ExtendedFirstPage(c, page);
    else if (f.IsCompact())
        CompactFirstPage(c, page);
}

void ReadOlderHistoryPage(TDeviceController& c, TFormHistory& page) {
    const Firmware& f = c.GetFirmware();
    if (f.IsCompact()) {
        CompactOlderPage(c, page);
    } else if (f.V > 2 && f.B > 99 && f.B <= 999) {
        // Extended older paging runs only for V above 2 and B from 100 to 999; any other firmware
        // reads nothing here.
        c.ProgressStart(kPageProgress);
        const int first = ExtendedOlderStart(page.PageStart);
        ReadHistoryRange(c, page, first, page.PageStart, StoreAt::End);
        page.PageStart = first;
    }
}

void ReadNewerHistoryPage(TDeviceController& c, TFormHistory& page) {
    c.ProgressStart(kPageProgress);
    const Range r = ExtendedNewerRange(page.PageStart);
    ReadHistoryRange(c, page, r.first, r.stop, StoreAt::Top);
    page.PageStart = r.first;
}

void ReadHistoryRange(TDeviceController& c, TFormHistory& page, int first, int stop,
                      StoreAt where) {
    page.ClearGrids();
    THistoryStore& store = page.Store();
    // The channel layout and the progress size are read only when the first slot is not cached;
    // otherwise the existing page.Ways is used.
    if (store.Find(first) < 0) {
        ChannelLayout ways;
        if (c.ReadChannelsForHistory(ways))
            page.Ways = ways;
        c.ProgressStart(RingDistance(first, stop));
    }
    // end is taken once, so every insertion at the end during this call uses the same position.
    const int end = store.Size();
    int row = kPageRows;
    // Slots go from first toward stop, filling rows 32 down to 1. The loop ends at stop or after
    // 32 rows.
    for (int i = first; i != stop && row >= 1; i = ExtendedNext(i)) {
        THistoryStore::Entry e;
        const int pos = store.Find(i);
        if (pos >= 0) {
            e = store.At(pos);
        } else {
            e.index = QString::number(i);
            const bool ok = c.Device().ReadHistoryRecord(i, e.raw);
            // Delivery texts are built from the current channel layout and stored with the entry,
            // so a cached record later shows the texts made when it was read.
            if (DeliveryKind(e.raw) == QLatin1String("00")) {
                const DeliveryTexts texts = BuildDeliveryTexts(e.raw, page.Ways);
                e.phones = texts.phones;
                e.fact = texts.fact;
            }
            // A read that failed is shown, not kept: the next visit reads it again.
            if (ok)
                store.Insert(where == StoreAt::Top ? 0 : end, e);
        }
        c.ProgressStep();
        // Cached and freshly read records decode alike, and a failed read still shows whatever
        // reply the device returned.
        page.SetRow(page.StringGrid1, row, DecodeExtendedRecord(i, e.raw, e.phones));
        page.StringGrid1->viewport()->update();
        --row;
    }
}

void DecodeHistoryBlock(TFormHistory& page, const QString& reply, int base, int transmitted,
                        int currentYear) {
    int row = base + 1;
    for (const QString& line : CompactRecordLines(reply)) {
        page.SetRow(page.StringGrid3, row, DecodeCompactLine(line, transmitted, currentYear));
        if (--row < 1)
            break;
    }
    page.StringGrid3->viewport()->update();
}

namespace {

// An erased slot gets twelve "-", and one with bad characters gets four error texts and six "-".
// Otherwise the Contact ID text appears twice, then the decoded cells. The delivery fields vary in
// number with the kind, so lines of different kinds have different field counts.
QStringList DumpFields(int index, const QString& reply, const ChannelLayout& ways) {
    const TContactID cid(reply.left(16));
    const bool empty = cid.Text() == QString(16, QLatin1Char('F'));
    const bool bad = !cid.CharactersValid();
    QStringList f{QString::number(index), cid.Text()};
    if (empty || bad) {
        for (int k = 0; k < (bad && !empty ? 4 : 6); ++k)
            f << (bad && !empty ? QStringLiteral("Ошибка") : QStringLiteral("-"));
        for (int k = 0; k < 6; ++k)
            f << QStringLiteral("-");
        return f;
    }
    const QString q = QString(cid.Qualifier());
    f << cid.Text() << ExtendedClockText(reply) << cid.Account() << cid.EventCode()
      << (q == QLatin1String("1")   ? kAlarm
          : q == QLatin1String("3") ? kRestore
                                    : QString())
      << cid.Partition() << cid.Zone() << (cid.CheckDigitValid() ? kYes : kNo);
    const QString kind = DeliveryKind(reply);
    if (kind == QLatin1String("01")) {
        f << kNo << kNo;
    } else if (kind == QLatin1String("02") || kind == QLatin1String("03")) {
        f << kYes << kYes;
    } else if (kind == QLatin1String("00")) {
        const DeliveryTexts t = BuildDeliveryTexts(reply, ways);
        f << kYes << t.phones << t.fact << (AllWaysDelivered(t.phones) ? kYes : kNo);
    }
    f << reply.mid(69, 8);
    if (kind == QLatin1String("02"))
        f << QStringLiteral("GPRS") << QStringLiteral("GPRS");
    else if (kind == QLatin1String("03"))
        f << QStringLiteral("LAN") << QStringLiteral("LAN");
    f << RecordCheck(index, reply);
    return f;
}

} // namespace

bool DumpHistoryToText(TDeviceController& c, const TFormHistory& page, const QString& path,
                       QString* error) {
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        if (error)
            *error = file.errorString();
        return false;
    }
    // Polling stops during the dump, and TimerBack restarts it on every return after this point.
    c.Host().SetPollTimer(false);
    struct TimerBack {
        TDeviceController& c;
        ~TimerBack() { c.Host().SetPollTimer(true); }
    } timerBack{c};
    // KeepReading is set first so that an earlier stop does not end this dump. processEvents
    // inside the loop lets it be cleared.
    c.KeepReading = true;
    int pointer = 0;
    if (!c.Device().ReadHistoryPointer(pointer))
        return false;
    // Records go from the slot before the pointer down to 0, newest first. The dump does not
    // continue past 0 into the wrapped part of the ring.
    for (int i = pointer - 1; i >= 0 && c.KeepReading;) {
        QString reply;
        // "Finish" is a click away while the dump runs.
        QCoreApplication::processEvents();
        // A failed read leaves i unchanged, so the same slot is read again until it succeeds or
        // KeepReading is cleared.
        if (!c.Device().ReadHistoryRecord(i, reply))
            continue;
        const TContactID cid(reply.left(16));
        const bool whole = cid.Text() == QString(16, QLatin1Char('F')) || !cid.CharactersValid();
        const QStringList fields = DumpFields(i, reply, page.Ways);
        QString line1 = fields.first() + QLatin1Char(' ');
        for (qsizetype k = 1; k < fields.size(); ++k)
            line1 += QLatin1Char(' ') + fields[k];
        // An erased or invalid slot keeps its whole reply on the second line; any other slot keeps
        // only what follows the first 95 characters.
        const QString line2 = whole ? reply : reply.mid(kExtendedRecordLength);
        file.write(cp1251::encode(line1 + QLatin1String("\r\n") + line2 + QLatin1String("\r\n")));
        --i;
    }
    return true;
}

} // namespace history
