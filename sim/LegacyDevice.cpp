/*
 * Simulates an older communicator that answers frames of the form "+letter[argument]". A read
 * reply is "letter>value" followed by "OK"; an accepted write gets "OK", and a refusal gets
 * "ERROR" with a note saying why. Settings live in m_values, keyed by command. The digits of the
 * firmware text form a number that gates the master key and the group data. The event memory is
 * rebuilt from the generator and the configured event count, replaced per slot by +w writes and
 * emptied by +ERASE, with write and sent pointers and a read cursor for +r.
 */
#include "sim/LegacyDevice.h"

#include "common/Cp1251.h"

namespace {

const QByteArray kOk = "OK\r\n";
const QByteArray kError = "ERROR\r\n";
// The record text of an empty slot.
const QString kEmpty = QString(32, QLatin1Char('F'));

DeviceReply Ok() {
    // The middle value is 0 for every reply except the one +ERASE gives, which carries 1000.
    return DeviceReply{kOk, 0, {}};
}

DeviceReply Error(const QString& why) {
    return DeviceReply{kError, 0, why};
}

DeviceReply ValueReply(const QString& prefix, const QString& value) {
    // Prefix "O" and value "0050" give "O>0050\r\nOK\r\n", encoded as CP1251.
    return DeviceReply{cp1251::encode(prefix + QLatin1Char('>') + value) + "\r\n" + kOk, 0, {}};
}

bool IsHex(const QByteArray& text, int digits) {
    if (text.size() != digits)
        return false;
    for (const char c : text)
        if (!((c >= '0' && c <= '9') || (c >= 'A' && c <= 'F')))
            return false;
    return true;
}

bool IsDigits(const QByteArray& text, int digits) {
    if (text.size() != digits)
        return false;
    for (const char c : text)
        if (c < '0' || c > '9')
            return false;
    return true;
}

QString Hex4(int v) {
    // Masked to 16 bits and zero-padded: 300 gives "012C".
    return QString::number(v & 0xFFFF, 16).toUpper().rightJustified(4, QLatin1Char('0'));
}

// The text of a field as the firmware takes it: a NUL closes a short text,
// a full-length text has none.
std::optional<QString> FieldText(const QByteArray& arg, int size) {
    // For size 16: sixteen bytes without a NUL are taken whole; "abc\0" gives "abc". A NUL before
    // the end, a NUL after sixteen bytes, or a short text without a NUL gives nothing.
    const qsizetype nul = arg.indexOf('\0');
    if (nul < 0)
        return arg.size() == size ? std::optional<QString>(cp1251::decode(arg)) : std::nullopt;
    if (nul != arg.size() - 1 || nul >= size)
        return std::nullopt;
    return cp1251::decode(arg.left(nul));
}

struct TextField {
    char letter;
    int size;
};
// Text fields with their sizes; "+z0n" and "+l" take the text as sent.
constexpr TextField kTextFields[] = {{'N', 16}, {'k', 16}, {'j', 7},  {'g', 8},
                                     {'G', 32}, {'B', 16}, {'b', 16}, {'Q', 8},
                                     {'K', 32}, {'F', 16}, {'L', 16}};
struct HexField {
    char letter;
    int digits;
};
constexpr HexField kHexFields[] = {{'A', 2}, {'D', 2}, {'a', 4},  {'d', 4}, {'c', 2},
                                   {'W', 6}, {'R', 4}, {'M', 12}, {'V', 2}};

constexpr int kChannelPhoneSize = 14;
constexpr int kLoopEventDigits = 10;

// The group data of firmware past REV 11.002.006.
bool IsGroupData(char letter) {
    return letter == 'R' || letter == 'M' || letter == 'V';
}

// Keeps every digit in order: "REV 11.004.335" gives 11004335.
quint32 VersionNumber(const QString& text) {
    QString digits;
    for (const QChar c : text)
        if (c.isDigit())
            digits += c;
    return digits.toUInt();
}

} // namespace

