#pragma once

#include "gsm/link/Device.h"

#include <QDateTime>
#include <QList>
#include <QString>

#include <atomic>
#include <mutex>
#include <optional>

class TModem;
class TOutArray;
class TPageValues;

// The pages of the older program, by the forms' names that output targets use.
enum class TPage { Common, Channels, GPRS, Phones, History, Sh, Records, Debug };
QString FormName(TPage page);

// The device object of the older program: turns each request into the device's
// single-letter commands on the link thread and posts every result into the
// output queue. Values for writes come from the page values the user
// interface keeps.
class TDevRetranslator final : public TDevice {
public:
    static constexpr int kReplyTimeoutMs = 4500;
    static constexpr int kHistoryRangeTimeoutMs = 144000;
    static constexpr int kEraseTimeoutMs = 90000;
    static constexpr int kVersionAttempts = 3;
    static constexpr int kPasswordWaitMs = 2000;
    static constexpr int kPasswordSettleMs = 500;
    static constexpr int kSignalPeriodMs = 10000;
    static constexpr int kClockPeriodMs = 1000;
    static constexpr int kModemKeepAliveS = 5;
    static constexpr int kDirectKeepAliveS = 60;
    static constexpr quint32 kGroupDataGate = 11002006;
    static constexpr quint32 kMasterKeyGate = 11002999;
    static constexpr int kHistoryRows = 32;

    TDevRetranslator(TOutArray& out, TPageValues& values);

    // User-interface thread, before the link thread is resumed.
    void SetLink(TModem* link) { m_link = link; }
    void SetPassword(const QString& password);
    // User-interface thread, whenever the page tree changes.
    void SetCurrentPage(TPage page) { m_page.store(page); }
    TPage CurrentPage() const { return m_page.load(); }

    quint32 FirmwareVersion() const { return m_version.load(); }
    // 0 white, 1 blue (write confirmed), 2 red.
    int WriteIndicator() const { return m_indicator.load(); }
    void SetWriteIndicator(int value) { m_indicator.store(value); }
    bool HistoryCanGoBack() const { return m_canGoBack; }
    quint16 HistoryWindowStart() const { return m_windowStart; }

    void ReadPage() override;
    void WritePage() override;
    void ReadAll() override;
    void WriteAll() override;
    void ProcessRequest(quint8 code, int arg) override;

    // The reply's value: after the first ">" up to the next CR LF.
    static QString ValueOf(const QString& reply);
    // Hexadecimal digits only; nothing for an empty or foreign text.
    static std::optional<quint32> HexValue(const QString& text);
    // "yy/mm/dd,rest" shown as "dd.mm.yy,rest".
    static QString DisplayTime(const QString& deviceTime);
    // Date and time of a 32-character record; nothing when they do not convert.
    static std::optional<QDateTime> ParseRecordTime(const QString& record);
    static QChar ContactIdChecksum(const QString& fifteen);

    // History operations (public for the batch export).
    void ReadHistoryNewest();
    void ReadHistoryBack();
    void FillHistoryRows(const QString& reply, int start);

    // What the pages show of the device's replies, without a link.
    struct HistoryCell {
        int column;
        int row;
        QString text;
    };
    // The history grid's cells of a memory-lines reply, its first record in
    // row start + 1 and each next one a row higher; sentPointer is the last
    // delivered record (0xFFFF: none).
    static QList<HistoryCell> HistoryRowCells(const QString& reply, int start,
                                              quint16 sentPointer);
    struct ChannelValues {
        quint32 way;
        quint32 type;
        quint32 tries;
        quint32 pause;
        QString phone;
    };
    // A "+h0N" value: way and type nibbles, tries, pause (low byte first), phone.
    static std::optional<ChannelValues> DecodeChannel(const QString& value);
    // A "+nNN" value: the digits of source, code, partition and loop.
    static std::optional<QStringList> DecodeLoopEvent(const QString& value);

private:
    bool Stopped() const;
    QString Target(const QString& control) const;
    QString Target(TPage page, const QString& control) const;
    QString Value(TPage page, const QString& control) const;
    void Colour(const QString& target, const char* name);
    void Set(const QString& target, const QString& text);
    // One default exchange: "OK\r\n" within 4500 ms, one attempt.
    QString Send(const QString& command, int timeoutMs = kReplyTimeoutMs,
                 const QString& terminator = QStringLiteral("OK\r\n"));

    bool ExchangeAndMark(const QString& command, const QString& label, QString& value);
    bool ReadParam(const QString& edit, const QString& command, QString& value,
                   const QString& label);
    bool ReadNumber(const QString& edit, const QString& command, const QString& label);
    bool WriteParam(const QString& text, const QString& command, const QString& label);

    void Connect();
    void Poll();
    bool ReadClock(bool keepAlive);
    void ReadSignal();
    void FinishWrite();
    void SetDeviceTime();

    void ReadCommon();
    void WriteCommon();
    void ReadGprs();
    void WriteGprs();
    void ReadChannels();
    void WriteChannels();
    void ReadPhones();
    void WritePhones();
    void ReadLoops();
    void WriteLoops();
    void PostSeparator(bool leadingBlank);
    void ShowPage(TPage page);

    struct Ring {
        int writePointer = 0;
        int newest = 0;
        bool wrapped = false;
    };
    std::optional<Ring> ReadRing(bool newest);
    void ShowWindow(int end, int start, bool back);
    bool HistoryExchange(const QString& command, int timeoutMs, QString& reply);
    void HistoryFailed();
    std::optional<QDateTime> RecordTimeAt(quint16 index, bool* ok);
    void SetBackButton(bool enabled);
    void Records(quint8 code);
    void DebugRow(quint8 code, int row);

    TOutArray& m_out;
    TPageValues& m_values;
    TModem* m_link = nullptr;
    mutable std::mutex m_passwordMutex;
    QString m_password;
    std::atomic<TPage> m_page{TPage::Common};
    std::atomic<quint32> m_version{0};
    std::atomic<int> m_indicator{0};

    qint64 m_lastKeepAlive = 0;
    qint64 m_lastSignal = 0;
    qint64 m_lastClock = 0;
    int m_keepAliveS = kDirectKeepAliveS;

    quint16 m_sentPointer = 0xFFFF;
    bool m_canGoBack = false;
    quint16 m_windowStart = 0;
};
