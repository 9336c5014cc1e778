// History, record memory and the debug page's raw commands.
#include "gsm/protocol/DevRetranslator.h"

#include "gsm/link/Modem.h"
#include "gsm/link/OutArray.h"
#include "gsm/link/PageValues.h"

#include <limits>

namespace {

const QString kOkCrLf = QStringLiteral("OK\r\n");
const QString kHistoryGrid = QStringLiteral("formHistory/StringGrid1");
const QString kRecordsMemo = QStringLiteral("formRecords/Memo1");
const QString kEmptySlot = QString(32, QLatin1Char('F'));
constexpr int kIndexModulus = 65535;
constexpr int kLastIndex = 0xFFFF;
constexpr int kWindowBack = 65503; // 32 back, modulo the index range

QString Hex4(quint32 value) {
    return QString::number(value & 0xFFFF, 16).toUpper().rightJustified(4, QLatin1Char('0'));
}

// One line cut off the front, as the memory lines are split.
QString CutLine(QString& text) {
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
    return text.startsWith(QLatin1String("OK"), Qt::CaseInsensitive);
}

std::optional<int> Decimal(const QString& text, int max = std::numeric_limits<int>::max()) {
    bool ok = false;
    const int n = text.trimmed().toInt(&ok);
    return ok && n >= 0 && n <= max ? std::optional<int>(n) : std::nullopt;
}

} // namespace

bool TDevRetranslator::HistoryExchange(const QString& command, int timeoutMs, QString& reply) {
    if (Stopped())
        return false;
    if (m_link->SendCommand(command, reply, true, false, 1, kOkCrLf, timeoutMs, 1) == 0)
        return true;
    HistoryFailed();
    return false;
}

void TDevRetranslator::HistoryFailed() {
    m_out.AddMessage(QStringLiteral("Ошибка при чтении истории!"));
}

void TDevRetranslator::SetBackButton(bool enabled) {
    m_out.AddControlValue(QStringLiteral("formHistory/btnBackward"),
                          enabled ? QStringLiteral("true") : QStringLiteral("false"));
}

std::optional<QDateTime> TDevRetranslator::RecordTimeAt(quint16 index, bool* ok) {
    QString reply;
    *ok = HistoryExchange(QStringLiteral("+r") + Hex4(index), kReplyTimeoutMs, reply);
    if (!*ok)
        return std::nullopt;
    return ParseRecordTime(ValueOf(reply));
}

// "+p", with "+i" for the newest window, then the times of the newest record
// and of the slot written next; nothing after a failed exchange (already
// reported) or for an empty memory.
std::optional<TDevRetranslator::Ring> TDevRetranslator::ReadRing(bool newest) {
    QString reply;
    if (!HistoryExchange(QStringLiteral("+p"), kReplyTimeoutMs, reply))
        return std::nullopt;
    const std::optional<quint32> p = HexValue(ValueOf(reply));
    if (!p || *p > 0xFFFF) {
        HistoryFailed();
        return std::nullopt;
    }
    Ring ring;
    ring.writePointer = static_cast<int>(*p);
    ring.newest = ring.writePointer == 0 ? 0xFFFF : ring.writePointer - 1;
    if (newest) {
        if (!HistoryExchange(QStringLiteral("+i"), kReplyTimeoutMs, reply))
            return std::nullopt;
        const std::optional<quint32> sent = HexValue(ValueOf(reply));
        if (!sent || *sent > 0xFFFF) {
            HistoryFailed();
            return std::nullopt;
        }
        m_sentPointer = static_cast<quint16>(*sent);
    }
    bool ok = false;
    const std::optional<QDateTime> t1 = RecordTimeAt(static_cast<quint16>(ring.newest), &ok);
    if (!ok || (newest && !t1 && ring.writePointer == 0))
        return std::nullopt;
    const std::optional<QDateTime> t2 = RecordTimeAt(static_cast<quint16>(ring.writePointer), &ok);
    if (!ok)
        return std::nullopt;
    ring.wrapped = t1 && t2 && *t1 > *t2;
    return ring;
}

// The window from start up to end, over the end of the index range in two
// reads; the newest record of the window lands in row 1.
void TDevRetranslator::ShowWindow(int end, int start, bool back) {
    QString reply;
    if (end < start) {
        if (!HistoryExchange(QStringLiteral("+r0000") + Hex4(end), kHistoryRangeTimeoutMs, reply))
            return;
        FillHistoryRows(reply, end);
        if (!HistoryExchange(QStringLiteral("+r") + Hex4(start + 1) + QStringLiteral("FFFF"),
                             kHistoryRangeTimeoutMs, reply))
            return;
        FillHistoryRows(reply, kHistoryRows);
    } else if (!HistoryExchange(QStringLiteral("+r") + Hex4(start) + Hex4(end),
                                kHistoryRangeTimeoutMs, reply)) {
        return;
    }
    m_canGoBack = back;
    if (back)
        m_windowStart = static_cast<quint16>(start);
    SetBackButton(back);
    if (end >= start)
        FillHistoryRows(reply, end - start);
}

void TDevRetranslator::ReadHistoryNewest() {
    const std::optional<Ring> ring = ReadRing(true);
    if (!ring)
        return;
    const int N = ring->newest;
    if (ring->wrapped)
        ShowWindow(N, (N + kWindowBack) % kIndexModulus, true);
    else
        ShowWindow(N, N > kHistoryRows ? N - kHistoryRows : 0, N > kHistoryRows);
}

