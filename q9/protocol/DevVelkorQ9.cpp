#include "q9/protocol/DevVelkorQ9.h"

#include "q9/link/ReplyWords.h"

namespace {

QString Pick(Gen gen, const char* extended, const char* compact) {
    return QString::fromLatin1(gen == Gen::Extended ? extended : compact);
}

// SIM-indexed words of the compact set are separate letters per SIM.
QString SimWord(Gen gen, int sim, const char* extended, const char* compactSim1,
                const char* compactSim2) {
    if (gen == Gen::Extended)
        return QString::fromLatin1(extended) + QString::number(sim);
    return QString::fromLatin1(sim == 0 ? compactSim1 : compactSim2);
}

const QString kMask = QStringLiteral("****");

} // namespace

TDevVelkorQ9::TDevVelkorQ9(TCommunication& link, TLogWriter* log)
    : TDevice(link, log, QStringLiteral("OK"), QStringLiteral("\r"), QStringLiteral("+"),
              QStringLiteral("REV 11")) {}

QString TDevVelkorQ9::Hex2(int value) { return Hex(value, 2); }
QString TDevVelkorQ9::Hex4(int value) { return Hex(value, 4); }

QString TDevVelkorQ9::ClockText(const QDateTime& moment) {
    return moment.toString(QStringLiteral("yy/MM/dd,HH:mm:ss")) + QStringLiteral("+00");
}

QString TDevVelkorQ9::ClockForDisplay(Gen gen, const QString& reply) {
    QString s = reply;
    if (gen == Gen::Extended)
        s.chop(3);
    if (s.isEmpty())
        return s;
    const QString year = s.mid(0, 2);
    const QString month = s.mid(3, 2);
    const QString day = s.mid(6, 2);
    return day + QLatin1Char('/') + month + QLatin1Char('/') + year + s.mid(8);
}

// ---- Common settings

bool TDevVelkorQ9::ReadObjectNumber(Gen gen, QString& value) {
    return ReadParam(Pick(gen, "o", "O"), value);
}

bool TDevVelkorQ9::WriteObjectNumber(Gen gen, const QString& value) {
    return WriteText(Pick(gen, "o", "O"),
                     value == QLatin1String("0000") ? QStringLiteral("0050") : value);
}

bool TDevVelkorQ9::ReadDeviceClock(Gen gen, QString& value) {
    return Execute(Pick(gen, "AH", "t"), value, kClockWaitMs, true);
}

bool TDevVelkorQ9::SetClock(Gen gen, const QDateTime& moment, QString& reply) {
    const QString word = Pick(gen, "AS", "T") + QLatin1Char('"') + ClockText(moment) + QLatin1Char('"');
    return Execute(word, reply, kClockWaitMs, false);
}

bool TDevVelkorQ9::ReadHandshakeParams(Gen gen, QString& value) {
    return ReadParam(Pick(gen, "hsparam", "W"), value);
}

bool TDevVelkorQ9::WriteHandshakeParams(Gen gen, const QString& value) {
    return WriteText(Pick(gen, "hsparam", "W"), value);
}

bool TDevVelkorQ9::ReadHandshakeDelays(QString& value) { return ReadParam(QStringLiteral("R"), value); }
bool TDevVelkorQ9::WriteHandshakeDelays(const QString& value) { return WriteText(QStringLiteral("R"), value); }

bool TDevVelkorQ9::ReadGsmSignal(QString& value) {
    return Execute(QStringLiteral("U"), value, kSignalWaitMs, true);
}

bool TDevVelkorQ9::ReadSlowContactId(QString& value) { return ReadParam(QStringLiteral("slowcid"), value); }
bool TDevVelkorQ9::WriteSlowContactId(const QString& value) { return WriteText(QStringLiteral("slowcid"), value); }
bool TDevVelkorQ9::ReadPreHandshakePause(QString& value) { return ReadParam(QStringLiteral("prehstime"), value); }
bool TDevVelkorQ9::WritePreHandshakePause(const QString& value) { return WriteText(QStringLiteral("prehstime"), value); }
bool TDevVelkorQ9::ReadBadChecksumAccept(QString& value) { return ReadParam(QStringLiteral("badcrcid"), value); }
bool TDevVelkorQ9::WriteBadChecksumAccept(const QString& value) { return WriteText(QStringLiteral("badcrcid"), value); }