QList<LegacyDevice::Parameter> LegacyDevice::Parameters(quint32 version) {
    using Kind = Parameter::Kind;
    // Builds the list in a fixed order: O, then P past the master-key gate, the text fields, the
    // hex fields (group data only past its gate), channels h00 to h07, loop events n00 to n03, z01
    // to z05, l, and finally X.
    QList<Parameter> list{{QStringLiteral("O"), Kind::Digits, 4}};
    if (version > kMasterKeyGate)
        list.append({QStringLiteral("P"), Kind::Digits, 4});
    for (const TextField& f : kTextFields)
        list.append({QString(QLatin1Char(f.letter)), Kind::Text, f.size});
    for (const HexField& f : kHexFields)
        if (version > kGroupDataGate || !IsGroupData(f.letter))
            list.append({QString(QLatin1Char(f.letter)), Kind::Hex, f.digits});
    for (int k = 0; k < 8; ++k)
        list.append({QStringLiteral("h0%1").arg(k), Kind::Channel, kChannelPhoneSize});
    for (int e = 0; e < 4; ++e)
        list.append({QStringLiteral("n0%1").arg(e), Kind::LoopEvent, kLoopEventDigits});
    for (int n = 1; n <= 5; ++n)
        list.append({QStringLiteral("z0%1").arg(n), Kind::FreeText, 0});
    list.append({QStringLiteral("l"), Kind::FreeText, 0});
    list.append({QStringLiteral("X"), Kind::LoopSettings, 2});
    return list;
}

LegacyDevice::LegacyDevice(const LegacyOptions& options, const QString& masterKey, Clock& clock)
    : m_options(options), m_masterKey(masterKey), m_version(VersionNumber(options.firmware)),
      m_clock(clock, QDateTime()),
      m_events(QStringLiteral("0050"), DeviceClock::WallTime(clock.Now()), options.events) {
    // 70000 events in a ring of 65536 put the write pointer at 4464.
    m_writePointer = static_cast<int>(options.events % options.ringSize);
    m_sentPointer = options.sentPointer;
    m_values = {
        {QStringLiteral("O"), QStringLiteral("0050")},
        {QStringLiteral("P"), masterKey},
        {QStringLiteral("W"), QStringLiteral("0A0A0A")},
        {QStringLiteral("R"), QStringLiteral("0A0A")},
        {QStringLiteral("U"), QStringLiteral("1700")},
        {QStringLiteral("M"), QStringLiteral("0078FFFFFFFF")},
        {QStringLiteral("V"), QStringLiteral("07")},
        {QStringLiteral("N"), QStringLiteral("12345678")},
        {QStringLiteral("k"), QStringLiteral("192.168.0.10")},
        {QStringLiteral("j"), QStringLiteral("3056")},
        {QStringLiteral("A"), QStringLiteral("0A")},
        {QStringLiteral("D"), QStringLiteral("09")},
        {QStringLiteral("g"), QStringLiteral("*99#")},
        {QStringLiteral("G"), QStringLiteral("internet.example")},
        {QStringLiteral("B"), QStringLiteral("user")},
        {QStringLiteral("b"), QStringLiteral("pass")},
        {QStringLiteral("a"), QStringLiteral("000B")},
        {QStringLiteral("Q"), QStringLiteral("*99#")},
        {QStringLiteral("K"), QStringLiteral("internet.example")},
        {QStringLiteral("F"), QStringLiteral("user")},
        {QStringLiteral("L"), QStringLiteral("pass")},
        {QStringLiteral("d"), QStringLiteral("000C")},
        {QStringLiteral("c"), QStringLiteral("00")},
        {QStringLiteral("X"), QStringLiteral("5100")},
        {QStringLiteral("l"), QStringLiteral("+79001234567")},
    };
    for (int k = 0; k < 8; ++k)
        m_values.insert(QStringLiteral("h0%1").arg(k), QStringLiteral("10020000060089001234567"));
    // Writes the keys n00 to n03 with nine-digit values. For example, e = 3 gives "3" + "1300" +
    // "2" + "001".
    for (int e = 0; e < 4; ++e)
        m_values.insert(QStringLiteral("n%1").arg(e, 2, 10, QLatin1Char('0')),
                        QString::number(e % 2 ? 3 : 1) + QStringLiteral("1300") +
                            QString::number(e / 2 + 1) + QStringLiteral("001"));
    for (int n = 1; n <= 5; ++n)
        m_values.insert(QStringLiteral("z0%1").arg(n), QStringLiteral("  "));
}

