#pragma once

#include "common/Clock.h"
#include "q9/protocol/ControllerHost.h"
#include "q9/protocol/DevVelkorQ9.h"
#include "q9/protocol/Firmware.h"
#include "q9/protocol/PageOperations.h"

#include <QStringList>

#include <functional>

#include <memory>

// Stands between the page controller and the device for one connection:
// identifies the device, dispatches page reads and writes by page class and
// firmware, collects the error list, drives the progress window and runs the
// device-wide commands. User-interface thread only.
class TDeviceController {
public:
    static constexpr int kVersionWaitMs = 3000;

    TDeviceController(TCommunication& link, TLogWriter* log, TControllerHost& host,
                      const TPageOperations& pages, Clock& clock = SystemClock());
    ~TDeviceController();

    // The board edition the user chose in the connection dialog; the battery
    // measurement default until the device tells its own.
    void SetAdcBoardChosen(bool chosen) { m_adcBoardChosen = chosen; }

    bool IdentifyDevice(const QString& masterKey);
    // Keep-alive of a modem connection; raises when the device changed firmware.
    bool CheckAlive();
    bool CheckMasterKey(const QString& key);
    QString HardwareText() const;
    static QString HardwareText(int processorKind, int flashKind, int hasAdc);

    void ReadPage(QObject& page);
    void WritePage(QObject& page);
    // A device operation outside the page dispatch (history paging): poll
    // timer off and a progress window of its own while it runs.
    void RunOperation(const std::function<void()>& operation);
    // The communication ways as the device holds them, read into the ways
    // page for the history; false when no reader is registered.
    bool ReadChannelsForHistory(ChannelLayout& layout);

    // False when the device did not confirm the erase.
    bool DeleteHistory();
    void SyncTime();
    void RebootPanel();
    void TestOutputsOn();
    void TestOutputsOff();
    void SaveToEeprom();

    void LogReading(const QString& name);
    void LogWriting(const QString& name);
    void AddReadError(const QString& name);
    void AddWriteError(const QString& name);
    void AddWriteErrorText(const QString& name, const QString& reason);
    void ClearErrors() { m_errors.clear(); }
    const QStringList& Errors() const { return m_errors; }

    // One step of a page sequence: logs "Читаю"/"Пишу" with the name, runs the
    // exchange, reports a failure under the name, then steps the progress
    // window (where "Отмена" takes effect). A write step may refuse its value
    // before any exchange by returning a reason.
    void ReadStep(const QString& name, const std::function<bool()>& exchange);
    void WriteStep(const QString& name, const std::function<bool(QString& reason)>& exchange);

    void ProgressStart(int count);
    // Stops the running page operation at its next step, as "Отмена" does.
    void CancelOperation();
    // Steps the bar; raises TStopException once the user pressed "Отмена".
    void ProgressStep();

    bool LoaderExecOnce(const QString& command, QString& reply, bool log,
                        const TDevice::ReplyWait& wait = {});
    bool LoaderExecLongRetry(const QString& command, QString& reply, bool log,
                             const TDevice::ReplyWait& wait = {});
    bool LoaderExecLongOnce(const QString& command, QString& reply, bool log,
                            const TDevice::ReplyWait& wait = {});

    // The firmware update runs these exchanges on a thread of its own.
    void MoveLinkToThread(QThread* thread) { m_link.MoveToThread(thread); }
    int ProcessorKind() const { return m_device->ProcessorKind; }

    TDevVelkorQ9& Device() { return *m_device; }
    const Firmware& GetFirmware() const { return m_firmware; }
    int VersionNumber() const { return m_firmware.V; }
    int BuildNumber() const { return m_firmware.B; }
    int HasAdc() const { return m_device->HasAdc; }
    int FlashKind() const { return m_device->FlashKind; }
    quint32 LastSendTick() const { return m_link.LastSendTick(); }
    Clock& GetClock() { return m_clock; }
    TControllerHost& Host() { return m_host; }

    // The history text dump runs while this stays set.
    bool KeepReading = true;

private:
    enum class PageDirection { Read, Write };
    void RunPage(QObject& page, PageDirection direction);
    // Steps 4 to 9 of identification; the failure message, or empty.
    QString IdentifyVersion(const QString& text, const QString& masterKey);
    void DecodePanelType(const QString& value);

    TCommunication& m_link;
    TControllerHost& m_host;
    const TPageOperations& m_pages;
    Clock& m_clock;
    std::unique_ptr<TDevVelkorQ9> m_device;
    std::unique_ptr<TProgress> m_progress;
    QStringList m_errors;
    Firmware m_firmware;
    bool m_adcBoardChosen = false;
};
