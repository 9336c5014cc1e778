#pragma once

#include "gsm/protocol/DevSession.h"

// The settings pages' commands on the link thread. Each read posts the values
// and label colours it got; each write builds its commands from the page
// values and marks every label with its outcome.
class TDevPages {
public:
    explicit TDevPages(TDevSession& session) : m_s(session) {}

    // False for a page that holds no settings.
    bool Read(TPage page);
    void Write(TPage page);
    // The signal level and error rate of the common page, also polled.
    void ReadSignal();

private:
    struct Commands;
    static const Commands* Find(TPage page);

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

    TDevSession& m_s;
};