bool TDevVelkorQ9::ReadMasterKey(QString& value) {
    return Execute(QStringLiteral("masterkey"), value, kMasterKeyWaitMs, true);
}

bool TDevVelkorQ9::WriteMasterKey(const QString& value) {
    return WriteText(QStringLiteral("masterkey"), value);
}

bool TDevVelkorQ9::ReadImeiIdent(bool& on) { return ReadContains00(QStringLiteral("+P2"), on); }

bool TDevVelkorQ9::WriteImeiIdent(bool on) { return WriteText(QStringLiteral("+P2"), Flag(on)); }

bool TDevVelkorQ9::CommitToEeprom() {
    QString reply;
    return Execute(QStringLiteral("J"), reply, kEepromWaitMs, true);
}

bool TDevVelkorQ9::Identify(const QString& masterKey) {
    QString reply;
    return ExecuteEx(QStringLiteral("id") + masterKey, reply, kIdentifyWaitMs, true, 1, true);
}

// ---- GPRS

bool TDevVelkorQ9::ReadGprsRetryPause(int& minutes, int& seconds) {
    int total = 0;
    if (!ReadHexWord(QStringLiteral("timegpres"), total))
        return false;
    minutes = total / 60;
    seconds = total % 60;
    return true;
}

bool TDevVelkorQ9::WriteGprsRetryPause(int minutes, int seconds) {
    return WriteText(QStringLiteral("timegpres"), Hex4(minutes * 60 + seconds));
}

bool TDevVelkorQ9::ReadServerAddress(Gen gen, QString& value) { return ReadParam(Pick(gen, "IPadr", "k"), value); }
bool TDevVelkorQ9::WriteServerAddress(Gen gen, const QString& value) { return WriteText(Pick(gen, "IPadr", "k"), value); }
bool TDevVelkorQ9::ReadServerPort(Gen gen, QString& value) { return ReadParam(Pick(gen, "IPport", "j"), value); }
bool TDevVelkorQ9::WriteServerPort(Gen gen, const QString& value) { return WriteText(Pick(gen, "IPport", "j"), value); }
bool TDevVelkorQ9::ReadServerPassword(Gen gen, QString& value) { return ReadParam(Pick(gen, "ps", "N"), value); }
bool TDevVelkorQ9::WriteServerPassword(Gen gen, const QString& value) { return WriteText(Pick(gen, "ps", "N"), value); }
bool TDevVelkorQ9::ReadBackupServerAddress(QString& value) { return ReadParam(QStringLiteral("IP1adr"), value); }
bool TDevVelkorQ9::WriteBackupServerAddress(const QString& value) { return WriteText(QStringLiteral("IP1adr"), value); }
bool TDevVelkorQ9::ReadBackupServerPort(QString& value) { return ReadParam(QStringLiteral("IP1port"), value); }
bool TDevVelkorQ9::WriteBackupServerPort(const QString& value) { return WriteText(QStringLiteral("IP1port"), value); }

bool TDevVelkorQ9::ReadSimApn(Gen gen, int sim, QString& value) { return ReadParam(SimWord(gen, sim, "GAPN", "G", "K"), value); }
bool TDevVelkorQ9::WriteSimApn(Gen gen, int sim, const QString& value) { return WriteText(SimWord(gen, sim, "GAPN", "G", "K"), value); }
bool TDevVelkorQ9::ReadSimLogin(Gen gen, int sim, QString& value) { return ReadParam(SimWord(gen, sim, "gprsname", "B", "F"), value); }
bool TDevVelkorQ9::WriteSimLogin(Gen gen, int sim, const QString& value) { return WriteText(SimWord(gen, sim, "gprsname", "B", "F"), value); }
bool TDevVelkorQ9::ReadSimPassword(Gen gen, int sim, QString& value) { return ReadParam(SimWord(gen, sim, "gprspswd", "b", "L"), value); }
bool TDevVelkorQ9::WriteSimPassword(Gen gen, int sim, const QString& value) { return WriteText(SimWord(gen, sim, "gprspswd", "b", "L"), value); }
bool TDevVelkorQ9::ReadSimDialNumber(Gen gen, int sim, QString& value) { return ReadParam(SimWord(gen, sim, "gphon", "g", "Q"), value); }
bool TDevVelkorQ9::WriteSimDialNumber(Gen gen, int sim, const QString& value) { return WriteText(SimWord(gen, sim, "gphon", "g", "Q"), value); }

