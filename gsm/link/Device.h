#pragma once

#include <QtGlobal>

// The device object the link thread drives; everything runs on that thread.
class TDevice {
public:
    virtual ~TDevice() = default;
    virtual void ReadPage() = 0;
    virtual void WritePage() = 0;
    virtual void ReadAll() = 0;
    virtual void WriteAll() = 0;
    // arg: the row of a debug-page request, 0 otherwise.
    virtual void ProcessRequest(quint8 code, int arg) = 0;
};
