/*
 * Simulates the device's replies to one command frame at a time. Handle drops frames during a
 * restart, decodes Windows-1251 and strips a leading "+". Serve then passes the command to the
 * boot loader while it is active, otherwise to the fixed commands of the running firmware
 * generation, and last to the parameter table. There are two parameter tables, one per generation,
 * and Parameters picks one by the current firmware. Restarts, loader idleness and the signal level
 * are measured in the injected clock's elapsed milliseconds. Commands that alter saved state set
 * m_changed, which TakeChanged reports once.
 */
#include "sim/DeviceModel.h"

#include "common/Cp1251.h"
#include "common/IniFile.h"
#include "sim/HistoryRecord.h"

#include <utility>

namespace {

// Builds that brought commands to the extended firmware.
constexpr int kBuildOutputs = 124;
constexpr int kBuildPanelType = 193;
constexpr int kBuildMasterKey = 313;

// A compact block reply longer than this would overrun the device's buffer.
constexpr int kMaxBlockRecords = 256;
// A loader that was entered but never told to erase gives up and starts the
// old firmware again.
constexpr qint64 kLoaderIdleMs = 60000;
// The signal level wanders by one step this often.
constexpr qint64 kSignalStepMs = 7000;

const QString kDeviceSection = QStringLiteral("Device");

QByteArray Ok() {
    return QByteArrayLiteral("OK\r\n");
}

DeviceReply Reply(QByteArray bytes, int busyMs = 0) {
    DeviceReply r;
    r.bytes = std::move(bytes);
    r.busyMs = busyMs;
    return r;
}

DeviceReply Error() {
    return Reply("ERROR\r\n");
}
DeviceReply Refused() {
    return Reply("NOK\r\n");
}
DeviceReply Done(int busyMs = 0) {
    return Reply(Ok(), busyMs);
}
DeviceReply Value(const QString& value) {
    // A value reply is ">" followed by the value in Windows-1251, a line break and OK, e.g.
    // ">0050\r\nOK\r\n".
    return Reply('>' + cp1251::encode(value) + "\r\n" + Ok());
}

// Upper-case hex, zero-padded to `digits`; wider values are not cut, so Hex(0x12345, 4) gives
// "12345".
QString Hex(uint value, int digits) {
    return QStringLiteral("%1").arg(value, digits, 16, QLatin1Char('0')).toUpper();
}

// The value of exactly `digits` hex digits, or -1.
int HexArg(const QString& text, int digits) {
    // Only the length is checked here; whether the characters are hex digits is left to
    // rules::HexValue.
    if (text.size() != digits)
        return -1;
    return rules::HexValue(text);
}

} // namespace

DeviceModel::DeviceModel(const SimOptions& options, Clock& clock)
    : m_options(options), m_time(clock),
      m_firmware(FirmwareVersion::Parse(options.firmware).value_or(FirmwareVersion{})),
      m_panelType(options.panelType), m_clock(clock, options.clockStart) {
    // Only the extended table gets the master key, and that is the table CheckKey reads.
    m_extended.Write(QStringLiteral("masterkey"), options.masterKey);
    // m_clock is initialised before this body runs, so the generator can take its Now.
    MakeHistory(options.historySize, options.wrapped);
}

DeviceModel::~DeviceModel() = default;

void DeviceModel::MakeHistory(qint64 count, bool wrapped) {
    const int slotCount = m_firmware.generation == Generation::Extended
                              ? HistoryRecord::kExtendedSlots
                              : HistoryRecord::kCompactSlots;
    // A wrapped ring holds slotCount + count events in its generator, more than the ring has
    // slots.
    if (wrapped)
        count += slotCount;
    m_history =
        std::make_unique<HistoryRing>(slotCount, ContactIdGen(Account(), m_clock.Now(), count));
}

QString DeviceModel::Account() const {
    const QString word =
        m_firmware.generation == Generation::Extended ? QStringLiteral("o") : QStringLiteral("O");
    // Reads "o" on extended and "O" on compact firmware, and falls back to "0050" when the word
    // has no value.
    return Parameters().Value(word).value_or(QStringLiteral("0050"));
}

