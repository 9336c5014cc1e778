#pragma once

#include "common/MsgFile.h"
#include "common/ProgramDefaults.h"
#include "q9/link/ComPortWorker.h"
#include "q9/protocol/DeviceController.h"
#include "sim/Simulator.h"

#include "support/FakeHost.h"
#include "support/RecordingLog.h"

#include <QApplication>
#include <QKeyEvent>

#include <gtest/gtest.h>

#include <memory>

// The message file the program ships.
inline const TMsgFile& ShippedMessages() {
    static const TMsgFile file = [] {
        TMsgFile f;
        f.LoadFromFile(QStringLiteral(VELKOR_SOURCE_DIR "/app/Messages.txt"));
        return f;
    }();
    return file;
}

// A simulated device of the given firmware that answers at once.
inline SimOptions FastSimOptions(const char* firmware) {
    SimOptions o;
    o.firmware = firmware;
    o.latencyMs = 0;
    o.baud = 0;
    return o;
}

// A settings page with its registered sequences and a simulated device of the
// given firmware, identified and ready.
template <class Page> struct SimPageRig {
    Simulator sim;
    TComPortWorker link{true};
    RecordingLog log;
    FakeHost host;
    TPageOperations operations;
    FakeClock clock;
    std::unique_ptr<TDeviceController> controller;
    Page page;
    int progressMax = -1;  // of the last operation
    int progressSteps = 0;

    template <class... Args>
    SimPageRig(const char* firmware, void (*registerPage)(TPageOperations&), Args&&... pageArgs)
        : sim(FastSimOptions(firmware)), page(std::forward<Args>(pageArgs)...) {
        registerPage(operations);
        QString error;
        EXPECT_TRUE(sim.Start(&error)) << error.toStdString();
        link.OpenPort(sim.PortName());
        controller = std::make_unique<TDeviceController>(link, &log, host, operations, clock);
        EXPECT_TRUE(controller->IdentifyDevice(QString::fromLatin1(defaults::kMasterKey)));
        host.onStep = [this](FakeProgress& p) {
            progressMax = p.max;
            progressSteps = p.position;
        };
        sim.ClearLog();
    }
    void Read() {
        controller->ClearErrors();
        sim.ClearLog();
        progressSteps = 0;
        controller->ReadPage(page);
    }
    void Write() {
        controller->ClearErrors();
        sim.ClearLog();
        progressSteps = 0;
        controller->WritePage(page);
    }
    // Frames as sent, without the line end (blanks kept).
    QStringList Frames() const {
        QStringList out;
        for (QString f : sim.ReceivedFrames()) {
            while (f.endsWith(QLatin1Char('\r')) || f.endsWith(QLatin1Char('\n')))
                f.chop(1);
            out << f;
        }
        return out;
    }
    QString Param(const QString& word) const { return sim.Parameter(word).value_or("<none>"); }
    const QStringList& Errors() const { return controller->Errors(); }
    std::string ErrorText() const { return Errors().join("\n").toStdString(); }
};

// Types the text key by key as a keyboard would, Cyrillic included.
inline void TypeText(QWidget* widget, const QString& text) {
    for (QChar c : text) {
        QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QString(c));
        QApplication::sendEvent(widget, &press);
        QKeyEvent release(QEvent::KeyRelease, Qt::Key_unknown, Qt::NoModifier, QString(c));
        QApplication::sendEvent(widget, &release);
    }
}
