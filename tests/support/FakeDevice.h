#pragma once

#include "FakeSerialPort.h"

#include <QStringList>

#include <functional>
#include <map>

// A scripted communicator behind a fake port, optionally with a modem in
// front: answers "v", "typepan" and "id", the AT dialogue and "ATD", and
// every other frame with its scripted reply or plain OK. Records the frames.
struct FakeDevice {
    QByteArray version = "REV 11.004.335";
    QByteArray panelType = "C7";
    QByteArray masterKey = "1234";
    std::map<QByteArray, QByteArray> replies;  // by whole frame
    QStringList frames;

    void Serve(FakeSerialPort& port) {
        port.SetResponder([this, &port](const QByteArray& frame) {
            frames << QString::fromLatin1(frame);
            const QByteArray reply = Answer(frame);
            if (!reply.isEmpty())
                port.QueueInput(reply, 10);
        });
    }

    QByteArray Answer(const QByteArray& frame) const {
        if (const auto it = replies.find(frame); it != replies.end())
            return it->second;
        if (frame == "+v\r" || frame == "+v\r\n")
            return ">" + version + "\r\nOK\r\n";
        if (frame == "+typepan\r")
            return ">" + panelType + "\r\nOK\r\n";
        if (frame.startsWith("+id"))
            return frame == "+id" + masterKey + "\r" ? "OK\r\n" : "NOK\r\n";
        if (frame == "AT+CREG?\r\n")
            return "\r\n+CREG: 0,1\r\n\r\nOK\r\n";
        if (frame.startsWith("ATD"))
            return "\r\nCONNECT 9600\r\n";
        if (frame == "+++" || frame.startsWith("ATH"))
            return {};
        return "\r\nOK\r\n";
    }
};
