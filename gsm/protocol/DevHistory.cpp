// The event history's windows of 32 records and the record memory's commands.
#include "gsm/protocol/DevHistory.h"

#include "gsm/link/Modem.h"
#include "gsm/link/OutArray.h"
#include "gsm/protocol/DevReplies.h"

#include <limits>

using devreplies::ContactIdChecksum;
using devreplies::HexValue;
using devreplies::ParseRecordTime;
using devreplies::ValueOf;

namespace {

// Passed to SendCommand as the expected reply ending; a result of 0 counts as success.
const QString kOkCrLf = QStringLiteral("OK\r\n");
// Output targets, the history grid and the records page memo, addressed by form and object name.
const QString kHistoryGrid = QStringLiteral("formHistory/StringGrid1");
const QString kRecordsMemo = QStringLiteral("formRecords/Memo1");
// A record equal to 32 F characters gets only its index and raw text in the grid.
const QString kEmptySlot = QString(32, QLatin1Char('F'));
// Example: newest index 10 gives a window start of (10 + 65503) % 65535 = 65513, which is 32 below
// 10 counted around the range.
constexpr int kIndexModulus = 65535;
constexpr int kLastIndex = 0xFFFF;
constexpr int kWindowBack = 65503; // 32 back, modulo the index range

// Four upper-case hex digits from the low 16 bits. Example: 300 gives "012C".
QString Hex4(quint32 value) {
    return QString::number(value & 0xFFFF, 16).toUpper().rightJustified(4, QLatin1Char('0'));
}

// One line cut off the front, as the memory lines are split.
QString CutLine(QString& text) {
    // Cuts at whichever of LF or CR comes first, then drops any further CR, LF or NUL characters,
    // so "A\r\nB" returns "A" and leaves "B". Text with neither character is returned whole and
    // the text is emptied.
    const qsizetype lf = text.indexOf(QLatin1Char('\n'));
    const qsizetype cr = text.indexOf(QLatin1Char('\r'));
    const qsizetype at = (lf >= 0 && (cr < 0 || lf < cr)) ? lf : cr;
    QString line = at < 0 ? text : text.left(at);
    text.remove(0, at < 0 ? text.size() : at + 1);
    qsizetype skip = 0;
    while (skip < text.size() && (text[skip] == QLatin1Char('\r') ||
                                  text[skip] == QLatin1Char('\n') || text[skip] == QChar(0)))
        ++skip;
    text.remove(0, skip);
    return line;
}

bool StartsWithOk(const QString& text) {
    // A line starting with OK, in any case, ends the memory lines of a reply.
    return text.startsWith(QLatin1String("OK"), Qt::CaseInsensitive);
}

std::optional<int> Decimal(const QString& text, int max = std::numeric_limits<int>::max()) {
    // Accepts only trimmed decimal text; a negative value, a non-number or one above max gives
    // nothing. Example: "70000" with max 0xFFFF gives nothing.
    bool ok = false;
    const int n = text.trimmed().toInt(&ok);
    return ok && n >= 0 && n <= max ? std::optional<int>(n) : std::nullopt;
}

} // namespace

bool TDevHistory::Exchange(const QString& command, int timeoutMs, QString& reply) {
    // A stopped session returns false without the error message; a failed exchange adds it.
    if (m_s.Stopped())
        return false;
    if (m_s.Link().SendCommand(command, reply, true, false, 1, kOkCrLf, timeoutMs, 1) == 0)
        return true;
    Failed();
    return false;
}

void TDevHistory::Failed() {
    m_s.Out().AddMessage(QStringLiteral("Ошибка при чтении истории!"));
}

void TDevHistory::SetBackButton(bool enabled) {
    m_s.Out().AddControlValue(QStringLiteral("formHistory/btnBackward"),
                              enabled ? QStringLiteral("true") : QStringLiteral("false"));
}

