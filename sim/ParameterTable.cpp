/*
 * Builds the settings of one firmware generation and keeps their current values by word. Each Add
 * records a definition and seeds its factory value. Match picks the definition a command begins
 * with. Write and Load pass values through the definition's rule and store what the rule returns.
 * Save writes every value under the generation's section, keyed by name. Definitions keep the
 * order they were added in, so Find's first hit and Match's ties between equal lengths follow that
 * order.
 */
#include "sim/ParameterTable.h"

#include "common/IniFile.h"
#include "sim/SimOptions.h"

namespace {

// Builds that brought words to the extended firmware.
constexpr int kBuildContactIdSpeed = 126;
constexpr int kBuildPreHandshake = 134;
constexpr int kBuildBadChecksum = 156;
constexpr int kBuildBattery = 160;
constexpr int kBuildBackupServer = 175;
constexpr int kBuildAutoTestEvent = 198;
constexpr int kBuildRoaming = 311;
constexpr int kBuildMasterKey = 313;
constexpr int kBuildAdditionalTest = 324;
constexpr int kBuildSimLink = 327;
constexpr int kBuildImei = 334;
// The compact build that has the system events page.
constexpr int kBuildCompactAutoTests = 41;

constexpr int kChannels = 8;
// Used only by the extended table, whose SIM words end in "0" or "1". The compact table names its
// two SIMs by separate letters.
constexpr int kSims = 2;
constexpr int kInputEvents = 4;
// Both tables have five numbers: extended counts them 0 to 4, compact 1 to 5.
constexpr int kEngineeringNumbers = 5;
constexpr int kMaxPort = 65535;
constexpr int kMaxAdditionalTest = 24 * 12; // 24:00 in steps of five minutes
// Free texts the device keeps: longer than the configurator's fields, as
// devices in the field hold server names such as "alarm-cms.example.net".
constexpr int kDeviceText = 63;
// Digits of a compact engineering number the device keeps (11 are met in the
// field; the configurator's own check takes 10).
constexpr int kCompactEngineeringDigits = 15;

const QString kDialNumber = QStringLiteral("*99#");
const QString kApn = QStringLiteral("internet");
const QString kGprsUser = QStringLiteral("gdata");
const QString kServer = QStringLiteral("203.0.113.10");
const QString kBackupServer = QStringLiteral("203.0.113.11");
const QString kServerPassword = QStringLiteral("A1B2C3D4");

// Factory input events: alarm and restore of input 1 (zone 1) and input 2 (zone 2).
QString FactoryInputEvent(int k) {
    // Even k gives qualifier 1 and odd k gives 3; k/2+1 is the zone. For example, k=0 gives
    // "1130010010", k=1 gives "3130010010" and k=2 gives "1130010020".
    const QChar qualifier = k % 2 == 0 ? QLatin1Char('1') : QLatin1Char('3');
    return qualifier + QStringLiteral("13001%1").arg(k / 2 + 1, 3, 10, QLatin1Char('0')) +
           QLatin1Char('0');
}

} // namespace

// Any generation other than Extended builds the compact list.
ParameterTable::ParameterTable(Generation generation) : m_generation(generation) {
    if (generation == Generation::Extended)
        AddExtended();
    else
        AddCompact();
}

void ParameterTable::Add(QString name, QString word, int minBuild, ValueRule rule, QString initial,
                         bool blankReads) {
    // The initial text is stored as given and not passed through the rule. A repeated word would
    // replace the earlier value but leave both definitions in the list.
    m_values.insert(word, initial);
    m_defs.push_back(ParameterDef{std::move(name), std::move(word), minBuild, std::move(rule),
                                  std::move(initial), blankReads});
}

