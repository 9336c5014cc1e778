#pragma once

#include "common/Clock.h"
#include "sim/ContactIdGen.h"
#include "sim/DeviceClock.h"
#include "sim/DeviceModel.h"
#include "sim/SimOptions.h"

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QString>

#include <optional>

// The older communicator without its line. Strict as its firmware: fixed hex
// widths, a NUL after a short text and none after a full one, the master key
// only on firmware that has one.
class LegacyDevice {
public:
    static constexpr quint32 kMasterKeyGate = 11002999;
    static constexpr quint32 kGroupDataGate = 11002006;

    // A settings parameter the device keeps, and the form a write gives it.
    struct Parameter {
        enum class Kind {
            Text,         // a text field: NUL after a shorter text, none after a full one
            Hex,          // upper-case hex digits, exactly size of them
            Digits,       // decimal digits, exactly size of them
            FreeText,     // any text without NUL, taken as sent; empty is a read
            Channel,      // 12 hex digits (5-8 "0000") and a text field of size
            LoopEvent,    // size decimal digits, the last one not kept
            LoopSettings, // hex2 with bit 6 set; the state byte after it is the device's own
        };
        QString word; // the command without its "+": "G", "h03", "n01", "z01"
        Kind kind;
        int size;
    };
    // The settings parameters of this firmware, as its writes check them.
    static QList<Parameter> Parameters(quint32 version);

    LegacyDevice(const LegacyOptions& options, const QString& masterKey, Clock& clock);

    DeviceReply Handle(const QByteArray& frame);

    quint32 Version() const { return m_version; }
    std::optional<QString> Value(const QString& command) const;
    void SetValue(const QString& command, const QString& value) { m_values.insert(command, value); }
    QString Record(int index) const;
    void SetRecord(int index, const QString& record) { m_written.insert(index, record); }
    int WritePointer() const { return m_writePointer; }
    int SentPointer() const { return m_sentPointer; }
    void SetWritePointer(int p) { m_writePointer = p % m_options.ringSize; }
    bool LoggedIn() const { return m_loggedIn; }
    DeviceClock& Time() { return m_clock; }

private:
    DeviceReply Serve(const QByteArray& frame);
    DeviceReply Read(const QString& command, const QString& prefix) const;
    DeviceReply WriteText(const QString& command, const QByteArray& arg, int size);
    DeviceReply WriteHex(const QString& command, const QByteArray& arg, int digits);
    DeviceReply Channel(const QByteArray& frame);
    DeviceReply LoopEvent(const QByteArray& frame);
    DeviceReply Records(const QByteArray& arg);
    QString RecordLine(int index) const;

    const LegacyOptions m_options;
    const QString m_masterKey;
    quint32 m_version = 0;
    DeviceClock m_clock;
    ContactIdGen m_events;
    QHash<QString, QString> m_values;
    QHash<int, QString> m_written;
    bool m_erased = false;
    int m_writePointer = 0;
    int m_sentPointer = 0;
    int m_nextRead = 0;
    bool m_loggedIn = false;
};