std::optional<QDateTime> TDevHistory::RecordTimeAt(quint16 index, bool* ok) {
    QString reply;
    *ok = Exchange(QStringLiteral("+r") + Hex4(index), TDevSession::kReplyTimeoutMs, reply);
    // ok false means the exchange failed; ok true with no time means the reply held no readable
    // time.
    if (!*ok)
        return std::nullopt;
    return ParseRecordTime(ValueOf(reply));
}

// "+p", with "+i" for the newest window, then the times of the newest record
// and of the slot written next; nothing after a failed exchange (already
// reported) or for an empty memory.
std::optional<TDevHistory::Ring> TDevHistory::ReadRing(bool newest) {
    QString reply;
    if (!Exchange(QStringLiteral("+p"), TDevSession::kReplyTimeoutMs, reply))
        return std::nullopt;
    const std::optional<quint32> p = HexValue(ValueOf(reply));
    // A pointer that is not hex or exceeds 16 bits is reported as a failed read.
    if (!p || *p > 0xFFFF) {
        Failed();
        return std::nullopt;
    }
    Ring ring;
    ring.writePointer = static_cast<int>(*p);
    // Example: write pointer 0x0100 gives newest 0x00FF, and pointer 0 gives 0xFFFF.
    ring.newest = ring.writePointer == 0 ? 0xFFFF : ring.writePointer - 1;
    if (newest) {
        if (!Exchange(QStringLiteral("+i"), TDevSession::kReplyTimeoutMs, reply))
            return std::nullopt;
        const std::optional<quint32> sent = HexValue(ValueOf(reply));
        if (!sent || *sent > 0xFFFF) {
            Failed();
            return std::nullopt;
        }
        // Kept for the last column in RowCells; a read with newest false leaves the previous value
        // in place.
        m_sentPointer = static_cast<quint16>(*sent);
    }
    bool ok = false;
    const std::optional<QDateTime> t1 = RecordTimeAt(static_cast<quint16>(ring.newest), &ok);
    // With newest set, an unreadable newest time together with a write pointer of 0 ends the read
    // with no window.
    if (!ok || (newest && !t1 && ring.writePointer == 0))
        return std::nullopt;
    const std::optional<QDateTime> t2 = RecordTimeAt(static_cast<quint16>(ring.writePointer), &ok);
    if (!ok)
        return std::nullopt;
    // The ring has wrapped when the newest record is later than the slot at the write pointer; a
    // missing time on either side counts as not wrapped.
    ring.wrapped = t1 && t2 && *t1 > *t2;
    return ring;
}

// The window from start up to end, over the end of the index range in two
// reads; the newest record of the window lands in row 1.
void TDevHistory::ShowWindow(int end, int start, bool back) {
    QString reply;
    // A start above end means the window crosses index 0xFFFF. Indices 0 to end fill rows end + 1
    // down to 1, then indices start + 1 to 0xFFFF fill rows from kRows + 1 down.
    if (end < start) {
        if (!Exchange(QStringLiteral("+r0000") + Hex4(end), kRangeTimeoutMs, reply))
            return;
        FillRows(reply, end);
        if (!Exchange(QStringLiteral("+r") + Hex4(start + 1) + QStringLiteral("FFFF"),
                      kRangeTimeoutMs, reply))
            return;
        FillRows(reply, kRows);
    } else if (!Exchange(QStringLiteral("+r") + Hex4(start) + Hex4(end), kRangeTimeoutMs, reply)) {
        return;
    }
    // The next ReadBack uses start as its end, so its window begins at this window's oldest index.
    m_canGoBack = back;
    if (back)
        m_windowStart = static_cast<quint16>(start);
    SetBackButton(back);
    // Example: start 100 and end 131 put index 100 in row 32 and index 131 in row 1.
    if (end >= start)
        FillRows(reply, end - start);
}

