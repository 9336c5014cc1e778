#pragma once

#include "q9/protocol/Device.h"
#include "q9/protocol/Firmware.h"

#include <QDateTime>

// The GSM-Q9 communicator: "+word" CR frames answered with "OK". One read and
// one write operation per device parameter, for both word sets. Reads deliver
// the reply value as text unless they say they convert it; writes take the
// value already encoded unless their arguments say otherwise.
class TDevVelkorQ9 : public TDevice {
public:
    static constexpr int kClockWaitMs = 3000;
    static constexpr int kSignalWaitMs = 5000;
    static constexpr int kMasterKeyWaitMs = 3000;
    static constexpr int kEepromWaitMs = 3000;
    static constexpr int kIdentifyWaitMs = 1000;  // ExecuteEx triples it
    static constexpr int kCompactPointerWaitMs = 1500;

    TDevVelkorQ9(TCommunication& link, TLogWriter* log);

    // Hardware identity, filled in by the controller when it identifies the device.
    int ProcessorKind = 0;  // 0 unknown, 1 PIC18F6525, 2 PIC18F6527, 3 PIC18F67K22
    int FlashKind = 0;      // 0 unknown, 1 AT45DB161D, 2 M45PE16
    int HasAdc = 0;         // 1: the board can measure the battery charge

    // Which word set the device speaks; decides which frames carry a secret.
    void SetGen(Gen gen) { m_gen = gen; }
    Gen GetGen() const { return m_gen; }

    // Encodings shared by the pages.
    static QString Hex2(int value);
    static QString Hex4(int value);
    static QString Flag(bool on) { return on ? QStringLiteral("00") : QStringLiteral("FF"); }
    // "yy/mm/dd,hh:mm:ss+00", the clock text of the set-clock command.
    static QString ClockText(const QDateTime& moment);
    // A clock reply as shown: day/month/year first, the zone suffix dropped.
    static QString ClockForDisplay(Gen gen, const QString& reply);

    // Common settings
    bool ReadObjectNumber(Gen gen, QString& value);
    // "0000" is not a valid object number; it goes out as "0050".
    bool WriteObjectNumber(Gen gen, const QString& value);
    bool ReadDeviceClock(Gen gen, QString& value);
    // Hands back the raw reply; the caller judges it.
    bool SetClock(Gen gen, const QDateTime& moment, QString& reply);
    bool ReadHandshakeParams(Gen gen, QString& value);
    bool WriteHandshakeParams(Gen gen, const QString& value);
    bool ReadHandshakeDelays(QString& value);
    bool WriteHandshakeDelays(const QString& value);
    bool ReadGsmSignal(QString& value);
    bool ReadSlowContactId(QString& value);
    bool WriteSlowContactId(const QString& value);
    bool ReadPreHandshakePause(QString& value);
    bool WritePreHandshakePause(const QString& value);
    bool ReadBadChecksumAccept(QString& value);
    bool WriteBadChecksumAccept(const QString& value);
    bool ReadMasterKey(QString& value);
    bool WriteMasterKey(const QString& value);
    bool ReadImeiIdent(bool& on);
    bool WriteImeiIdent(bool on);
    bool CommitToEeprom();
    bool Identify(const QString& masterKey);

