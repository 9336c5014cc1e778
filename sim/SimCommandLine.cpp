/*
 * Turns the command line into a SimCommandLine. One table of option names, value labels and help
 * texts feeds both the parser and Usage. Parse reads each option into SimOptions and stops at the
 * first bad value with an error text. Options not given keep SimOptions' defaults. Help and
 * version are only flagged for the caller. The firmware text is checked before legacy mode moves
 * it aside.
 */
#include "sim/SimCommandLine.h"

#include "sim/FirmwareVersion.h"

#include <QCommandLineParser>
#include <QRegularExpression>

namespace {

constexpr int kMaxLatencyMs = 60000;
constexpr int kMaxBaud = 4000000;
constexpr int kMaxHistory = 0x10000;
constexpr int kMaxDialDelayMs = 120000;

struct OptionInfo {
    const char* name;
    const char* value; // nullptr for a switch
    const char* help;
};

// The order here is the order of the Usage lines.
constexpr OptionInfo kOptionInfos[] = {
    {"firmware", "text",
     "Firmware version text (default \"REV 11.004.335\"; compact firmware "
     "\"REV 11.002.041\" or \"REV 11.002.035\")."},
    {"panel-type", "hex", "Hardware variant byte answered to typepan (default 98)."},
    {"master-key", "digits", "Access code, four digits (default " VELKOR_DEFAULT_MASTER_KEY ")."},
    {"history", "n", "Events in the history at start (default 120)."},
    {"wrapped", nullptr, "The history ring has wrapped: every slot holds an event."},
    {"latency", "ms", "Pause before each reply (default 20)."},
    {"baud", "n",
     "Pace replies at this baud rate, 10 bits a byte; 0 sends at once "
     "(default 19200)."},
    {"modem", nullptr,
     "Put a GSM modem in front of the device: AT commands, then the device "
     "during a call (ATD)."},
    {"registration", "text",
     "With --modem: what follows \"+CREG:\" in the registration answer "
     "(default \" 0,1\"; \" 0,5\" roaming, \" 0,2\" searching)."},
    {"dial-delay", "ms", "With --modem: time from ATD to its result (default 1500)."},
    {"legacy", nullptr,
     "Serve the older device (VelkorGSM's command set); --firmware then defaults "
     "to \"REV 11.003.000\" and --history counts its records."},
    {"link", "path", "Make a symlink to the port at this path."},
    {"tcp", "port",
     "Serve the line on TCP too, on the loopback interface, as a network serial "
     "server does (raw mode); programs open tcp://127.0.0.1:<port>."},
    {"log", "file", "Append every frame received and sent to this file."},
    {"state", "file", "Load parameters, clock and history from this file and keep them there."},
    {"help", nullptr, "Show this help."},
    {"version", nullptr, "Show the program's name and version."},
};

void AddOptions(QCommandLineParser& parser) {
    // With this mode a single dash also names a long option, so "-legacy" means "--legacy".
    parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
    for (const OptionInfo& s : kOptionInfos)
        parser.addOption(
            s.value ? QCommandLineOption(QString::fromLatin1(s.name), QString::fromLatin1(s.help),
                                         QString::fromLatin1(s.value))
                    : QCommandLineOption(QString::fromLatin1(s.name), QString::fromLatin1(s.help)));
}

// Both bounds are inclusive, and *out is left untouched on failure. For example, "--latency 60001"
// fails against 60000, and "abc" fails conversion.
bool ReadInt(const QString& text, int lo, int hi, int* out) {
    bool ok = false;
    const int v = text.toInt(&ok);
    if (!ok || v < lo || v > hi)
        return false;
    *out = v;
    return true;
}

} // namespace

QString SimCommandLine::NameAndVersion() {
    return QStringLiteral("velkor-sim " VELKOR_VERSION "\n");
}

QString SimCommandLine::Usage() {
    QString text = QStringLiteral(
        "Usage: velkor-sim [options]\n"
        "Serves a simulated GSM-Q9 communicator on a pseudo-terminal, prints the port\n"
        "name to open, and runs until interrupted (Ctrl+C) or terminated.\n\nOptions:\n");
    for (const OptionInfo& s : kOptionInfos) {
        QString left = QStringLiteral("  --") + QLatin1String(s.name);
        if (s.value)
            left += QStringLiteral(" <") + QLatin1String(s.value) + QLatin1Char('>');
        // The longest left columns, "  --master-key <digits>" and "  --registration <text>", are
        // 23 characters, so padding to 24 always leaves one blank before the help.
        text += left.leftJustified(24) + QLatin1String(s.help) + QLatin1Char('\n');
    }
    return text;
}

