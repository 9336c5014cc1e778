#pragma once

#include "common/Clock.h"
#include "sim/BootLoader.h"
#include "sim/DeviceClock.h"
#include "sim/FirmwareVersion.h"
#include "sim/HistoryRing.h"
#include "sim/ParameterTable.h"
#include "sim/SimOptions.h"

#include <QByteArray>
#include <QString>

#include <memory>
#include <optional>

class IniFile;

// What the device does with one frame.
struct DeviceReply {
    QByteArray bytes; // empty: the device says nothing
    int busyMs = 0;   // work it does before the reply goes out
    QString note;     // why there is no reply, for the frame log
};

// The communicator without its line: takes one frame at a time and answers as
// the firmware would. No I/O and no threads; time comes from the given clock.
class DeviceModel {
public:
    // The options' firmware text must parse (FirmwareVersion::Parse).
    DeviceModel(const SimOptions& options, Clock& clock);
    ~DeviceModel();

    // One frame as received, without its terminator, Windows-1251.
    DeviceReply Handle(const QByteArray& frame);

    const FirmwareVersion& Firmware() const { return m_firmware; }
    // The device restarts into another firmware; false for a text that is no version.
    bool SetFirmware(const QString& text);
    quint8 PanelType() const { return m_panelType; }

    // The parameter table of the running firmware's generation.
    ParameterTable& Parameters();
    const ParameterTable& Parameters() const;
    std::optional<QString> Parameter(const QString& word) const;
    // As a write from the wire: false when the device would answer ERROR.
    bool SetParameter(const QString& word, const QString& value);

    DeviceClock& Time() { return m_clock; }
    const DeviceClock& Time() const { return m_clock; }
    HistoryRing& History() { return *m_history; }
    const HistoryRing& History() const { return *m_history; }
    const BootLoader& Loader() const { return m_loader; }
    BootLoader& Loader() { return m_loader; }
    quint8 Outputs() const { return m_outputs; }
    bool Restarting() const;

    // True once since the last call when a frame changed what the state file keeps.
    bool TakeChanged();
    void Save(IniFile& ini) const;
    void Load(const IniFile& ini);

private:
    DeviceReply Serve(const QString& command);
    DeviceReply ServeLoader(const QString& command);
    std::optional<DeviceReply> ServeCommand(const QString& command);
    DeviceReply ServeParameter(const QString& command);

    DeviceReply Version() const;
    DeviceReply SetClock(const QString& arg);
    DeviceReply Signal() const;
    DeviceReply Restart();
    DeviceReply Erase();
    DeviceReply CheckKey(const QString& arg) const;
    DeviceReply SwitchOutputs(const QString& arg);
    DeviceReply ExtendedRecord(const QString& arg) const;
    DeviceReply CompactRecords(const QString& arg) const;
    DeviceReply EnterLoader();

    // The object number, which is the account of the device's own events.
    QString Account() const;
    void RestartFor(int ms);
    // count events written; wrapped puts a full ring before them.
    void MakeHistory(qint64 count, bool wrapped);

    const SimOptions m_options;
    Clock& m_time;
    FirmwareVersion m_firmware;
    quint8 m_panelType;
    ParameterTable m_extended{Generation::Extended};
    ParameterTable m_compact{Generation::Compact};
    DeviceClock m_clock;
    std::unique_ptr<HistoryRing> m_history;
    BootLoader m_loader;
    qint64 m_loaderSeenMs = 0;
    qint64 m_silentUntilMs = -1;
    quint8 m_outputs = 0;
    bool m_changed = false;
};
