#pragma once

#include "q9/link/ComPortWorker.h"
#include "q9/protocol/DeviceController.h"
#include "sim/Simulator.h"
#include "q9/update/FirmwareImage.h"

#include "support/FakeHost.h"
#include "support/FastClock.h"
#include "support/RecordingLog.h"

#include <gtest/gtest.h>

// A device controller identified on the simulator, with the loader's slow
// steps at no cost: the device erases and programs at once, and the fixed
// waits pass on a compressed clock.
struct UpdateRig {
    Simulator sim;
    FastClock clock;
    TComPortWorker link{true, MakeSystemSerialPort(), clock};
    RecordingLog log;
    FakeHost host;
    TPageOperations pages;
    TDeviceController controller{link, &log, host, pages, clock};

    explicit UpdateRig(const QString& firmware = QStringLiteral("REV 11.004.300"))
        : sim(Options(firmware)) {
        QString error;
        EXPECT_TRUE(sim.Start(&error)) << error.toStdString();
        link.OpenPort(sim.PortName());
        EXPECT_TRUE(controller.IdentifyDevice(QStringLiteral("1234")));
        sim.ClearLog();
    }

    static SimOptions Options(const QString& firmware) {
        SimOptions o;
        o.firmware = firmware;
        o.latencyMs = 0;
        o.baud = 0;
        o.flashEraseMs = 0;
        o.flashWriteMs = 0;
        o.restartMs = 0;
        return o;
    }

    // Received frames without the leading "+" and terminator.
    QStringList Frames() const {
        QStringList frames = sim.ReceivedFrames();
        for (QString& f : frames)
            f = f.trimmed().mid(1);
        return frames;
    }
};

// An image of rows 16-byte records from 0000 whose row 1 carries the version text.
inline QStringList SmallImage(int rows, const QByteArray& version = "REV 11.004.399") {
    QStringList image{QString::fromLatin1(version)};
    for (int row = 0; row < rows; ++row) {
        QByteArray data(16, char(row * 13 + 1));
        if (row == 1)
            data = version.leftJustified(16, '\0');
        quint8 sum = 16 + quint8(row * 16 >> 8) + quint8(row * 16);
        for (char b : data)
            sum += quint8(b);
        image << ":10" + QStringLiteral("%1").arg(row * 16, 4, 16, QLatin1Char('0')).toUpper() +
                     "00" + QString::fromLatin1(data.toHex().toUpper()) +
                     QStringLiteral("%1").arg(quint8(-sum), 2, 16, QLatin1Char('0')).toUpper();
    }
    return image;
}

// The data bytes of an image, as the device stores them.
inline QByteArray ImageCode(const QStringList& image) {
    QByteArray code;
    for (qsizetype i = 1; i < image.size(); ++i)
        code += QByteArray::fromHex(image[i].mid(9, image[i].size() - 11).toLatin1());
    return code;
}
