#pragma once

#include <QDateTime>
#include <QString>

// One event as the device stores it, before either record layout shapes it.
struct HistoryEvent {
    enum class Source { Panel, Inputs, Device };
    // How the event left the device: through the ways, not yet, GPRS, LAN.
    enum Delivery { kWays = 0, kPending = 1, kGprs = 2, kLan = 3 };

    QDateTime time;
    QString contactId;  // 16 characters, check digit last
    quint32 number = 0; // global event number, never reused
    int delivery = kPending;
    quint8 ways = 0xFF; // bit k-1 clear: way k took the event
    Source source = Source::Panel;
};
