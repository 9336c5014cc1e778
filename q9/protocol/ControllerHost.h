#pragma once

#include <QString>

#include <memory>

// The progress window of one page operation, as the controller drives it.
class TProgress {
public:
    virtual ~TProgress() = default;

    // Cancel flag cleared, position 0 of count.
    virtual void Start(int count) = 0;
    virtual bool Cancelled() const = 0;
    virtual void ProcessMessages() = 0;
    virtual void Show() = 0;
    virtual void StepIt() = 0;
    virtual void Hide() = 0;
    // As "Отмена": the next step stops the operation.
    virtual void Cancel() = 0;
    // A command is with the device: the moment to draw what the last step changed.
    virtual void Idle() {}
};

// What the device controller needs of the main window: its poll timer, status
// bar, cursor, message boxes and progress window. Keeps the controller free of
// widgets, so it runs in tests and in batch mode too.
class TControllerHost {
public:
    enum StatusPanel { PortPanel = 0, VersionPanel = 1, HardwarePanel = 3 };

    virtual ~TControllerHost() = default;

    // The 8-second poll that keeps a modem connection alive.
    virtual void SetPollTimer(bool on) = 0;
    virtual void SetStatusText(int panel, const QString& text) = 0;
    // 1 when the board measures the battery charge.
    virtual void SetBatteryMode(int mode) = 0;
    virtual void SetBusyCursor(bool busy) = 0;
    virtual void ShowWarning(const QString& text) = 0;
    virtual std::unique_ptr<TProgress> CreateProgress() = 0;
};
