#pragma once

#include "q9/link/ComPortWorker.h"
#include "q9/protocol/DeviceController.h"
#include "q9/update/FirmwareImage.h"
#include "sim/Simulator.h"

#include "support/FakeHost.h"
#include "support/RecordingLog.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QThread>

#include <algorithm>
#include <atomic>
#include <functional>

// Real time compressed tenfold, as FastClock, but safe to share between the
// worker and the window's thread, and counting every millisecond slept on it.
class RigClock final : public Clock {
public:
    static constexpr int kCompression = 10;

    qint64 ElapsedMs() const override { return m_real.ElapsedMs() + m_skipped.load(); }
    void Sleep(int ms) override { Pass(ms); }
    void SleepProcessingEvents(int ms) override {
        QCoreApplication::processEvents();
        Pass(ms);
    }
    QDateTime Now() const override { return m_real.Now().addMSecs(m_skipped.load()); }
    qint64 Slept() const { return m_slept.load(); }

private:
    void Pass(int ms) {
        if (ms <= 0)
            return;
        m_slept += ms;
        const unsigned long realUs = std::max(200UL, 1000UL * unsigned(ms) / kCompression);
        QThread::usleep(realUs);
        m_skipped += std::max<qint64>(0, ms - qint64(realUs / 1000));
    }

    RealClock m_real;
    std::atomic<qint64> m_skipped{0};
    std::atomic<qint64> m_slept{0};
};

// A device controller identified on the simulator, with the loader's slow
// steps at no cost: the device erases and programs at once, and the fixed
// waits pass on a compressed clock.
struct UpdateRig {
    Simulator sim;
    RigClock clock;
    TComPortWorker link{true, MakeSystemSerialPort(), clock};
    RecordingLog log;
    FakeHost host;
    TPageOperations pages;
    TDeviceController controller{link, &log, host, pages, clock};

    explicit UpdateRig(const QString& firmware = QStringLiteral("REV 11.004.300"),
                       const std::function<void(SimOptions&)>& device = {})
        : sim(Options(firmware, device)) {
        QString error;
        EXPECT_TRUE(sim.Start(&error)) << error.toStdString();
        link.OpenPort(sim.PortName());
        EXPECT_TRUE(controller.IdentifyDevice(QStringLiteral("1234")));
        sim.ClearLog();
    }

    static SimOptions Options(const QString& firmware,
                              const std::function<void(SimOptions&)>& device = {}) {
        SimOptions o;
        o.firmware = firmware;
        o.latencyMs = 0;
        o.baud = 0;
        o.flashEraseMs = 0;
        o.flashWriteMs = 0;
        o.restartMs = 0;
        if (device)
            device(o);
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