SimCommandLine SimCommandLine::Parse(const QStringList& arguments) {
    SimCommandLine cl;
    QCommandLineParser parser;
    AddOptions(parser);
    // Unknown options and missing values end here with only the error set.
    if (!parser.parse(arguments)) {
        cl.error = parser.errorText();
        return cl;
    }
    if (!parser.positionalArguments().isEmpty()) {
        cl.error = QStringLiteral("unexpected argument: ") + parser.positionalArguments().first();
        return cl;
    }
    cl.help = parser.isSet(QStringLiteral("help"));
    cl.version = parser.isSet(QStringLiteral("version"));
    SimOptions& o = cl.options;
    // Sets the error and returns a copy of cl, so each check can end Parse in one line.
    auto fail = [&](const QString& option, const QString& value) {
        cl.error = QStringLiteral("bad value for --%1: %2").arg(option, value);
        return cl;
    };

    if (parser.isSet(QStringLiteral("firmware"))) {
        o.firmware = parser.value(QStringLiteral("firmware"));
        if (!FirmwareVersion::Parse(o.firmware))
            return fail(QStringLiteral("firmware"), o.firmware);
    }
    if (parser.isSet(QStringLiteral("panel-type"))) {
        const QString v = parser.value(QStringLiteral("panel-type"));
        bool ok = false;
        const uint b = v.toUInt(&ok, 16);
        // At most two base-16 characters, so "98" gives 0x98 and "198" is refused by length.
        if (!ok || v.size() > 2 || b > 0xFF)
            return fail(QStringLiteral("panel-type"), v);
        o.panelType = static_cast<quint8>(b);
    }
    if (parser.isSet(QStringLiteral("master-key"))) {
        o.masterKey = parser.value(QStringLiteral("master-key"));
        static const QRegularExpression fourDigits(QStringLiteral("^[0-9]{4}$"));
        if (!fourDigits.match(o.masterKey).hasMatch())
            return fail(QStringLiteral("master-key"), o.masterKey);
    }
    struct IntOption {
        const char* name;
        int lo, hi;
        int* target;
    };
    // For example, "--history 65536" is accepted, since 0x10000 is 65536, and 65537 is refused.
    const IntOption ints[] = {{"history", 0, kMaxHistory, &o.historySize},
                              {"latency", 0, kMaxLatencyMs, &o.latencyMs},
                              {"baud", 0, kMaxBaud, &o.baud},
                              {"dial-delay", 0, kMaxDialDelayMs, &o.dialDelayMs}};
    for (const IntOption& i : ints) {
        const QString name = QString::fromLatin1(i.name);
        if (parser.isSet(name) && !ReadInt(parser.value(name), i.lo, i.hi, i.target))
            return fail(name, parser.value(name));
    }
    if (parser.isSet(QStringLiteral("registration"))) {
        o.registration = parser.value(QStringLiteral("registration"));
        // Blanks may stand anywhere; the state is two numbers.
        static const QRegularExpression state(QStringLiteral("^ *[0-9] *, *[0-9] *$"));
        // For example, " 0,5" and "0 , 5" pass, but "10,1" fails because each number is a single
        // digit.
        if (!state.match(o.registration).hasMatch())
            return fail(QStringLiteral("registration"), o.registration);
    }
    o.wrapped = parser.isSet(QStringLiteral("wrapped"));
    o.modem = parser.isSet(QStringLiteral("modem"));
    // History and wrapped are already read above, as the event count needs both. For example,
    // "--history 120 --wrapped" gives 120 plus the ring size. A given firmware text goes to the
    // legacy device, and the main firmware returns to its default.
    if (parser.isSet(QStringLiteral("legacy"))) {
        o.legacy = true;
        if (parser.isSet(QStringLiteral("firmware")))
            o.legacyDevice.firmware = o.firmware;
        o.firmware = SimOptions().firmware;
        o.legacyDevice.events = o.historySize + (o.wrapped ? o.legacyDevice.ringSize : 0);
    }
    // An option not given yields an empty value, so the log, state and link paths stay empty.
    o.logFile = parser.value(QStringLiteral("log"));
    o.stateFile = parser.value(QStringLiteral("state"));
    cl.linkPath = parser.value(QStringLiteral("link"));
    // The port must be from 1 to 65535. Without "--tcp", tcpPort keeps its default.
    if (parser.isSet(QStringLiteral("tcp")) &&
        !ReadInt(parser.value(QStringLiteral("tcp")), 1, 65535, &cl.tcpPort))
        return fail(QStringLiteral("tcp"), parser.value(QStringLiteral("tcp")));
    return cl;
}