ParameterTable& DeviceModel::Parameters() {
    return m_firmware.generation == Generation::Extended ? m_extended : m_compact;
}

const ParameterTable& DeviceModel::Parameters() const {
    return m_firmware.generation == Generation::Extended ? m_extended : m_compact;
}

std::optional<QString> DeviceModel::Parameter(const QString& word) const {
    return Parameters().Value(word);
}

bool DeviceModel::SetParameter(const QString& word, const QString& value) {
    const bool ok = Parameters().Write(word, value);
    // Only a successful write marks the state changed, and a failed one does not clear an earlier
    // change.
    m_changed = m_changed || ok;
    return ok;
}

bool DeviceModel::SetFirmware(const QString& text) {
    const std::optional<FirmwareVersion> fw = FirmwareVersion::Parse(text);
    if (!fw)
        return false;
    // Generations are compared, not versions, so an upgrade within the same generation keeps the
    // history ring.
    const bool newLayout = fw->generation != m_firmware.generation;
    m_firmware = *fw;
    // The other layout cannot read the old ring: it starts empty.
    if (newLayout)
        MakeHistory(0, false);
    // The state is marked changed even when the text equals the current version.
    m_changed = true;
    return true;
}

bool DeviceModel::Restarting() const {
    // m_silentUntilMs is -1 until the first restart, and -1 never counts as restarting.
    return m_silentUntilMs >= 0 && m_time.ElapsedMs() < m_silentUntilMs;
}

void DeviceModel::RestartFor(int ms) {
    m_silentUntilMs = m_time.ElapsedMs() + ms;
}

bool DeviceModel::TakeChanged() {
    return std::exchange(m_changed, false);
}

DeviceReply DeviceModel::Handle(const QByteArray& frame) {
    // A restarting device sends no bytes at all; the note only explains the silence in the frame
    // log.
    if (Restarting()) {
        DeviceReply silent;
        silent.note = QStringLiteral("no reply: restarting");
        return silent;
    }
    QString command = cp1251::decode(frame);
    // Only one leading "+" is removed, and a frame that was only "+" becomes empty and gets ERROR.
    if (command.startsWith(QLatin1Char('+')))
        command.remove(0, 1);
    if (command.isEmpty())
        return Error();
    return Serve(command);
}

DeviceReply DeviceModel::Serve(const QString& command) {
    if (m_loader.Active()) {
        // An erased loader stays in charge until it finishes. One that has not erased gives up
        // after kLoaderIdleMs without frames. For example, a frame 60001 ms after the last one
        // falls through to the normal commands, and so does every later frame.
        if (m_loader.Erased() || m_time.ElapsedMs() - m_loaderSeenMs <= kLoaderIdleMs)
            return ServeLoader(command);
        m_loader.Leave();
    }
    if (std::optional<DeviceReply> reply = ServeCommand(command))
        return *reply;
    return ServeParameter(command);
}

DeviceReply DeviceModel::ServeLoader(const QString& command) {
    // Every loader frame, answered or not, restarts the idle timer.
    m_loaderSeenMs = m_time.ElapsedMs();
    const BootLoader::Answer a = m_loader.Handle(command);
    switch (a.step) {
    case BootLoader::Step::Answered:
        break;
    case BootLoader::Step::Erasing:
        // The erase reply carries flashEraseMs of busy time before it goes out.
        return Reply(a.reply, m_options.flashEraseMs);
    case BootLoader::Step::Finished:
        // The new code names its own version; without one the old text stays.
        if (const std::optional<FirmwareVersion> fw = FirmwareVersion::FindIn(m_loader.Image()))
            SetFirmware(fw->text);
        // After a finished write the device is silent for flashWriteMs, and frames in that time
        // get no reply.
        RestartFor(m_options.flashWriteMs);
        break;
    }
    return Reply(a.reply);
}

