#pragma once

#include "q9/link/Communication.h"

#include <QStringList>

#include <functional>
#include <vector>

// A link without a port: records what is sent and the waits asked for, and
// answers each frame through a script (by default: nothing, so waits fail).
class ScriptedLink final : public TCommunication {
public:
    // Given the frame sent, the reply text; an empty text fails the wait.
    std::function<QString(const QString& frame)> answer;
    bool sendResult = true;
    std::vector<int> waits;
    QStringList sent;

    // Every frame gets "reply" and succeeds.
    void AnswerAll(const QString& reply) {
        answer = [reply](const QString&) { return reply; };
    }

    int GetTimeout() const override { return 5000; }
    bool Send(const QString& text) override {
        sent << text;
        return sendResult;
    }
    bool WaitFor(QString& reply, const QString& text, int ms) override {
        return WaitReply(reply, text, ms);
    }
    bool WaitReply(QString& reply, const QString& expected, int ms) override {
        waits.push_back(ms);
        reply = answer && !sent.isEmpty() ? answer(sent.back()) : QString();
        return !reply.isEmpty() && reply.contains(expected) && !reply.contains(QLatin1String("NOK")) &&
               !reply.contains(QLatin1String("ERROR"));
    }
    bool WaitAny(QString&, const QStringList&, int) override { return false; }
};
