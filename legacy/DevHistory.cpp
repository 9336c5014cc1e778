// History, record memory and the debug page's raw commands.
#include "legacy/DevRetranslator.h"

#include "legacy/Modem.h"
#include "legacy/OutArray.h"
#include "legacy/PageValues.h"

namespace {

const QString kOkCrLf = QStringLiteral("OK\r\n");
const QString kHistoryGrid = QStringLiteral("formHistory/StringGrid1");
const QString kRecordsMemo = QStringLiteral("formRecords/Memo1");
// A record equal to 32 'F's, in any case, gets only its index and raw text in the grid.
const QString kEmptySlot = QString(32, QLatin1Char('F'));
constexpr int kIndexModulus = 65535;
// 65503 is 65535 − 32, so (N + 65503) % 65535 steps 32 back and wraps. With N = 10 the start is
// 65513.
constexpr int kWindowBack = 65503; // 32 back, modulo the index range

// Keeps the low 16 bits as four upper-case hex digits: 26 gives "001A", and 0x12345 gives "2345".
QString Hex4(quint32 value) {
    return QString::number(value & 0xFFFF, 16).toUpper().rightJustified(4, QLatin1Char('0'));
}

// One line cut off the front, as the memory lines are split.
QString CutLine(QString& text) {
    // Cuts at whichever of CR or LF comes first. It then drops any run of CR, LF or NUL after it,
    // so the next call starts on content. With no break, the whole text is returned and emptied.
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

// The case-blind OK that ends a reply stops the line loops.
bool StartsWithOk(const QString& text) {
    return text.startsWith(QLatin1String("OK"), Qt::CaseInsensitive);
}

std::optional<int> Decimal(const QString& text) {
    bool ok = false;
    const int n = text.trimmed().toInt(&ok);
    // Accepts only trimmed non-negative decimals. "-3" and "x" both give nullopt.
    return ok && n >= 0 ? std::optional<int>(n) : std::nullopt;
}

} // namespace

// Sends nothing once stopped. A non-zero SendCommand result reports the history error to the user
// before returning false.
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

// *ok is false only when the exchange fails. A reply whose time does not parse gives nullopt with
// *ok true, which the callers treat as an empty slot.
std::optional<QDateTime> TDevRetranslator::RecordTimeAt(quint16 index, bool* ok) {
    QString reply;
    *ok = HistoryExchange(QStringLiteral("+r") + Hex4(index), kReplyTimeoutMs, reply);
    if (!*ok)
        return std::nullopt;
    return ParseRecordTime(ValueOf(reply));
}

// N is the index just before the +p pointer P, and 0 wraps to 0xFFFF. The +i pointer is kept for
// the sent column.
void TDevRetranslator::ReadHistoryNewest() {
    QString reply;
    if (!HistoryExchange(QStringLiteral("+p"), kReplyTimeoutMs, reply))
        return;
    const std::optional<quint32> p = HexValue(ValueOf(reply));
    if (!p || *p > 0xFFFF)
        return HistoryFailed();
    const int P = static_cast<int>(*p);
    const int N = P == 0 ? 0xFFFF : P - 1;
    if (!HistoryExchange(QStringLiteral("+i"), kReplyTimeoutMs, reply))
        return;
    const std::optional<quint32> sent = HexValue(ValueOf(reply));
    if (!sent || *sent > 0xFFFF)
        return HistoryFailed();
    m_sentPointer = static_cast<quint16>(*sent);

    bool ok = false;
    const std::optional<QDateTime> t1 = RecordTimeAt(static_cast<quint16>(N), &ok);
    if (!ok)
        return;
    // No time at N with P at 0 means nothing has been written, so nothing is read.
    if (!t1 && P == 0)
        return; // empty memory
    const std::optional<QDateTime> t2 = RecordTimeAt(static_cast<quint16>(P), &ok);
    if (!ok)
        return;
    // If the time at N is later than the time at P, the memory has wrapped. The window then
    // reaches 32 back across zero and Back stays enabled.
    const bool wrapped = t1 && t2 && *t1 > *t2;
    int S;
    bool back;
    if (wrapped) {
        S = (N + kWindowBack) % kIndexModulus;
        back = true;
    } else {
        S = N > kHistoryRows ? N - kHistoryRows : 0;
        back = N > kHistoryRows;
    }
    // S is above N only when the window crossed zero. Two reads follow: 0000..N fills rows N+1
    // down to 1, then S+1..FFFF fills from row kHistoryRows+1 downward.
    if (N < S) {
        if (!HistoryExchange(QStringLiteral("+r0000") + Hex4(N), kHistoryRangeTimeoutMs, reply))
            return;
        FillHistoryRows(reply, N);
        if (!HistoryExchange(QStringLiteral("+r") + Hex4(S + 1) + QStringLiteral("FFFF"),
                             kHistoryRangeTimeoutMs, reply))
            return;
        FillHistoryRows(reply, kHistoryRows);
        m_canGoBack = back;
        if (back)
            m_windowStart = static_cast<quint16>(S);
        SetBackButton(back);
    } else {
        if (!HistoryExchange(QStringLiteral("+r") + Hex4(S) + Hex4(N), kHistoryRangeTimeoutMs,
                             reply))
            return;
        m_canGoBack = back;
        if (back)
            m_windowStart = static_cast<quint16>(S);
        SetBackButton(back);
        // The first line of S..N lands on row N−S+1, so record N ends on row 1.
        FillHistoryRows(reply, N - S);
    }
}

// The window ends where the last one began, at E. The +i pointer is not read again, so the sent
// column uses the value from the last newest read.
void TDevRetranslator::ReadHistoryBack() {
    if (!m_canGoBack)
        return;
    QString reply;
    if (!HistoryExchange(QStringLiteral("+p"), kReplyTimeoutMs, reply))
        return;
    const std::optional<quint32> p = HexValue(ValueOf(reply));
    if (!p || *p > 0xFFFF)
        return HistoryFailed();
    const int P = static_cast<int>(*p);
    const int N = P == 0 ? 0xFFFF : P - 1;
    bool ok = false;
    const std::optional<QDateTime> t1 = RecordTimeAt(static_cast<quint16>(N), &ok);
    if (!ok)
        return;
    const std::optional<QDateTime> t2 = RecordTimeAt(static_cast<quint16>(P), &ok);
    if (!ok)
        return;
    const int E = m_windowStart;
    int S;
    bool back;
    if (t1 && t2 && *t1 > *t2) {
        S = (E + kWindowBack) % kIndexModulus;
        back = true;
        // Checks whether P lies in the window, including a window that crosses zero. If it does,
        // the window is cut at P and Back turns off, because the older slots have been
        // overwritten.
        const bool inside = S <= E ? (S <= P && P <= E) : (P >= S || P <= E);
        if (inside) {
            S = P;
            back = false;
        }
    } else {
        S = E > kHistoryRows ? E - kHistoryRows : 0;
        back = E > kHistoryRows;
    }
    if (E < S) {
        if (!HistoryExchange(QStringLiteral("+r0000") + Hex4(E), kHistoryRangeTimeoutMs, reply))
            return;
        FillHistoryRows(reply, E);
        if (!HistoryExchange(QStringLiteral("+r") + Hex4(S + 1) + QStringLiteral("FFFF"),
                             kHistoryRangeTimeoutMs, reply))
            return;
        FillHistoryRows(reply, kHistoryRows);
        m_canGoBack = back;
        if (back)
            m_windowStart = static_cast<quint16>(S);
        SetBackButton(back);
    } else {
        if (!HistoryExchange(QStringLiteral("+r") + Hex4(S) + Hex4(E), kHistoryRangeTimeoutMs,
                             reply))
            return;
        m_canGoBack = back;
        m_windowStart = static_cast<quint16>(S);
        SetBackButton(back);
        FillHistoryRows(reply, E - S);
    }
}

// Lines under 30 characters, or without a hex index in the first four, are skipped and take no
// row. Each accepted line goes to row start+1, and the rows then count down.
void TDevRetranslator::FillHistoryRows(const QString& reply, int start) {
    QString rest = reply;
    int row = start;
    while (!rest.isEmpty() && !StartsWithOk(rest)) {
        const QString line = CutLine(rest);
        if (line.size() < 30)
            continue;
        const std::optional<quint32> index = HexValue(line.left(4));
        if (!index)
            continue; // not a memory line; takes no row either
        // The record starts after the index and one separator character.
        const QString record = line.mid(5);
        const int r = row + 1;
        const auto cell = [&](int column, const QString& text) {
            m_out.AddGridCell(kHistoryGrid, text, column, r);
        };
        cell(8, record);
        cell(0, QString::number(*index));
        if (record.compare(kEmptySlot, Qt::CaseInsensitive) != 0) {
            const std::optional<QDateTime> time = ParseRecordTime(record);
            cell(1, time ? time->toString(QStringLiteral("dd/MM/yy hh:mm:ss"))
                         : QStringLiteral("ОШИБКА!"));
            cell(2, record.mid(14, 4));
            const QChar qualifier = record.size() > 20 ? record[20] : QChar();
            // A '1' or '3' at position 20 gets a label in column 4, and column 3 then takes three
            // characters. Any other value leaves column 4 blank and gives column 3 four
            // characters.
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
            // The checksum covers characters 14..28 and is compared with character 29. A stored
            // '0' is also accepted when the computed value is 'A'.
            const QChar computed = ContactIdChecksum(record.mid(14, 15));
            const QChar stored = record.size() > 29 ? record[29].toUpper() : QChar();
            const bool good = stored == computed ||
                              (stored == QLatin1Char('0') && computed == QLatin1Char('A'));
            cell(9, good ? QStringLiteral("Да") : QStringLiteral("Нет"));
            // 0xFFFF in the sent pointer marks every row as not sent.
            const bool passed = m_sentPointer != 0xFFFF && m_sentPointer >= *index;
            cell(10, passed ? QStringLiteral("Да") : QStringLiteral("Нет"));
        }
        --row;
    }
}

void TDevRetranslator::Records(quint8 code) {
    if (Stopped())
        return;
    const auto v = [this](const char* name) { return Value(TPage::Records, QLatin1String(name)); };
    const auto memo = [this](const QString& line) { m_out.AddControlValue(kRecordsMemo, line); };
    const auto set = [this](const char* name, const QString& text) {
        m_out.AddControlValue(Target(TPage::Records, QLatin1String(name)), text);
    };
    // The address is read once for all codes. Codes 8, 9 and 21 return without sending if it is
    // missing or negative.
    const std::optional<int> addr = Decimal(v("etAddr"));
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
        // The last index is clamped at 0xFFFF, and the timeout grows with the count: address 100
        // with count 5 sends "+r00640068".
        const int last = std::min(*addr + *count - 1, 0xFFFF);
        reply = Send(QStringLiteral("+r") + Hex4(*addr) + Hex4(last), *count * kReplyTimeoutMs);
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
        // The four characters before the first '>' serve as the address. Without them, the line
        // starts with '>'.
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
        // Only values up to 0xFFFF are sent, so Hex4 never truncates a pointer.
        if (n && *n <= 0xFFFF)
            Send((code == 14 ? QStringLiteral("+p") : QStringLiteral("+i")) + Hex4(*n));
        return;
    }
    case 18:
        Send(QStringLiteral("+ERASE"), kEraseTimeoutMs);
        return;
    case 21: {
        const QString record = v("etRecord");
        // Requires exactly 32 ASCII hex digits before anything is written.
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
    // Rows stop at 29 so that row+1 is still an edit, at most Edit30. Code 20 appends the next
    // edit's text, with CR and LF removed, and the reply value then overwrites that same edit.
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