    // GPRS
    bool ReadGprsRetryPause(int& minutes, int& seconds);
    bool WriteGprsRetryPause(int minutes, int seconds);
    bool ReadServerAddress(Gen gen, QString& value);
    bool WriteServerAddress(Gen gen, const QString& value);
    bool ReadServerPort(Gen gen, QString& value);
    bool WriteServerPort(Gen gen, const QString& value);
    bool ReadServerPassword(Gen gen, QString& value);
    bool WriteServerPassword(Gen gen, const QString& value);
    bool ReadBackupServerAddress(QString& value);
    bool WriteBackupServerAddress(const QString& value);
    bool ReadBackupServerPort(QString& value);
    bool WriteBackupServerPort(const QString& value);
    // sim is 0 for SIM 1 and 1 for SIM 2.
    bool ReadSimApn(Gen gen, int sim, QString& value);
    bool WriteSimApn(Gen gen, int sim, const QString& value);
    bool ReadSimLogin(Gen gen, int sim, QString& value);
    bool WriteSimLogin(Gen gen, int sim, const QString& value);
    bool ReadSimPassword(Gen gen, int sim, QString& value);
    bool WriteSimPassword(Gen gen, int sim, const QString& value);
    bool ReadSimDialNumber(Gen gen, int sim, QString& value);
    bool WriteSimDialNumber(Gen gen, int sim, const QString& value);
    bool ReadRoaming(bool& on);
    bool WriteRoaming(bool on);
    bool ReadSimAddressLink(bool& on);
    bool WriteSimAddressLink(bool on);
    bool ReadGprsTries(QString& value);
    bool WriteGprsTries(int tries);
    bool ReadServerTries(QString& value);
    bool WriteServerTries(int tries);
    bool ReadGprsPause(int& seconds);
    bool WriteGprsPause(int seconds);
    bool ReadServerPause(int& seconds);
    bool WriteServerPause(int seconds);

    // Communication ways; channel is 0..7.
    bool ReadOnlineGprs(bool& sim1, bool& sim2);
    bool WriteOnlineGprs(bool sim1, bool sim2);
    bool ReadOnlineGprsCompact(QString& value);
    bool WriteOnlineGprsCompact(int bits);
    bool ReadLanOnline(QString& value);
    bool WriteLanOnline(const QString& value);
    bool ReadChannel(Gen gen, int channel, QString& value);
    bool WriteChannel(int channel, int direction, int position, const QString& kind,
                      const QString& number);
    bool WriteChannelCompact(int channel, const QString& type, const QString& timing,
                             const QString& number);
    bool ReadDirectionSwitch(QString& value);
    bool WriteDirectionSwitch(const QString& value);

    // Loops
    bool ReadInputReaction(QString& value);
    bool WriteInputReaction(int flags);
    bool ReadSmsNumber(QString& value);
    bool WriteSmsNumber(const QString& value);
    // k: 0/1 input 1 alarm/restore, 2/3 input 2 alarm/restore, 4 auto-test.
    bool ReadInputEvent(int k, QString& value);
    // event: qualifier, event code, partition, zone as nine digits.
    bool WriteInputEvent(int k, const QString& event);

    // Engineering numbers; number is 1..5.
    bool ReadEngineeringEnable(QString& value);
    bool WriteEngineeringEnable(const QString& value);
    bool ReadEngineeringNumber(Gen gen, int number, QString& value);
    bool WriteEngineeringNumber(Gen gen, int number, const QString& value);

    // Auto-tests and system events
    bool ReadSystemEvents(QString& value);
    bool WriteSystemEvents(const QString& value);
    bool ReadBatteryLogic(QString& value);
    bool WriteBatteryLogic(const QString& value);
    bool ReadBatteryThresholds(QString& value);
    bool WriteBatteryThresholds(const QString& value);
    bool ReadAdditionalAutoTest(QString& value);
    bool WriteAdditionalAutoTest(int value);
    bool ReadAutoTests(QString& value);
    bool WriteAutoTests(const QString& value);
    bool ReadEventGeneration(QString& value);
    bool WriteEventGeneration(const QString& value);

    // History
    bool ReadHistoryPointer(int& pointer);
    bool ReadHistoryRecord(int index, QString& value);
    bool ReadCompactPointerP(QString& value);
    bool ReadCompactPointerI(QString& value);
    bool ReadCompactRecords(const QString& range, QString& value);

protected:
    QString FrameForLog(const QString& frame) override;
    QString ReplyForLog(const QString& reply) override;

private:
    bool WriteText(const QString& word, const QString& value) { return WriteParam(word + value); }
    bool ReadHexWord(const QString& word, int& value);
    bool ReadContains00(const QString& word, bool& on);
    // Length of the word that leads a secret-bearing frame, or 0.
    int SecretWordLength(const QString& command) const;

    Gen m_gen = Gen::Extended;
    // Set while the last logged frame carried a secret, for its reply.
    QString m_lastSecret;
    bool m_maskReplyValue = false;
};
