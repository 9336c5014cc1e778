#pragma once

#include "gsm/link/Device.h"
#include "gsm/protocol/DevHistory.h"
#include "gsm/protocol/DevPages.h"
#include "gsm/protocol/DevSession.h"

#include <QString>

#include <atomic>
#include <mutex>

class TModem;
class TOutArray;
class TPageValues;

// The device object of the older program: the link thread hands it each
// request; it connects, keeps the line alive, and sends the request to the
// page commands, the history or the debug rows. Every result goes to the
// output queue; values for writes come from the page values the user
// interface keeps.
class TDevRetranslator final : public TDevice {
public:
    static constexpr int kVersionAttempts = 3;
    static constexpr int kPasswordWaitMs = 2000;
    static constexpr int kPasswordSettleMs = 500;
    static constexpr int kSignalPeriodMs = 10000;
    static constexpr int kClockPeriodMs = 1000;
    // Between requests: the idle poll's pause, cut short by a request.
    static constexpr int kIdleMs = 10;
    static constexpr int kModemKeepAliveS = 5;
    static constexpr int kDirectKeepAliveS = 60;

    TDevRetranslator(TOutArray& out, TPageValues& values);

    // User-interface thread, before the link thread is resumed.
    void SetLink(TModem* link) { m_s.SetLink(link); }
    void SetPassword(const QString& password);
    // User-interface thread, whenever the page tree changes.
    void SetCurrentPage(TPage page) { m_s.SetPage(page); }
    TPage CurrentPage() const { return m_s.Page(); }

    quint32 FirmwareVersion() const { return m_s.Version(); }
    // 0 white, 1 blue (write confirmed), 2 red.
    int WriteIndicator() const { return m_indicator.load(); }
    void SetWriteIndicator(int value) { m_indicator.store(value); }
    TDevHistory& History() { return m_history; }

    void ReadPage() override;
    void WritePage() override;
    void ReadAll() override;
    void WriteAll() override;
    void ProcessRequest(quint8 code, int arg) override;

private:
    TModem& Link() { return m_s.Link(); }
    void Connect();
    void Poll();
    bool ReadClock(bool keepAlive);
    void FinishWrite();
    void SetDeviceTime();
    void PostSeparator(bool leadingBlank);
    void ShowPage(TPage page);

    TDevSession m_s;
    TDevPages m_pages;
    TDevHistory m_history;
    mutable std::mutex m_passwordMutex;
    QString m_password;
    std::atomic<int> m_indicator{0};

    qint64 m_lastKeepAlive = 0;
    qint64 m_lastSignal = 0;
    qint64 m_lastClock = 0;
    int m_keepAliveS = kDirectKeepAliveS;
};
