/*
 * Moves the page settings between an IniFile and a TPageValues map whose targets read
 * "form/control". A table gives the Common and GPRS keys with their kind and load default. Loops
 * build the numbered names for the five phones, the loops page and the eight channels. Load sets
 * most targets and falls back to defaults for missing keys; loops text controls are set only when
 * the file has them. Save writes the same targets back in the section order Common, EnPhones,
 * formSh, GPRS, Channels. HasPages lets a caller refuse a file before Load overwrites the page
 * values.
 */
#include "gsm/shell/GsmSettings.h"

#include "common/IniFile.h"
#include "gsm/link/PageValues.h"

#include <QStringList>

namespace gsmsettings {

namespace {

// How a value is converted. Text is copied as it stands. Integer goes through the file's integer
// reader and back to decimal text. Boolean becomes the text "true" or "false".
enum class Kind { Text, Integer, Boolean };

// One table row: where the value lives in the file (section and key), which page control takes it,
// and its load default written as text.
struct Key {
    const char* section;
    const char* key;
    const char* target; // form/control
    Kind kind;
    // For Integer rows this text is parsed with toInt, so "100" gives 100 when the key is missing.
    const char* fallback;
};

// In the order the file is read and written.
const Key kKeys[] = {
    {"Common", "ObjNum", "formCommon/etObjNum", Kind::Text, "50"},
    {"Common", "Sh1400", "formCommon/se1400", Kind::Integer, "100"},
    {"Common", "ShPause", "formCommon/sePause", Kind::Integer, "100"},
    {"Common", "Sh2300", "formCommon/se2300", Kind::Integer, "100"},
    {"Common", "ShGSM", "formCommon/seGSM", Kind::Integer, "10"},
    {"Common", "ShLine", "formCommon/seLine", Kind::Integer, "10"},
    {"GPRS", "PSWD", "formGPRS/etPswd", Kind::Text, "password"},
    {"GPRS", "ServerIP", "formGPRS/etIP", Kind::Text, "192.168.0.1"},
    {"GPRS", "ServerPort", "formGPRS/etPort", Kind::Text, "3056"},
    {"GPRS", "TryesGPRS", "formGPRS/etTryesGPRS", Kind::Text, "10"},
    {"GPRS", "TryesServer", "formGPRS/etTryesServer", Kind::Text, "9"},
    {"GPRS", "GPRSSIM1", "formGPRS/cb11", Kind::Boolean, "false"},
    {"GPRS", "GPRSSIM2", "formGPRS/cb12", Kind::Boolean, "false"},
    {"GPRS", "SIM1Phone", "formGPRS/etSIM1Phone", Kind::Text, "*99#"},
    {"GPRS", "SIM2Phone", "formGPRS/etSIM2Phone", Kind::Text, "*99#"},
    {"GPRS", "SIM1Server", "formGPRS/etSIM1ADDR", Kind::Text, "internet.sim1"},
    {"GPRS", "SIM2Server", "formGPRS/etSIM2Addr", Kind::Text, "internet.sim2"},
    {"GPRS", "SIM1Login", "formGPRS/etSIM1LOGIN", Kind::Text, "gdata"},
    {"GPRS", "SIM2Login", "formGPRS/etSIM2Login", Kind::Text, "gdata"},
    {"GPRS", "SIM1Pswd", "formGPRS/etSIM1PSWD", Kind::Text, "gdata"},
    {"GPRS", "SIM2Pswd", "formGPRS/etSIM2Pswd", Kind::Text, "gdata"},
    {"GPRS", "PauseGPRS", "formGPRS/etPauseGPRS", Kind::Text, "11"},
    {"GPRS", "PauseServer", "formGPRS/etPauseServer", Kind::Text, "12"},
};

// Stored in place of an empty phone slot on load, so a missing or empty PhoneN key gives two
// spaces rather than empty text.
const char* const kTwoBlanks = "  ";
// Load default for each channel's Phone key.
const char* const kChannelPhone = "84950000000";

// The loops page's controls, saved by name in the form's own section.
QStringList LoopsControls(Kind kind) {
    QStringList names;
    // Boolean gives 7 names: cbSMS, cbsh1, cbsh2, then cbSr1, cbV1, cbSr2, cbV2. Otherwise it
    // gives etSMS plus four names per loop for e=1..4, 17 in all (seSrV1, seCode1, seRazd1, seSh1,
    // seSrV2 and so on).
    if (kind == Kind::Boolean) {
        names << QStringLiteral("cbSMS") << QStringLiteral("cbsh1") << QStringLiteral("cbsh2");
        for (int n = 1; n <= 2; ++n)
            names << QStringLiteral("cbSr%1").arg(n) << QStringLiteral("cbV%1").arg(n);
    } else {
        names << QStringLiteral("etSMS");
        for (int e = 1; e <= 4; ++e)
            for (const char* f : {"seSrV", "seCode", "seRazd", "seSh"})
                names << QLatin1String(f) + QString::number(e);
    }
    return names;
}

// Serves both as the form part of each target and as the ini section, so the control etSMS maps to
// target formSh/etSMS and to key etSMS under [formSh].
const QString kLoops = QStringLiteral("formSh");

// Builds a TPageValues target, e.g. ("formSh", "cbsh1") gives "formSh/cbsh1".
QString Target(const QString& form, const QString& control) {
    return form + QLatin1Char('/') + control;
}

} // namespace

// Checks the five sections that Save writes, and any one is enough. A file holding only [Channels]
// counts; one holding only Connect or Debug does not.
bool HasPages(const IniFile& ini) {
    for (const char* section : {"Common", "EnPhones", "formSh", "GPRS", "Channels"})
        if (ini.SectionExists(QLatin1String(section)))
            return true;
    return false;
}

void Load(const IniFile& ini, TPageValues& values) {
    for (const Key& k : kKeys) {
        const QString section = QLatin1String(k.section), key = QLatin1String(k.key);
        const QString target = QLatin1String(k.target);
        switch (k.kind) {
        case Kind::Text:
            values.Set(target, ini.ReadString(section, key, QLatin1String(k.fallback)));
            break;
        case Kind::Integer:
            // The file's value, or the fallback parsed from its text, is stored as decimal text.
            // For example, a missing Sh1400 gives "100".
            values.Set(target, QString::number(ini.ReadInteger(
                                   section, key, QString::fromLatin1(k.fallback).toInt())));
            break;
        case Kind::Boolean:
            // Stored as the exact text "true" or "false", which is the form Save compares against.
            values.Set(target, ini.ReadBool(section, key, false) ? QStringLiteral("true")
                                                                 : QStringLiteral("false"));
            break;
        }
    }
    // PhoneN under EnPhones, N=1..5, goes into formPhones/etPhoneN.
    for (int n = 1; n <= 5; ++n) {
        QString phone =
            ini.ReadString(QStringLiteral("EnPhones"), QStringLiteral("Phone%1").arg(n));
        if (phone.isEmpty())
            phone = QLatin1String(kTwoBlanks);
        values.Set(QStringLiteral("formPhones/etPhone%1").arg(n), phone);
    }
    // Only keys the file has are copied, so a file without them leaves those loops values as they
    // were.
    for (const QString& name : LoopsControls(Kind::Text))
        if (ini.ValueExists(kLoops, name))
            values.Set(Target(kLoops, name), ini.ReadString(kLoops, name));
    // The loops check boxes are always set; a missing key reads as false.
    for (const QString& name : LoopsControls(Kind::Boolean))
        values.Set(Target(kLoops, name), ini.ReadBool(kLoops, name, false)
                                             ? QStringLiteral("true")
                                             : QStringLiteral("false"));
    const QString channels = QStringLiteral("Channels");
    // For channel n the keys are Way<n>, Phone<n>, ConnectType<n>, Tryes<n> and Pause<n>, and the
    // targets are formChannels/se<n>, a<n>, b<n>, d<n> and e<n>. For n=3, Way3 goes to
    // formChannels/se3, with default 1.
    for (int n = 1; n <= 8; ++n) {
        const auto set = [&](const char* control, const QString& value) {
            values.Set(QStringLiteral("formChannels/%1%2").arg(QLatin1String(control)).arg(n),
                       value);
        };
        const auto key = [n](const char* name) { return QLatin1String(name) + QString::number(n); };
        set("se", QString::number(ini.ReadInteger(channels, key("Way"), 1)));
        set("a", ini.ReadString(channels, key("Phone"), QLatin1String(kChannelPhone)));
        set("b", QString::number(ini.ReadInteger(channels, key("ConnectType"), 0)));
        set("d", ini.ReadString(channels, key("Tryes"), QStringLiteral("2")));
        set("e", ini.ReadString(channels, key("Pause"), QStringLiteral("6")));
    }
}

// Writes the sections in the order Common, EnPhones, formSh, GPRS, Channels. To keep that order,
// keysOf filters the table by section rather than walking it once.
void Save(const TPageValues& values, IniFile& ini) {
    // Integer controls hold text. Blanks are trimmed and anything unparsable becomes 0, so " 12 "
    // gives 12 and "" gives 0.
    const auto number = [](const QString& text) { return text.trimmed().toInt(); };
    const auto keysOf = [&](const char* wanted) {
        for (const Key& k : kKeys) {
            if (qstrcmp(k.section, wanted) != 0)
                continue;
            const QString section = QLatin1String(k.section), key = QLatin1String(k.key);
            const QString value = values.Get(QLatin1String(k.target));
            switch (k.kind) {
            case Kind::Text:
                ini.WriteString(section, key, value);
                break;
            case Kind::Integer:
                ini.WriteInteger(section, key, number(value));
                break;
            case Kind::Boolean:
                // Any text other than exactly "true" is written as false.
                ini.WriteBool(section, key, value == QLatin1String("true"));
                break;
            }
        }
    };
    keysOf("Common");
    for (int n = 1; n <= 5; ++n)
        ini.WriteString(QStringLiteral("EnPhones"), QStringLiteral("Phone%1").arg(n),
                        values.Get(QStringLiteral("formPhones/etPhone%1").arg(n)));
    // Unlike Load, Save writes every loops text control, so saving after a load adds keys the file
    // lacked, with whatever the map holds.
    for (const QString& name : LoopsControls(Kind::Text))
        ini.WriteString(kLoops, name, values.Get(Target(kLoops, name)));
    for (const QString& name : LoopsControls(Kind::Boolean))
        ini.WriteBool(kLoops, name, values.Get(Target(kLoops, name)) == QLatin1String("true"));
    keysOf("GPRS");
    const QString channels = QStringLiteral("Channels");
    for (int n = 1; n <= 8; ++n) {
        const auto get = [&](const char* control) {
            return values.Get(
                QStringLiteral("formChannels/%1%2").arg(QLatin1String(control)).arg(n));
        };
        const auto key = [n](const char* name) { return QLatin1String(name) + QString::number(n); };
        ini.WriteInteger(channels, key("Way"), number(get("se")));
        ini.WriteString(channels, key("Phone"), get("a"));
        ini.WriteInteger(channels, key("ConnectType"), number(get("b")));
        ini.WriteString(channels, key("Tryes"), get("d"));
        ini.WriteString(channels, key("Pause"), get("e"));
    }
}

} // namespace gsmsettings