bool TDevVelkorQ9::ReadRoaming(bool& on) { return ReadContains00(QStringLiteral("roaming"), on); }
bool TDevVelkorQ9::WriteRoaming(bool on) { return WriteText(QStringLiteral("roaming"), Flag(on)); }
bool TDevVelkorQ9::ReadSimAddressLink(bool& on) { return ReadContains00(QStringLiteral("ipeqsim"), on); }
bool TDevVelkorQ9::WriteSimAddressLink(bool on) { return WriteText(QStringLiteral("ipeqsim"), Flag(on)); }

bool TDevVelkorQ9::ReadGprsTries(QString& value) { return ReadParam(QStringLiteral("A"), value); }
bool TDevVelkorQ9::WriteGprsTries(int tries) { return WriteText(QStringLiteral("A"), Hex2(tries)); }
bool TDevVelkorQ9::ReadServerTries(QString& value) { return ReadParam(QStringLiteral("D"), value); }
bool TDevVelkorQ9::WriteServerTries(int tries) { return WriteText(QStringLiteral("D"), Hex2(tries)); }
bool TDevVelkorQ9::ReadGprsPause(int& seconds) { return ReadHexWord(QStringLiteral("a"), seconds); }
bool TDevVelkorQ9::WriteGprsPause(int seconds) { return WriteText(QStringLiteral("a"), Hex4(seconds)); }
bool TDevVelkorQ9::ReadServerPause(int& seconds) { return ReadHexWord(QStringLiteral("d"), seconds); }
bool TDevVelkorQ9::WriteServerPause(int seconds) { return WriteText(QStringLiteral("d"), Hex4(seconds)); }

// ---- Communication ways

bool TDevVelkorQ9::ReadOnlineGprs(bool& sim1, bool& sim2) {
    QString value;
    if (!ReadParam(QStringLiteral("gprsena"), value))
        return false;
    bool ok = false;
    const int code = value.toInt(&ok, 16);
    if (!ok || (code != 0x00 && code != 0x0F && code != 0xF0 && code != 0xFF))
        return false;
    sim1 = code == 0x00 || code == 0xF0;
    sim2 = code == 0x00 || code == 0x0F;
    return true;
}

bool TDevVelkorQ9::WriteOnlineGprs(bool sim1, bool sim2) {
    const char* code = sim1 ? (sim2 ? "00" : "F0") : (sim2 ? "0F" : "FF");
    return WriteText(QStringLiteral("gprsena"), QString::fromLatin1(code));
}

bool TDevVelkorQ9::ReadOnlineGprsCompact(QString& value) { return ReadParam(QStringLiteral("c"), value); }
bool TDevVelkorQ9::WriteOnlineGprsCompact(int bits) { return WriteText(QStringLiteral("c"), Hex2(bits)); }
bool TDevVelkorQ9::ReadLanOnline(QString& value) { return ReadParam(QStringLiteral("lanena"), value); }
bool TDevVelkorQ9::WriteLanOnline(const QString& value) { return WriteText(QStringLiteral("lanena"), value); }

bool TDevVelkorQ9::ReadChannel(Gen gen, int channel, QString& value) {
    const QString word = gen == Gen::Extended ? QStringLiteral("alphon") + Hex(channel, 1)
                                              : QStringLiteral("h") + Hex2(channel);
    return ReadParam(word, value);
}

bool TDevVelkorQ9::WriteChannel(int channel, int direction, int position, const QString& kind,
                                const QString& number) {
    return WriteText(QStringLiteral("alphon") + Hex(channel, 1),
                     Hex(direction, 1) + Hex(position, 1) + kind + QLatin1Char('=') + number);
}