std::optional<QString> LegacyDevice::Value(const QString& command) const {
    const auto it = m_values.constFind(command);
    if (it == m_values.constEnd())
        return std::nullopt;
    return *it;
}

DeviceReply LegacyDevice::Handle(const QByteArray& frame) {
    DeviceReply reply = Serve(frame);
    // Any ERROR reply that has no note gets "refused".
    if (reply.bytes == kError && reply.note.isEmpty())
        reply.note = QStringLiteral("refused");
    return reply;
}

DeviceReply LegacyDevice::Serve(const QByteArray& frame) {
    if (frame.size() < 2 || frame[0] != '+')
        return Error(QStringLiteral("not a command"));
    const char letter = frame[1];
    const QByteArray arg = frame.mid(2);
    const QString key = QString(QLatin1Char(letter));

    // The whole frame is compared before the letter switch; from then on every unwritten slot
    // reads as empty. The read cursor is left where it was.
    if (frame == "+ERASE") {
        m_erased = true;
        m_written.clear();
        m_writePointer = 0;
        m_sentPointer = 0;
        return DeviceReply{kOk, 1000, {}};
    }
    switch (letter) {
    case 'v':
        return arg.isEmpty() ? ValueReply(QStringLiteral("v"), m_options.firmware)
                             : Error(QStringLiteral("argument to +v"));
    case 'I':
        if (m_version <= kMasterKeyGate)
            return Error(QStringLiteral("no password on this firmware"));
        // Every attempt sets the login again, so a wrong password ends an earlier login.
        m_loggedIn = cp1251::decode(arg) == m_masterKey;
        return m_loggedIn ? Ok() : Error(QStringLiteral("wrong password"));
    case 'J':
        return arg.isEmpty() ? Ok() : Error(QStringLiteral("argument to +J"));
    case 't':
        return arg.isEmpty() ? ValueReply(QStringLiteral("t"), DeviceClock::Format(m_clock.Now()))
                             : Error(QStringLiteral("argument to +t"));
    case 'T':
        return m_clock.SetFromText(cp1251::decode(arg)) == DeviceClock::SetResult::Done
                   ? Ok()
                   : Error(QStringLiteral("bad time"));
    case 'U':
        // Read only: any argument is refused.
        return arg.isEmpty() ? Read(key, key) : Error(QStringLiteral("argument to +U"));
    case 'O':
        if (arg.isEmpty())
            return Read(key, key);
        if (!IsDigits(arg, 4))
            return Error(QStringLiteral("object number is not four digits"));
        m_values.insert(key, QString::fromLatin1(arg));
        return Ok();
    case 'P':
        if (m_version <= kMasterKeyGate)
            return Error(QStringLiteral("no master key on this firmware"));
        if (arg.isEmpty())
            return Read(key, key);
        if (!IsDigits(arg, 4))
            return Error(QStringLiteral("master key is not four digits"));
        m_values.insert(key, QString::fromLatin1(arg));
        return Ok();
    case 'h':
        return Channel(frame);
    case 'n':
        return LoopEvent(frame);
    case 'z': {
        // "+z03" reads slot 3. Anything after the two digits is stored verbatim as the new text,
        // which must not hold a NUL.
        if (arg.size() < 2 || arg[0] != '0' || arg[1] < '1' || arg[1] > '5')
            return Error(QStringLiteral("no such engineering number"));
        const QString k = QStringLiteral("z0") + QLatin1Char(arg[1]);
        if (arg.size() == 2)
            return Read(k, k);
        if (arg.contains('\0'))
            return Error(QStringLiteral("NUL in an engineering number"));
        m_values.insert(k, cp1251::decode(arg.mid(2)));
        return Ok();
    }
    case 'l':
        if (arg.isEmpty())
            return Read(key, key);
        m_values.insert(key, cp1251::decode(arg));
        return Ok();
    case 'X':
        if (arg.isEmpty())
            return Read(key, key);
        // Bit 6 is 0x40: "51" passes, "11" is refused.
        if (!IsHex(arg, 2) || !(arg.toInt(nullptr, 16) & 0x40))
            return Error(QStringLiteral("loop settings without bit 6"));
        // Only the first two characters change: "5100" written with "4C" becomes "4C00".
        m_values.insert(key, QString::fromLatin1(arg) + m_values.value(key).mid(2, 2));
        return Ok();
    case 'p':
    case 'i': {
        // p is the write pointer and i the sent pointer; a read gives, for example, "p>0005".
        int& pointer = letter == 'p' ? m_writePointer : m_sentPointer;
        if (arg.isEmpty())
            return ValueReply(key, Hex4(pointer));
        if (!IsHex(arg, 4))
            return Error(QStringLiteral("pointer is not four hex digits"));
        // With a ring of 1000, "1000" is 4096 and lands on 96.
        pointer = arg.toInt(nullptr, 16) % m_options.ringSize;
        return Ok();
    }
    case 'r':
        return Records(arg);
    case 'w': {
        // The index must be upper-case hex; the record digits may be either case and are stored
        // upper-case.
        if (arg.size() != 36 || !IsHex(arg.left(4), 4) || !IsHex(arg.mid(4).toUpper(), 32))
            return Error(QStringLiteral("record write is not hex4 and 32 hex digits"));
        const int index = arg.left(4).toInt(nullptr, 16);
        if (index >= m_options.ringSize)
            return Error(QStringLiteral("record beyond the memory"));
        m_written.insert(index, QString::fromLatin1(arg.mid(4)).toUpper());
        // The reply echoes the stored record in the same form +r gives, such as "0005>…".
        return ValueReply(Hex4(index), Record(index));
    }
    default:
        break;
    }
    // Letters the switch did not handle fall through to the field tables: text fields first, then
    // hex fields.
    for (const TextField& f : kTextFields) {
        if (f.letter != letter)
            continue;
        if (arg.isEmpty())
            return Read(key, key);
        return WriteText(key, arg, f.size);
    }
    for (const HexField& f : kHexFields) {
        if (f.letter != letter)
            continue;
        // Group data is refused on older firmware before it is read or written.
        if (IsGroupData(letter) && m_version <= kGroupDataGate)
            return Error(QStringLiteral("not on this firmware"));
        if (arg.isEmpty())
            return Read(key, key);
        return WriteHex(key, arg, f.digits);
    }
    return Error(QStringLiteral("unknown command"));
}