std::optional<DeviceReply> DeviceModel::ServeCommand(const QString& c) {
    // "v", "U" and "BL" work on both generations; the remaining commands depend on
    // m_firmware.generation.
    if (c == QLatin1String("v"))
        return Version();
    if (c == QLatin1String("U"))
        return Signal();
    if (c == QLatin1String("BL"))
        return EnterLoader();

    if (m_firmware.generation == Generation::Extended) {
        // A command gated by HasBuild falls through when the build lacks it. It then ends at the
        // parameter table, which answers ERROR unless a parameter matches.
        if (c == QLatin1String("typepan") && m_firmware.HasBuild(kBuildPanelType))
            return Value(Hex(m_panelType, 2));
        if (c.startsWith(QLatin1String("id")) && m_firmware.HasBuild(kBuildMasterKey))
            return CheckKey(c.mid(2));
        if (c == QLatin1String("AH"))
            return Value(DeviceClock::Format(m_clock.Now()) + m_clock.Zone());
        if (c.startsWith(QLatin1String("AS")))
            return SetClock(c.mid(2));
        if (c == QLatin1String("reset"))
            return Restart();
        if (c.startsWith(QLatin1String("OUTS")) && m_firmware.HasBuild(kBuildOutputs))
            return SwitchOutputs(c.mid(4));
        if (c == QLatin1String("erase"))
            return Erase();
        if (c == QLatin1String("point"))
            return Value(Hex(static_cast<uint>(m_history->WritePointer()), 4));
        if (c.startsWith(QLatin1String("read")))
            return ExtendedRecord(c.mid(4));
        // Anything else is left to the parameter table.
        return std::nullopt;
    }

    if (c == QLatin1String("t"))
        return Value(DeviceClock::Format(m_clock.Now()));
    if (c.startsWith(QLatin1Char('T')))
        return SetClock(c.mid(1));
    if (c == QLatin1String("J"))
        return Done();
    if (c == QLatin1String("ERASE"))
        return Erase();
    if (c == QLatin1String("p"))
        return Value(Hex(static_cast<uint>(m_history->WritePointer()), 4));
    // With nothing delivered yet the pointer reads FFFF.
    if (c == QLatin1String("i"))
        return Value(Hex(static_cast<uint>(m_history->LastDelivered().value_or(0xFFFF)), 4));
    // "r" takes one four-digit index, or two (first and last) for a block.
    if (c.startsWith(QLatin1Char('r')))
        return CompactRecords(c.mid(1));
    return std::nullopt;
}

DeviceReply DeviceModel::ServeParameter(const QString& command) {
    const ParameterDef* def = Parameters().Match(command, m_firmware);
    if (!def)
        return Error();
    // The value is whatever follows the matched word. An empty value, or a single space for words
    // with blankReads, is a read instead of a write.
    const QString value = command.mid(def->word.size());
    if (value.isEmpty() || (def->blankReads && value == QLatin1String(" ")))
        return Value(Parameters().Value(def->word).value_or(QString()));
    if (!SetParameter(def->word, value))
        return Error();
    return Done();
}

DeviceReply DeviceModel::Version() const {
    return Value(m_firmware.text);
}

DeviceReply DeviceModel::SetClock(const QString& arg) {
    switch (m_clock.SetFromText(arg)) {
    case DeviceClock::SetResult::Done:
        m_changed = true;
        return Done();
    case DeviceClock::SetResult::Impossible:
        return Refused();
    case DeviceClock::SetResult::Malformed:
        break;
    }
    return Error();
}

DeviceReply DeviceModel::Signal() const {
    // The level steps through 17 to 22 and wraps, one step every 7 s. At 10 s elapsed it is 18,
    // sent as "1200".
    const int level = 17 + static_cast<int>((m_time.ElapsedMs() / kSignalStepMs) % 6);
    return Value(Hex(static_cast<uint>(level), 2) + Hex(0, 2));
}

DeviceReply DeviceModel::Restart() {
    HistoryEvent e;
    // The restart logs a 305 event with qualifier 1 under the device's account before going
    // silent, so it shows in the history read afterwards.
    e.time = m_clock.Now();
    e.contactId = ContactIdGen::Message(Account(), QLatin1Char('1'), QStringLiteral("305"),
                                        QStringLiteral("00"), QStringLiteral("000"));
    e.source = HistoryEvent::Source::Device;
    m_history->Append(e);
    m_changed = true;
    RestartFor(m_options.restartMs);
    return Done();
}