void TDevHistory::ReadNewest() {
    const std::optional<Ring> ring = ReadRing(true);
    if (!ring)
        return;
    const int N = ring->newest;
    // A wrapped ring always leaves the back button on; an unwrapped one turns it on only when
    // indices below the window exist.
    if (ring->wrapped)
        ShowWindow(N, (N + kWindowBack) % kIndexModulus, true);
    else
        ShowWindow(N, N > kRows ? N - kRows : 0, N > kRows);
}

void TDevHistory::ReadBack() {
    // Runs only after a window that enabled going back.
    if (!m_canGoBack)
        return;
    // false keeps the sent pointer from the last ReadNewest.
    const std::optional<Ring> ring = ReadRing(false);
    if (!ring)
        return;
    const int E = m_windowStart;
    const int P = ring->writePointer;
    if (!ring->wrapped) {
        ShowWindow(E, E > kRows ? E - kRows : 0, E > kRows);
        return;
    }
    const int S = (E + kWindowBack) % kIndexModulus;
    // The window stops at the write pointer: older slots hold newer events.
    const bool reachesPointer = S <= E ? (S <= P && P <= E) : (P >= S || P <= E);
    if (reachesPointer)
        ShowWindow(E, P, false);
    else
        ShowWindow(E, S, true);
}

void TDevHistory::FillRows(const QString& reply, int start) {
    for (const Cell& c : RowCells(reply, start, m_sentPointer))
        m_s.Out().AddGridCell(kHistoryGrid, c.text, c.column, c.row);
}

QList<TDevHistory::Cell> TDevHistory::RowCells(const QString& reply, int start,
                                               quint16 sentPointer) {
    QList<Cell> cells;
    QString rest = reply;
    int row = start;
    while (!rest.isEmpty() && !StartsWithOk(rest)) {
        const QString line = CutLine(rest);
        // Lines shorter than 30 characters take no row.
        if (line.size() < 30)
            continue;
        const std::optional<quint32> index = HexValue(line.left(4));
        if (!index)
            continue; // not a memory line; takes no row either
        // Skips the four index digits and the one character after them.
        const QString record = line.mid(5);
        const int r = row + 1;
        const auto cell = [&](int column, const QString& text) { cells.append({column, r, text}); };
        cell(8, record);
        cell(0, QString::number(*index));
        if (record.compare(kEmptySlot, Qt::CaseInsensitive) != 0) {
            const std::optional<QDateTime> time = ParseRecordTime(record);
            cell(1, time ? time->toString(QStringLiteral("dd/MM/yy hh:mm:ss"))
                         : QStringLiteral("ОШИБКА!"));
            cell(2, record.mid(14, 4));
            // Qualifier 1 is an alarm and 3 a restore, each with a three-character code; any other
            // qualifier is kept with the code as four characters.
            const QChar qualifier = record.size() > 20 ? record[20] : QChar();
            if (qualifier == QLatin1Char('1') || qualifier == QLatin1Char('3')) {
                cell(4, qualifier == QLatin1Char('1') ? QStringLiteral("Тревога")
                                                      : QStringLiteral("Восстановление"));
                cell(3, record.mid(21, 3));
            } else {
                cell(4, QStringLiteral(" "));
                cell(3, record.mid(20, 4));
            }
            cell(6, record.mid(24, 2));
            cell(7, record.mid(26, 3));
            const QChar computed = ContactIdChecksum(record.mid(14, 15));
            const QChar stored = record.size() > 29 ? record[29].toUpper() : QChar();
            // A stored 0 also matches a computed A.
            const bool good =
                stored == computed || (stored == QLatin1Char('0') && computed == QLatin1Char('A'));
            cell(9, good ? QStringLiteral("Да") : QStringLiteral("Нет"));
            // Counts as sent when the sent pointer is set (not 0xFFFF) and not below this index.
            const bool passed = sentPointer != 0xFFFF && sentPointer >= *index;
            cell(10, passed ? QStringLiteral("Да") : QStringLiteral("Нет"));
        }
        --row;
    }
    return cells;
}