DeviceReply LegacyDevice::Read(const QString& command, const QString& prefix) const {
    return ValueReply(prefix, m_values.value(command));
}

DeviceReply LegacyDevice::WriteText(const QString& command, const QByteArray& arg, int size) {
    const std::optional<QString> text = FieldText(arg, size);
    if (!text)
        return Error(QStringLiteral("text field of %1 against the NUL rule").arg(size));
    m_values.insert(command, *text);
    return Ok();
}

DeviceReply LegacyDevice::WriteHex(const QString& command, const QByteArray& arg, int digits) {
    if (!IsHex(arg, digits))
        return Error(QStringLiteral("not %1 upper-case hex digits").arg(digits));
    m_values.insert(command, QString::fromLatin1(arg));
    return Ok();
}

DeviceReply LegacyDevice::Channel(const QByteArray& frame) {
    // "+h0" k [1 hex way, 1 hex type, 2 hex tries, "0000", 4 hex pause, text 14]
    if (frame.size() < 4 || frame.mid(0, 3) != "+h0" || frame[3] < '0' || frame[3] > '7')
        return Error(QStringLiteral("no such channel"));
    const QString key = QString::fromLatin1(frame.mid(1, 3));
    const QByteArray arg = frame.mid(4);
    if (arg.isEmpty())
        return Read(key, key);
    // Digits 4 to 7 of the head must be "0000"; the phone part after the twelfth digit follows the
    // NUL rule with 14 characters.
    if (arg.size() < 12 || !IsHex(arg.left(12), 12) || arg.mid(4, 4) != "0000")
        return Error(QStringLiteral("channel head is not 12 hex digits"));
    const std::optional<QString> phone = FieldText(arg.mid(12), kChannelPhoneSize);
    if (!phone)
        return Error(QStringLiteral("channel number against the NUL rule"));
    m_values.insert(key, QString::fromLatin1(arg.left(12)) + *phone);
    return Ok();
}