void TDevRetranslator::ReadHistoryBack() {
    if (!m_canGoBack)
        return;
    const std::optional<Ring> ring = ReadRing(false);
    if (!ring)
        return;
    const int E = m_windowStart;
    const int P = ring->writePointer;
    if (!ring->wrapped) {
        ShowWindow(E, E > kHistoryRows ? E - kHistoryRows : 0, E > kHistoryRows);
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

void TDevRetranslator::FillHistoryRows(const QString& reply, int start) {
    for (const HistoryCell& c : HistoryRowCells(reply, start, m_sentPointer))
        m_out.AddGridCell(kHistoryGrid, c.text, c.column, c.row);
}

QList<TDevRetranslator::HistoryCell> TDevRetranslator::HistoryRowCells(const QString& reply,
                                                                       int start,
                                                                       quint16 sentPointer) {
    QList<HistoryCell> cells;
    QString rest = reply;
    int row = start;
    while (!rest.isEmpty() && !StartsWithOk(rest)) {
        const QString line = CutLine(rest);
        if (line.size() < 30)
            continue;
        const std::optional<quint32> index = HexValue(line.left(4));
        if (!index)
            continue; // not a memory line; takes no row either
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
            const bool good =
                stored == computed || (stored == QLatin1Char('0') && computed == QLatin1Char('A'));
            cell(9, good ? QStringLiteral("Да") : QStringLiteral("Нет"));
            const bool passed = sentPointer != 0xFFFF && sentPointer >= *index;
            cell(10, passed ? QStringLiteral("Да") : QStringLiteral("Нет"));
        }
        --row;
    }
    return cells;
}

void TDevRetranslator::Records(quint8 code) {
    if (Stopped())
        return;
    const auto v = [this](const char* name) { return Value(TPage::Records, QLatin1String(name)); };
    const auto memo = [this](const QString& line) { m_out.AddControlValue(kRecordsMemo, line); };
    const auto set = [this](const char* name, const QString& text) {
        m_out.AddControlValue(Target(TPage::Records, QLatin1String(name)), text);
    };
    // Record addresses are 16-bit: a larger number is no address, not one to wrap.
    const std::optional<int> addr = Decimal(v("etAddr"), kLastIndex);
    QString reply;
    switch (code) {
    case 8:
        if (!addr)
            return;
        reply = Send(QStringLiteral("+r") + Hex4(*addr));
        memo(Hex4(*addr) + QLatin1Char('>') + ValueOf(reply));
        return;
    case 9: {
        const std::optional<int> count = Decimal(v("seNum"));
        if (!addr || !count || *count < 1)
            return;
        // The block ends at the last address; the wait covers the records it holds.
        const int records = std::min(*count, kLastIndex - *addr + 1);
        const int last = *addr + records - 1;
        reply = Send(QStringLiteral("+r") + Hex4(*addr) + Hex4(last), records * kReplyTimeoutMs);
        m_link->PostLog(QStringLiteral("Блок памяти:"), true, true);
        while (!reply.isEmpty() && !StartsWithOk(reply)) {
            const QString line = CutLine(reply);
            memo(line);
            m_link->PostLog(line, true, true);
        }
        m_link->PostLog(QStringLiteral("Конец блока памяти:"), true, true);
        return;
    }
    case 11: {
        reply = Send(QStringLiteral("+r"));
        const qsizetype gt = reply.indexOf(QLatin1Char('>'));
        const QString prefix = gt >= 4 ? reply.mid(gt - 4, 4) : QString();
        memo(prefix + QLatin1Char('>') + ValueOf(reply));
        return;
    }
    case 12:
    case 13: {
        reply = Send(code == 12 ? QStringLiteral("+p") : QStringLiteral("+i"));
        const std::optional<quint32> n = HexValue(ValueOf(reply));
        if (n)
            set(code == 12 ? "etPointer" : "etAddPointer", QString::number(*n));
        return;
    }
    case 14:
    case 15: {
        const std::optional<int> n = Decimal(v(code == 14 ? "etPointer" : "etAddPointer"));
        if (n && *n <= 0xFFFF)
            Send((code == 14 ? QStringLiteral("+p") : QStringLiteral("+i")) + Hex4(*n));
        return;
    }
    case 18:
        Send(QStringLiteral("+ERASE"), kEraseTimeoutMs);
        return;
    case 21: {
        const QString record = v("etRecord");
        bool hex = record.size() == 32;
        for (const QChar c : record)
            hex = hex && c.unicode() < 0x80 && isxdigit(c.toLatin1());
        if (!addr || !hex)
            return;
        reply = Send(QStringLiteral("+w") + Hex4(*addr) + record);
        memo(Hex4(*addr) + QLatin1Char('>') + ValueOf(reply));
        return;
    }
    default:
        return;
    }
}

void TDevRetranslator::DebugRow(quint8 code, int row) {
    if (Stopped() || row < 1 || row > 29)
        return;
    const auto edit = [this](int k) {
        return Target(TPage::Debug, QStringLiteral("Edit%1").arg(k));
    };
    QString command = m_values.Get(edit(row));
    if (code == 20)
        command += m_values.Get(edit(row + 1));
    command.remove(QLatin1Char('\r'));
    command.remove(QLatin1Char('\n'));
    m_out.AddControlValue(edit(row + 1), ValueOf(Send(command)));
}
