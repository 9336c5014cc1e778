/*
 * Sets up one settings page against a simulated device on a fake serial link, with the device
 * already identified, so page tests can read or write and then inspect the traffic. The
 * constructor starts the simulator and opens its port. It then builds the controller, identifies
 * with the default master key and clears the simulator log. Read and Write clear errors and the
 * log first, so Frames, Param and Errors reflect only the last page operation.
 */
#pragma once

#include "common/MsgFile.h"
#include "link/ComPortWorker.h"
#include "protocol/DeviceController.h"
#include "common/ProgramDefaults.h"
#include "sim/Simulator.h"

#include "support/FakeHost.h"
#include "support/RecordingLog.h"

#include <gtest/gtest.h>

// The message file the program ships.
inline const TMsgFile& ShippedMessages() {
    // A function-local static loads the file on the first call; every later call returns that same
    // parsed object.
    static const TMsgFile file = [] {
        TMsgFile f;
        f.LoadFromFile(QStringLiteral(VELKOR_SOURCE_DIR "/app/Messages.txt"));
        return f;
    }();
    return file;
}

// One page with its sequences and a simulated device of the given firmware,
// identified and ready.
template <class Page> struct SimPageRig {
    Simulator sim;
    TComPortWorker link{true};
    RecordingLog log;
    FakeHost host;
    TPageOperations operations;
    FakeClock clock;
    std::unique_ptr<TDeviceController> controller;
    Page page;
    int progressMax = -1;
    int progressSteps = 0;

    template <class... Args>
    SimPageRig(const char* firmware, void (*registerPage)(TPageOperations&), Args&&... pageArgs)
        : sim(Options(firmware)), page(std::forward<Args>(pageArgs)...) {
        registerPage(operations);
        QString error;
        EXPECT_TRUE(sim.Start(&error)) << error.toStdString();
        link.OpenPort(sim.PortName());
        controller = std::make_unique<TDeviceController>(link, &log, host, operations, clock);
        EXPECT_TRUE(controller->IdentifyDevice(QString::fromLatin1(defaults::kMasterKey)));
        // Installed after identification, so only progress from later page reads and writes is
        // recorded.
        host.onStep = [this](FakeProgress& p) {
            progressMax = p.max;
            progressSteps = p.position;
        };
        // Drops the identification traffic so frame checks see only page commands.
        sim.ClearLog();
    }
    static SimOptions Options(const char* firmware) {
        SimOptions o;
        o.firmware = firmware;
        o.latencyMs = 0;
        o.baud = 0;
        return o;
    }
    void Read() {
        controller->ClearErrors();
        sim.ClearLog();
        controller->ReadPage(page);
    }
    void Write() {
        controller->ClearErrors();
        sim.ClearLog();
        controller->WritePage(page);
    }
    // Frames as sent, without the carriage return (blanks kept).
    QStringList Frames() const {
        QStringList out;
        // Each frame is a copy, so trailing CR and LF can be chopped off it (for example "+v\r\n"
        // gives "+v"). Empty frames stay in the list.
        for (QString f : sim.ReceivedFrames()) {
            while (f.endsWith(QLatin1Char('\r')) || f.endsWith(QLatin1Char('\n')))
                f.chop(1);
            out << f;
        }
        return out;
    }
    QString Param(const char* word) const { return sim.Parameter(word).value_or("<none>"); }
    const QStringList& Errors() const { return controller->Errors(); }
    std::string ErrorText() const { return Errors().join("\n").toStdString(); }
};
