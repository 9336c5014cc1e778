#pragma once

#include <QByteArray>
#include <QString>

#include <vector>

// The GSM modem between the line and the device. In command state it answers
// AT command lines; once a call is up and online, frames go to the device.
// Holds no lock and does no I/O: the simulator serialises its use.
class ModemStage {
public:
    // Answers as a modem words them (verbose results, no echo).
    static constexpr char kConnect[] = "CONNECT 9600";

    struct Answer {
        QByteArray reply;      // empty: nothing is sent
        bool dialling = false; // the reply comes after the dial delay
        QString note;
    };

    explicit ModemStage(QString registration = QStringLiteral(" 0,1"));

    // During a call and not escaped from it: frames reach the device.
    bool Online() const { return m_online; }
    bool InCall() const { return m_inCall; }

    // A line received in command state, without its terminator. Whatever
    // precedes "AT" is noise; a line without "AT" is ignored.
    Answer Command(const QByteArray& line);
    // "+++" with its guard times: back to command state, the call kept.
    Answer Escape();
    // The far end drops the call; nothing when no call is up.
    Answer DropCall();

    // The text after "+CREG:" as sent, blanks included, e.g. " 0,1" or "0, 5".
    void SetRegistration(const QString& afterColon) { m_registration = afterColon; }
    // The next times (<= 0: every) lines of that command are answered with the
    // result instead of being obeyed; a "CONNECT" result to "ATD" or "ATO"
    // still brings the call up.
    void SetResult(const QString& command, const QString& result, int times);
    void ClearResults() { m_results.clear(); }

    // What a command line is known by: upper case without blanks, and every
    // dial "ATD" whatever the number.
    static QString CommandKey(const QString& command);

private:
    struct Result {
        QString key;
        QString text;
        int times;
    };

    Answer Obey(const QString& key);
    Answer Injected(const QString& key, const QString& text);
    void SetCall(bool up);

    QString m_registration;
    std::vector<Result> m_results;
    bool m_inCall = false;
    bool m_online = false;
};