DeviceReply DeviceModel::Erase() {
    m_history->Erase();
    m_changed = true;
    // The erase takes eraseMs of busy time before OK is sent.
    return Done(m_options.eraseMs);
}

DeviceReply DeviceModel::CheckKey(const QString& arg) const {
    // A well-formed wrong key gets NOK, and one that rules::Digits(4) rejects gets ERROR.
    if (!rules::Digits(4)(arg))
        return Error();
    return arg == m_extended.Value(QStringLiteral("masterkey")) ? Done() : Refused();
}

DeviceReply DeviceModel::SwitchOutputs(const QString& arg) {
    const int bits = HexArg(arg, 2);
    // Two hex digits with a value from 0 to 3, one bit per output: "03" turns both on and "04" is
    // ERROR.
    if (bits < 0 || bits > 3)
        return Error();
    m_outputs = static_cast<quint8>(bits);
    return Done();
}

DeviceReply DeviceModel::ExtendedRecord(const QString& arg) const {
    const int index = HexArg(arg, 4);
    // The index must lie within the extended ring's slots.
    if (index < 0 || index >= HistoryRecord::kExtendedSlots)
        return Error();
    return Value(HistoryRecord::Extended(index, m_history->At(index)));
}

DeviceReply DeviceModel::CompactRecords(const QString& arg) const {
    // Four characters read one record; eight read the block from first to last inclusive.
    if (arg.size() == 4) {
        const int index = HexArg(arg, 4);
        if (index < 0)
            return Error();
        return Value(HistoryRecord::Compact(m_history->At(index)));
    }
    const int first = HexArg(arg.left(4), 4);
    const int last = HexArg(arg.mid(4), 4);
    // A block holds at most kMaxBlockRecords, so 0000 to 00FF (256 records) is accepted and 0000
    // to 0100 is ERROR.
    if (arg.size() != 8 || first < 0 || last < first || last - first >= kMaxBlockRecords)
        return Error();
    QByteArray out;
    // Each line is the four-digit index, a space and the record text in Latin-1. OK follows the
    // last line, with no ">" prefix.
    for (int i = first; i <= last; ++i)
        out += (Hex(static_cast<uint>(i), 4) + QLatin1Char(' ') +
                HistoryRecord::Compact(m_history->At(i)))
                   .toLatin1() +
               "\r\n";
    return Reply(out + Ok());
}

DeviceReply DeviceModel::EnterLoader() {
    // Entering resets the loader session, and the idle timer starts now, so a loader never sent BE
    // gives up kLoaderIdleMs later.
    m_loader.Enter();
    m_loaderSeenMs = m_time.ElapsedMs();
    return Done();
}

void DeviceModel::Save(IniFile& ini) const {
    // The clock is saved as an offset to the PC rather than a fixed time, so a reload keeps the
    // device's lead or lag.
    ini.WriteString(kDeviceSection, QStringLiteral("ClockOffset"),
                    QString::number(m_clock.OffsetToPc()));
    ini.WriteInteger(kDeviceSection, QStringLiteral("Outputs"), m_outputs);
    m_extended.Save(ini);
    m_compact.Save(ini);
    m_history->Save(ini);
}

void DeviceModel::Load(const IniFile& ini) {
    // Both tables load regardless of the current firmware.
    m_extended.Load(ini);
    m_compact.Load(ini);
    bool ok = false;
    const qint64 offset =
        ini.ReadString(kDeviceSection, QStringLiteral("ClockOffset")).toLongLong(&ok);
    // A missing or non-numeric offset leaves the clock as it was.
    if (ok)
        m_clock.SetOffsetToPc(offset);
    m_outputs =
        static_cast<quint8>(ini.ReadInteger(kDeviceSection, QStringLiteral("Outputs"), 0) & 3);
    m_history->Load(ini);
}