void TDevHistory::Records(quint8 code) {
    if (m_s.Stopped())
        return;
    const auto v = [this](const char* name) {
        return m_s.Value(TPage::Records, QLatin1String(name));
    };
    const auto memo = [this](const QString& line) {
        m_s.Out().AddControlValue(kRecordsMemo, line);
    };
    const auto set = [this](const char* name, const QString& text) {
        m_s.Out().AddControlValue(m_s.Target(TPage::Records, QLatin1String(name)), text);
    };
    // Record addresses are 16-bit: a larger number is no address, not one to wrap.
    const std::optional<int> addr = Decimal(v("etAddr"), kLastIndex);
    QString reply;
    switch (code) {
    case 8:
        if (!addr)
            return;
        reply = m_s.Send(QStringLiteral("+r") + Hex4(*addr));
        // The memo line is the address, '>' and the reply's value.
        memo(Hex4(*addr) + QLatin1Char('>') + ValueOf(reply));
        return;
    case 9: {
        const std::optional<int> count = Decimal(v("seNum"));
        if (!addr || !count || *count < 1)
            return;
        // The block ends at the last address; the wait covers the records it holds.
        const int records = std::min(*count, kLastIndex - *addr + 1);
        const int last = *addr + records - 1;
        reply = m_s.Send(QStringLiteral("+r") + Hex4(*addr) + Hex4(last),
                         records * TDevSession::kReplyTimeoutMs);
        m_s.Link().PostLog(QStringLiteral("Блок памяти:"), true, true);
        // Each line up to the OK goes to both the memo and the log.
        while (!reply.isEmpty() && !StartsWithOk(reply)) {
            const QString line = CutLine(reply);
            memo(line);
            m_s.Link().PostLog(line, true, true);
        }
        m_s.Link().PostLog(QStringLiteral("Конец блока памяти:"), true, true);
        return;
    }
    case 11: {
        reply = m_s.Send(QStringLiteral("+r"));
        const qsizetype gt = reply.indexOf(QLatin1Char('>'));
        // The four characters before the first '>' of the reply, or none when '>' is absent or too
        // early.
        const QString prefix = gt >= 4 ? reply.mid(gt - 4, 4) : QString();
        memo(prefix + QLatin1Char('>') + ValueOf(reply));
        return;
    }
    case 12:
    case 13: {
        reply = m_s.Send(code == 12 ? QStringLiteral("+p") : QStringLiteral("+i"));
        const std::optional<quint32> n = HexValue(ValueOf(reply));
        // Shown in decimal; an unreadable reply leaves the edit alone.
        if (n)
            set(code == 12 ? "etPointer" : "etAddPointer", QString::number(*n));
        return;
    }
    case 14:
    case 15: {
        const std::optional<int> n = Decimal(v(code == 14 ? "etPointer" : "etAddPointer"));
        // Sent in hex; a value that is not a number or exceeds 16 bits sends nothing.
        if (n && *n <= 0xFFFF)
            m_s.Send((code == 14 ? QStringLiteral("+p") : QStringLiteral("+i")) + Hex4(*n));
        return;
    }
    case 18:
        m_s.Send(QStringLiteral("+ERASE"), kEraseTimeoutMs);
        return;
    case 21: {
        const QString record = v("etRecord");
        // Nothing is sent unless the record is exactly 32 ASCII hex digits and the address is
        // valid.
        bool hex = record.size() == 32;
        for (const QChar c : record)
            hex = hex && c.unicode() < 0x80 && isxdigit(c.toLatin1());
        if (!addr || !hex)
            return;
        reply = m_s.Send(QStringLiteral("+w") + Hex4(*addr) + record);
        memo(Hex4(*addr) + QLatin1Char('>') + ValueOf(reply));
        return;
    }
    default:
        return;
    }
}