DeviceReply LegacyDevice::LoopEvent(const QByteArray& frame) {
    const QByteArray index = frame.mid(2, 2);
    // Only "00" to "03" are accepted, so "+n02" reads or writes slot n02.
    if (!IsHex(index, 2) || index.toInt(nullptr, 16) > 3)
        return Error(QStringLiteral("no such loop event slot"));
    const QString key = QStringLiteral("n") + QString::fromLatin1(index);
    const QByteArray arg = frame.mid(4);
    if (arg.isEmpty())
        return Read(key, key);
    if (!IsDigits(arg, kLoopEventDigits))
        return Error(QStringLiteral("loop event is not ten digits"));
    // Ten digits are checked, but only the first nine are kept.
    m_values.insert(key, QString::fromLatin1(arg.left(9)));
    return Ok();
}

QString LegacyDevice::Record(int index) const {
    const auto it = m_written.constFind(index);
    if (it != m_written.constEnd())
        return *it;
    // After +ERASE, any slot not rewritten with +w is empty.
    if (m_erased || index < 0 || index >= m_options.ringSize)
        return kEmpty;
    const qint64 count = m_options.events;
    const qint64 ring = m_options.ringSize;
    // p is the slot the next event would take. With a ring of 100 and 250 events, p is 50: slot 10
    // holds sequence 210 and slot 60 holds 160. With 30 events, slot 40 has never been written.
    const qint64 p = count % ring;
    qint64 seq;
    if (index < p)
        seq = count - p + index;
    else if (count >= ring)
        seq = count - p - ring + index;
    else
        return kEmpty;
    const HistoryEvent e = m_events.Event(seq);
    // "00", 12 stamp digits, the 16-character contact ID and "00" make 32 characters.
    return QStringLiteral("00") + e.time.toString(QStringLiteral("yyMMddHHmmss")) + e.contactId +
           QStringLiteral("00");
}

QString LegacyDevice::RecordLine(int index) const {
    return Hex4(index) + QLatin1Char('>') + Record(index) + QStringLiteral("\r\n");
}

DeviceReply LegacyDevice::Records(const QByteArray& arg) {
    if (arg.isEmpty()) {
        const int index = m_nextRead;
        // With no argument, reads the slot under the cursor and then moves it on, wrapping at the
        // ring's end.
        m_nextRead = (index + 1) % m_options.ringSize;
        return DeviceReply{cp1251::encode(RecordLine(index)) + kOk, 0, {}};
    }
    if (arg.size() == 4 && IsHex(arg, 4)) {
        const int index = arg.toInt(nullptr, 16);
        m_nextRead = (index + 1) % m_options.ringSize;
        return DeviceReply{cp1251::encode(RecordLine(index)) + kOk, 0, {}};
    }
    if (arg.size() != 8 || !IsHex(arg, 8))
        return Error(QStringLiteral("record range is not two hex4"));
    const int first = arg.left(4).toInt(nullptr, 16);
    // Only the last number is clamped to the ring. A first number past the last gives no lines,
    // just OK.
    const int last = std::min(arg.mid(4).toInt(nullptr, 16), m_options.ringSize - 1);
    QString lines;
    for (int i = first; i <= last; ++i)
        lines += RecordLine(i);
    // The next bare +r continues after the range.
    m_nextRead = (last + 1) % m_options.ringSize;
    return DeviceReply{cp1251::encode(lines) + kOk, 0, {}};
}