bool TDevVelkorQ9::WriteChannelCompact(int channel, const QString& type, const QString& timing,
                                       const QString& number) {
    return WriteText(QStringLiteral("h0") + Hex(channel, 1), type + timing + number);
}

bool TDevVelkorQ9::ReadDirectionSwitch(QString& value) { return ReadParam(QStringLiteral("JDIR"), value); }
bool TDevVelkorQ9::WriteDirectionSwitch(const QString& value) { return WriteText(QStringLiteral("JDIR"), value); }

// ---- Loops

bool TDevVelkorQ9::ReadInputReaction(QString& value) { return ReadParam(QStringLiteral("X"), value); }
bool TDevVelkorQ9::WriteInputReaction(int flags) { return WriteText(QStringLiteral("X"), Hex2(flags)); }
bool TDevVelkorQ9::ReadSmsNumber(QString& value) { return ReadParam(QStringLiteral("l"), value); }
bool TDevVelkorQ9::WriteSmsNumber(const QString& value) { return WriteText(QStringLiteral("l"), value); }

bool TDevVelkorQ9::ReadInputEvent(int k, QString& value) {
    return ReadParam(QStringLiteral("n0") + QString::number(k), value);
}

bool TDevVelkorQ9::WriteInputEvent(int k, const QString& event) {
    return WriteText(QStringLiteral("n0") + QString::number(k), event + QLatin1Char('0'));
}

// ---- Engineering numbers

bool TDevVelkorQ9::ReadEngineeringEnable(QString& value) { return ReadParam(QStringLiteral("enaing"), value); }
bool TDevVelkorQ9::WriteEngineeringEnable(const QString& value) { return WriteText(QStringLiteral("enaing"), value); }

bool TDevVelkorQ9::ReadEngineeringNumber(Gen gen, int number, QString& value) {
    // The compact read word really ends in a blank.
    const QString word = gen == Gen::Extended ? QStringLiteral("phing") + QString::number(number - 1)
                                              : QStringLiteral("z") + Hex2(number) + QLatin1Char(' ');
    return ReadParam(word, value);
}

bool TDevVelkorQ9::WriteEngineeringNumber(Gen gen, int number, const QString& value) {
    const QString word = gen == Gen::Extended ? QStringLiteral("phing") + QString::number(number - 1)
                                              : QStringLiteral("z") + Hex2(number);
    return WriteText(word, value);
}

// ---- Auto-tests and system events

bool TDevVelkorQ9::ReadSystemEvents(QString& value) { return ReadParam(QStringLiteral("pwlog"), value); }
bool TDevVelkorQ9::WriteSystemEvents(const QString& value) { return WriteText(QStringLiteral("pwlog"), value); }
bool TDevVelkorQ9::ReadBatteryLogic(QString& value) { return ReadParam(QStringLiteral("AKBlog"), value); }
bool TDevVelkorQ9::WriteBatteryLogic(const QString& value) { return WriteText(QStringLiteral("AKBlog"), value); }
bool TDevVelkorQ9::ReadBatteryThresholds(QString& value) { return ReadParam(QStringLiteral("AKBtresh"), value); }
bool TDevVelkorQ9::WriteBatteryThresholds(const QString& value) { return WriteText(QStringLiteral("AKBtresh"), value); }
bool TDevVelkorQ9::ReadAdditionalAutoTest(QString& value) { return ReadParam(QStringLiteral("addat"), value); }
bool TDevVelkorQ9::WriteAdditionalAutoTest(int value) { return WriteText(QStringLiteral("addat"), Hex4(value)); }
bool TDevVelkorQ9::ReadAutoTests(QString& value) { return ReadParam(QStringLiteral("M"), value); }
bool TDevVelkorQ9::WriteAutoTests(const QString& value) { return WriteText(QStringLiteral("M"), value); }
bool TDevVelkorQ9::ReadEventGeneration(QString& value) { return ReadParam(QStringLiteral("V"), value); }
bool TDevVelkorQ9::WriteEventGeneration(const QString& value) { return WriteText(QStringLiteral("V"), value); }

// ---- History