void ParameterTable::AddExtended() {
    using namespace rules;
    Add("ObjectNumber", "o", 0, HexBytes(2), "0050");
    Add("HandshakeParams", "hsparam", 0, HexBytesIn(3, 50, 250), "646464");
    Add("SlowContactId", "slowcid", kBuildContactIdSpeed, Flag(), "FF");
    Add("PreHandshakePause", "prehstime", kBuildPreHandshake, HexBytesIn(1, 1, 10), "01");
    Add("BadChecksumAccept", "badcrcid", kBuildBadChecksum, Flag(), "FF");
    Add("MasterKey", "masterkey", kBuildMasterKey, Digits(4), VELKOR_DEFAULT_MASTER_KEY);
    // "+P2" on the wire: its own "+" is the frame's prefix.
    Add("ImeiIdent", "P2", kBuildImei, Flag(), "FF");

    Add("GprsRetryPause", "timegpres", 0, HexWordIn(0, 0xFFFF), "003C");
    Add("ServerAddress", "IPadr", 0, Text(kDeviceText), kServer);
    Add("ServerPort", "IPport", 0, DecimalIn(1, kMaxPort), "3058");
    Add("BackupServerAddress", "IP1adr", kBuildBackupServer, Text(kDeviceText), kBackupServer);
    Add("BackupServerPort", "IP1port", kBuildBackupServer, DecimalIn(1, kMaxPort), "3058");
    Add("ServerPassword", "ps", 0, LettersDigits(8), kServerPassword);
    // For example, n=1 adds "GAPN1", "gprsname1", "gprspswd1" and "gphon1" under the names
    // "SimApn1" and so on.
    for (int n = 0; n < kSims; ++n) {
        const QString i = QString::number(n);
        Add("SimApn" + i, "GAPN" + i, 0, Text(kDeviceText), kApn);
        Add("SimLogin" + i, "gprsname" + i, 0, Text(kDeviceText), kGprsUser);
        Add("SimPassword" + i, "gprspswd" + i, 0, Text(kDeviceText), kGprsUser);
        Add("SimDialNumber" + i, "gphon" + i, 0, Text(8), kDialNumber);
    }
    Add("Roaming", "roaming", kBuildRoaming, Flag(), "FF");
    Add("SimAddressLink", "ipeqsim", kBuildSimLink, Flag(), "FF");

    Add("OnlineGprs", "gprsena", 0, OneOf({"00", "F0", "0F", "FF"}), "FF");
    Add("LanOnline", "lanena", 0, Flag(), "FF");
    // Unused channels, all in direction 1 one after another.
    for (int c = 0; c < kChannels; ++c)
        Add("Channel" + QString::number(c), "alphon" + QString::number(c), 0, ExtendedChannel(),
            QStringLiteral("1%1").arg(c + 1) + QStringLiteral("0000="));
    Add("DirectionSwitch", "JDIR", 0, Flag(), "00");

    Add("InputReaction", "X", 0, ExtendedInputReaction(), "E0");
    // These are "n00" to "n03"; the auto-test event "n04" below has the same rule from its own
    // build on.
    for (int k = 0; k < kInputEvents; ++k)
        Add("InputEvent" + QString::number(k), "n0" + QString::number(k), 0, InputEvent(),
            FactoryInputEvent(k));
    Add("AutoTestEvent", "n04", kBuildAutoTestEvent, InputEvent(), "1602000000");

    Add("EngineeringEnable", "enaing", 0, Flag(), "FF");
    for (int i = 0; i < kEngineeringNumbers; ++i)
        Add("EngineeringNumber" + QString::number(i), "phing" + QString::number(i), 0,
            PhoneNumber(30, true), "");

    // Mains-loss delay 15 minutes, no restart event, one auto-test at 12:00.
    Add("SystemEvents", "pwlog", 0, SystemEvents(), "3C3CFF0C00FFFFFFFF");
    Add("BatteryLogic", "AKBlog", kBuildBattery, BatteryLogic(), "FF00FFFF");
    Add("BatteryThresholds", "AKBtresh", kBuildBattery, BatteryThresholds(), "03E8044C");
    Add("AdditionalAutoTest", "addat", kBuildAdditionalTest, HexWordIn(0, kMaxAdditionalTest, true),
        "FFFF");
}

