#pragma once

#include <QString>

#include <atomic>

class TModem;
class TOutArray;
class TPageValues;

// The pages of the older program, by the forms' names that output targets use.
enum class TPage { Common, Channels, GPRS, Phones, History, Sh, Records, Debug };
QString FormName(TPage page);

// What a user typed never ends a frame early.
QString NoLineBreaks(QString text);

// One connection's link-thread side that the page commands, the history and
// the debug requests share: the link, the output queue, the page values the
// user interface keeps, and the exchanges they all make. Only the page and
// the firmware version are read from the user-interface thread too.
class TDevSession {
public:
    static constexpr int kReplyTimeoutMs = 4500;
    // Firmware above these numbers has the group data and the master key.
    static constexpr quint32 kGroupDataGate = 11002006;
    static constexpr quint32 kMasterKeyGate = 11002999;
    static constexpr const char* kBlue = "clBlue";
    static constexpr const char* kRed = "clRed";
    static constexpr const char* kWindowText = "clWindowText";

    TDevSession(TOutArray& out, TPageValues& values) : m_out(out), m_values(values) {}

    // User-interface thread, before the link thread is resumed.
    void SetLink(TModem* link) { m_link = link; }
    bool HasLink() const { return m_link != nullptr; }
    TModem& Link() { return *m_link; }
    TOutArray& Out() { return m_out; }
    TPageValues& Values() { return m_values; }

    void SetPage(TPage page) { m_page.store(page); }
    TPage Page() const { return m_page.load(); }
    void SetVersion(quint32 number) { m_version.store(number); }
    quint32 Version() const { return m_version.load(); }

    // No link, or the link is ending: nothing more is sent.
    bool Stopped() const;
    // "form/control" on the current page or on the one given.
    QString Target(const QString& control) const;
    QString Target(TPage page, const QString& control) const;
    // The text the user interface holds for a control.
    QString Value(TPage page, const QString& control) const;
    void Colour(const QString& target, const char* name);
    void Set(const QString& target, const QString& text);

    // One default exchange: "OK\r\n" within 4500 ms, one attempt.
    QString Send(const QString& command, int timeoutMs = kReplyTimeoutMs,
                 const QString& terminator = QStringLiteral("OK\r\n"));
    // A reply that came and is no refusal.
    bool Accepted(const QString& reply);
    // One exchange with its label black while it runs, blue when answered and
    // red otherwise; value is the reply's value.
    bool ExchangeAndMark(const QString& command, const QString& label, QString& value);
    bool ReadParam(const QString& edit, const QString& command, QString& value,
                   const QString& label);
    // A hex reply shown in decimal.
    bool ReadNumber(const QString& edit, const QString& command, const QString& label);
    // An empty text cannot be written (the bare command reads): its label turns red.
    bool WriteParam(const QString& text, const QString& command, const QString& label);

private:
    TOutArray& m_out;
    TPageValues& m_values;
    TModem* m_link = nullptr;
    std::atomic<TPage> m_page{TPage::Common};
    std::atomic<quint32> m_version{0};
};