bool TDevVelkorQ9::ReadHistoryPointer(int& pointer) { return ReadHexWord(QStringLiteral("point"), pointer); }

bool TDevVelkorQ9::ReadHistoryRecord(int index, QString& value) {
    return ReadParam(QStringLiteral("read") + Hex4(index), value);
}

bool TDevVelkorQ9::ReadCompactPointerP(QString& value) { return ReadParam(QStringLiteral("p"), value); }

bool TDevVelkorQ9::ReadCompactPointerI(QString& value) {
    return Execute(QStringLiteral("i"), value, kCompactPointerWaitMs, true);
}

bool TDevVelkorQ9::ReadCompactRecords(const QString& range, QString& value) {
    return ReadParam(QStringLiteral("r") + range, value);
}

// ---- Helpers

bool TDevVelkorQ9::ReadHexWord(const QString& word, int& value) {
    QString text;
    if (!ReadParam(word, text))
        return false;
    const QString digits = text.left(4);
    bool ok = digits.size() == 4;
    for (QChar c : digits)
        ok = ok && (c.isDigit() || (c.toUpper() >= QLatin1Char('A') && c.toUpper() <= QLatin1Char('F')));
    if (!ok)
        return false;
    value = digits.toInt(nullptr, 16);
    return true;
}

bool TDevVelkorQ9::ReadContains00(const QString& word, bool& on) {
    QString value;
    if (!ReadParam(word, value))
        return false;
    on = value.contains(QLatin1String("00"));
    return true;
}

int TDevVelkorQ9::SecretWordLength(const QString& command) const {
    if (m_gen == Gen::Compact) {
        // Server password and the two SIM passwords; letters compare with case.
        static const QString kCompact = QStringLiteral("NbL");
        return !command.isEmpty() && kCompact.contains(command[0]) ? 1 : 0;
    }
    struct Word {
        QLatin1String text;
        int length;
    };
    static const Word kExtended[] = {{QLatin1String("masterkey"), 9},
                                     {QLatin1String("gprspswd"), 9},  // with the SIM digit
                                     {QLatin1String("ps"), 2},
                                     {QLatin1String("id"), 2}};
    for (const Word& w : kExtended)
        if (command.startsWith(w.text, Qt::CaseInsensitive))
            return qMin<int>(w.length, command.size());
    return 0;
}

QString TDevVelkorQ9::FrameForLog(const QString& frame) {
    m_lastSecret.clear();
    m_maskReplyValue = false;
    QString command = frame;
    if (command.endsWith(Terminator()))
        command.chop(Terminator().size());
    const qsizetype prefix = command.startsWith(CommandPrefix()) ? CommandPrefix().size() : 0;
    const int wordLength = SecretWordLength(command.mid(prefix));
    if (wordLength == 0)
        return frame;
    const qsizetype secretAt = prefix + wordLength;
    m_lastSecret = command.mid(secretAt);
    // A read form carries no secret, but its reply does.
    m_maskReplyValue = m_lastSecret.isEmpty();
    return m_lastSecret.isEmpty() ? frame : frame.left(secretAt) + kMask + frame.mid(command.size());
}

QString TDevVelkorQ9::ReplyForLog(const QString& reply) {
    QString out = reply;
    if (!m_lastSecret.isEmpty())
        out.replace(m_lastSecret, kMask);
    if (!m_maskReplyValue)
        return out;
    // The value runs from the first ">" to the answer word that ends it: a
    // real "OK", or the "NOK"/"ERROR" of a refusal, which stays readable.
    const qsizetype gt = out.indexOf(QLatin1Char('>'));
    const qsizetype from = gt < 0 ? 0 : gt + 1;
    qsizetype to = out.size();
    for (const QString& word : {replywords::kRefused, replywords::kError, ExpectedReply()}) {
        const qsizetype at = replywords::IndexOfWord(out, word, from);
        if (at >= 0)
            to = qMin(to, at);
    }
    qsizetype a = from, b = to;
    while (a < b && out[a].unicode() <= 0x20)
        ++a;
    while (b > a && out[b - 1].unicode() <= 0x20)
        --b;
    if (a < b)
        out = out.left(a) + kMask + out.mid(b);
    return out;
}
