#pragma once

#include "q9/update/FirmwareImage.h"

#include <vector>

class Clock;
class TDeviceController;

// What the loader protocol shows while it runs; the update window through the
// worker thread, or the main window and log for an update from a file.
class TLoaderHost {
public:
    virtual ~TLoaderHost() = default;

    virtual bool StopRequested() const { return false; }
    virtual void ShowStatus(const QString& text) = 0;
    // One part of the progress bar, then the elapsed and remaining times.
    virtual void StepProgress() = 0;
    virtual void ShowElapsed() = 0;
    // Leaving is no longer possible once the device programs itself.
    virtual void DisableExit() {}
};

enum class LoaderResult {
    Done,
    NoLoader,
    EraseFailed,
    BlockFailed,
    FinishFailed,
    Stopped,
    LinkLost
};

// Every wait of the loader dialogue looks at the stop request at least this
// often, however long the device may take.
inline constexpr int kLoaderStopCheckMs = 100;

struct LoaderSettings {
    bool log = false;
    // The device programs its flash after "EE" and restarts.
    int programmingWaitMs = 60000;
};

// The boot loader's dialogue from "BL" to the end of the programming wait.
// A stop request is honoured before every exchange and every step shown, and
// within kLoaderStopCheckMs while waiting.
// Link failures raise as the device's exchanges do, and so does a line found
// gone while waiting.
LoaderResult RunLoader(TDeviceController& controller, const std::vector<firmware::Block>& blocks,
                       TLoaderHost& host, Clock& clock, const LoaderSettings& settings);
