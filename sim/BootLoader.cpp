/*
 * Simulates the boot loader's command set. "v" identifies itself, possibly only after several
 * tries. "BL" is acknowledged. "BE" resets the session and marks the flash erased. "W" commands
 * carry checked blocks that are stored as 16-byte rows by address. "EE" compares the four running
 * XORs and ends the session. Enter clears every per-session field but keeps the test faults
 * m_echoOther and m_identityOnTry. Write and Finish both refuse until an erase has happened, so
 * the host must send BE, then the blocks, then EE.
 */
#include "sim/BootLoader.h"

#include <QRegularExpression>

namespace {

const QByteArray kOk = "OK\r\n";
const QByteArray kError = "ERROR\r\n";
const QByteArray kIdentity = "BootLdr v1.0\r\nOK\r\n";
constexpr int kRowBytes = 16;

} // namespace

void BootLoader::Enter() {
    m_active = true;
    m_erased = false;
    m_rows.clear();
    m_xor = {};
    m_accepted = 0;
    m_lastBlock = -1;
    m_identityTries = 0;
}

BootLoader::Answer BootLoader::Handle(const QString& command) {
    // Each "v" counts a try. With m_identityOnTry at 3, the first two get an empty reply and the
    // third gets the identity.
    if (command == QLatin1String("v"))
        return {++m_identityTries >= m_identityOnTry ? kIdentity : QByteArray()};
    if (command == QLatin1String("BL"))
        return {kOk};
    // BE calls Enter before setting m_erased, so a repeated erase throws away any blocks and XORs
    // already taken.
    if (command == QLatin1String("BE")) {
        Enter();
        m_erased = true;
        return {kOk, Step::Erasing};
    }
    if (command.startsWith(QLatin1Char('W')))
        return Write(command);
    if (command.startsWith(QLatin1String("EE")))
        return Finish(command);
    return {kError};
}

BootLoader::Answer BootLoader::Write(const QString& command) {
    // The block number is four hex digits, then 1 to kMaxBlockBytes (128) data bytes as hex pairs,
    // then one hex byte that must equal the XOR of the data bytes.
    static const QRegularExpression re(
        QStringLiteral("^W([0-9A-Fa-f]{4}):((?:[0-9A-Fa-f]{2}){1,%1}):([0-9A-Fa-f]{2})$")
            .arg(kMaxBlockBytes));
    const QRegularExpressionMatch m = re.match(command);
    if (!m_erased || !m.hasMatch())
        return {kError};
    // The block number counts 16-byte rows: its address is block * 16, so block 0010 starts at
    // byte 0x100.
    const int block = m.captured(1).toInt(nullptr, 16);
    const QByteArray data = QByteArray::fromHex(m.captured(2).toLatin1());
    quint8 check = 0;
    for (char b : data)
        check ^= static_cast<quint8>(b);
    if (check != m.captured(3).toInt(nullptr, 16))
        return {kError};
    // Blocks come in order, eight rows apart; only the last one may come again.
    constexpr int kRowsPerBlock = kMaxBlockBytes / kRowBytes;
    // With kRowsPerBlock at 8, after block 0008 only 0008 again or 0010 is taken; the first block
    // after an erase may have any number.
    if (m_lastBlock >= 0 && block != m_lastBlock && block != m_lastBlock + kRowsPerBlock)
        return {kError};
    // While the echo fault is set, the block is neither stored nor counted, and the reply names
    // the block after it, e.g. 0010 for 0008.
    if (m_echoOther > 0) {
        --m_echoOther;
        const QByteArray other =
            QByteArray::number(block + kRowsPerBlock, 16).toUpper().rightJustified(4, '0');
        return {other + "\r\n" + kOk};
    }

    // A block sent again (its answer was lost) replaces itself in its XOR.
    if (block == m_lastBlock) {
        m_xor[(m_accepted - 1) % 4] ^= m_lastCheck ^ check;
    } else {
        // The n-th accepted block, counting from 0, goes into m_xor[n % 4], so blocks 0, 4, 8
        // share the first slot.
        m_xor[m_accepted % 4] ^= check;
        ++m_accepted;
    }
    m_lastBlock = block;
    m_lastCheck = check;
    const quint32 address = static_cast<quint32>(block) * kRowBytes;
    // The data is split into 16-byte rows keyed by address; a repeated block overwrites its own
    // rows, and a short last row is stored as it came.
    for (qsizetype at = 0; at < data.size(); at += kRowBytes)
        m_rows[address + static_cast<quint32>(at)] = data.mid(at, kRowBytes);
    return {m.captured(1).toUpper().toLatin1() + "\r\n" + kOk};
}

BootLoader::Answer BootLoader::Finish(const QString& command) {
    static const QRegularExpression re(QStringLiteral("^EE[0-9A-Fa-f]{8}$"));
    // EE needs an erase, at least one accepted block and exactly eight hex digits.
    if (!m_erased || m_accepted == 0 || !re.match(command).hasMatch())
        return {kError};
    // The eight digits become four bytes, compared in order with m_xor[0..3]; any difference
    // answers ERROR and leaves the loader active.
    const QByteArray sent = QByteArray::fromHex(command.mid(2).toLatin1());
    for (int i = 0; i < 4; ++i)
        if (static_cast<quint8>(sent[i]) != m_xor[static_cast<size_t>(i)])
            return {kError};
    m_active = false;
    return {kOk, Step::Finished};
}

// std::map iterates in ascending address order, so rows are joined in that order; gaps between
// rows are not filled.
QByteArray BootLoader::Image() const {
    QByteArray image;
    for (const auto& [address, row] : m_rows)
        image += row;
    return image;
}
