#pragma once

#include <QString>
#include <QStringList>

class QThread;

// A text link to the device. Sends a text and waits, up to a time-out in
// milliseconds, for an expected text in what comes back. Replies are never
// parsed here; a reply argument receives whatever arrived.
class TCommunication {
public:
    virtual ~TCommunication() = default;

    virtual int GetTimeout() const = 0;
    // Millisecond tick of the last transmission; 0 before the first.
    virtual quint32 LastSendTick() const { return 0; }
    virtual bool Send(const QString& text) = 0;
    virtual bool WaitFor(QString& reply, const QString& text, int ms) = 0;
    // As WaitFor, but "ERROR" or "IGN" in the input ends the wait with false.
    virtual bool WaitReply(QString& reply, const QString& expected, int ms) = 0;
    // True once one read of input holds any of the texts.
    virtual bool WaitAny(QString& reply, const QStringList& texts, int ms) = 0;
    // A link is used by one thread at a time; the thread that uses it now
    // hands it to the next one.
    virtual void MoveToThread(QThread*) {}

    virtual bool WaitReplyDefault(QString& reply, const QString& expected) {
        return WaitReply(reply, expected, GetTimeout());
    }
    virtual bool WaitAnyDefault(QString& reply, const QStringList& texts) {
        return WaitAny(reply, texts, GetTimeout());
    }
    virtual bool CheckFor(const QString& text, int ms) {
        QString scratch;
        return WaitFor(scratch, text, ms);
    }
    virtual bool CheckReply(const QString& expected, int ms) {
        QString scratch;
        return WaitReply(scratch, expected, ms);
    }
    virtual bool CheckAny(const QStringList& texts, int ms) {
        QString scratch;
        return WaitAny(scratch, texts, ms);
    }
    virtual bool CheckReplyDefault(const QString& expected) {
        QString scratch;
        return WaitReplyDefault(scratch, expected);
    }
    virtual bool CheckAnyDefault(const QStringList& texts) {
        QString scratch;
        return WaitAnyDefault(scratch, texts);
    }
};