void ParameterTable::AddCompact() {
    using namespace rules;
    Add("ObjectNumber", "O", 0, HexBytes(2), "0050");
    Add("HandshakeParams", "W", 0, HexBytesIn(3, 5, 25), "0A0A0A");
    Add("HandshakeDelays", "R", 0, HexBytesIn(2, 10, 255), "0A0A");

    Add("GprsTries", "A", 0, HexBytesIn(1, 2, 5), "02");
    Add("ServerTries", "D", 0, HexBytesIn(1, 2, 5), "02");
    Add("GprsPause", "a", 0, HexWordIn(60, 600), "012C");
    Add("ServerPause", "d", 0, HexWordIn(15, 600), "000F");
    Add("Sim1DialNumber", "g", 0, Text(8), kDialNumber);
    Add("Sim1Apn", "G", 0, Text(kDeviceText), kApn);
    Add("Sim1Login", "B", 0, Text(kDeviceText), kGprsUser);
    Add("Sim1Password", "b", 0, Text(kDeviceText), kGprsUser);
    Add("Sim2DialNumber", "Q", 0, Text(8), kDialNumber);
    Add("Sim2Apn", "K", 0, Text(kDeviceText), kApn);
    Add("Sim2Login", "F", 0, Text(kDeviceText), kGprsUser);
    Add("Sim2Password", "L", 0, Text(kDeviceText), kGprsUser);
    Add("ServerAddress", "k", 0, Text(kDeviceText), kServer);
    Add("ServerPort", "j", 0, DecimalIn(1, kMaxPort), "3057");
    Add("ServerPassword", "N", 0, LettersDigits(8), kServerPassword);

    Add("OnlineGprs", "c", 0, HexBytesIn(1, 0, 3), "00");
    // Unused channels with the timing constants the configurator writes.
    static const char* const kTiming[kChannels] = {"A000006300", "1000008000", "0500009000",
                                                   "1000008000", "0500009000", "1000008000",
                                                   "0500009000", "1000008000"};
    // For example, channel 0 starts as "10A000006300" and channel 1 as "101000008000".
    for (int c = 0; c < kChannels; ++c)
        Add("Channel" + QString::number(c), "h0" + QString::number(c), 0, CompactChannel(),
            "10" + QString::fromLatin1(kTiming[c]));

    Add("InputReaction", "X", 0, CompactInputReaction(), "40");
    Add("SmsNumber", "l", 0, PhoneNumber(12, true), "");
    for (int k = 0; k < kInputEvents; ++k)
        Add("InputEvent" + QString::number(k), "n0" + QString::number(k), 0, InputEvent(),
            FactoryInputEvent(k));
    // These are "z01" to "z05". They are the only definitions that set blankReads, because their
    // read word ends in a blank.
    for (int i = 1; i <= kEngineeringNumbers; ++i)
        Add("EngineeringNumber" + QString::number(i), "z0" + QString::number(i), 0,
            PhoneNumber(kCompactEngineeringDigits, false), "", true);

    // Both words are considered by Match only when the firmware's HasBuild accepts the compact
    // build.
    Add("AutoTests", "M", kBuildCompactAutoTests, AutoTestTimes(), "FFFFFFFFFFFF");
    Add("EventGeneration", "V", kBuildCompactAutoTests, HexBytesIn(1, 0, 7), "00");
}

// A definition counts only if the command begins with its word, case-sensitively, and the firmware
// has its build. The longest such word wins, and an equal length keeps the earlier one. For
// example, compact "A02" matches "A", not "a". A command beginning "masterkey" finds nothing, and
// returns null, on firmware whose HasBuild refuses that build.
const ParameterDef* ParameterTable::Match(const QString& command,
                                          const FirmwareVersion& firmware) const {
    const ParameterDef* best = nullptr;
    for (const ParameterDef& d : m_defs)
        if (command.startsWith(d.word) && firmware.HasBuild(d.minBuild) &&
            (!best || d.word.size() > best->word.size()))
            best = &d;
    return best;
}

const ParameterDef* ParameterTable::Find(const QString& word) const {
    for (const ParameterDef& d : m_defs)
        if (d.word == word)
            return &d;
    return nullptr;
}

std::optional<QString> ParameterTable::Value(const QString& word) const {
    // An unknown word gives nullopt. A known word holding nothing, such as an engineering number,
    // gives an empty string.
    const auto it = m_values.constFind(word);
    if (it == m_values.cend())
        return std::nullopt;
    return *it;
}

// Find matches the exact word and does not check minBuild. An unknown word or a refused value
// leaves the stored value unchanged.
bool ParameterTable::Write(const QString& word, const QString& value) {
    const ParameterDef* d = Find(word);
    if (!d)
        return false;
    const std::optional<QString> kept = d->rule(value);
    if (!kept)
        return false;
    // The rule's returned text is kept, not the text sent, so the stored form can differ from the
    // write.
    m_values[word] = *kept;
    return true;
}

// The same name lands in different sections per generation, e.g. ServerAddress is "IPadr" in
// Extended and "k" in Compact.
QString ParameterTable::SectionName() const {
    return m_generation == Generation::Extended ? QStringLiteral("Extended")
                                                : QStringLiteral("Compact");
}

// Every definition is written, empty values included, under its name rather than its word.
void ParameterTable::Save(IniFile& ini) const {
    for (const ParameterDef& d : m_defs)
        ini.WriteString(SectionName(), d.name, m_values.value(d.word));
}

// A name missing from the file, or one whose value the rule refuses, leaves the current value in
// place. A partial or edited file therefore changes only what it validly holds.
void ParameterTable::Load(const IniFile& ini) {
    for (const ParameterDef& d : m_defs)
        if (ini.ValueExists(SectionName(), d.name))
            if (const std::optional<QString> kept = d.rule(ini.ReadString(SectionName(), d.name)))
                m_values[d.word] = *kept;
}
