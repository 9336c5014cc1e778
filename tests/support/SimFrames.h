#pragma once

#include "sim/Simulator.h"

#include <QElapsedTimer>
#include <QStringList>
#include <QThread>

#include <functional>

// Waits in real time, up to ms, until the frames the simulated device has
// received satisfy done; false when they never do.
inline bool WaitForFrames(const Simulator& sim, int ms,
                          const std::function<bool(const QStringList& frames)>& done) {
    QElapsedTimer t;
    t.start();
    while (!done(sim.ReceivedFrames())) {
        if (t.elapsed() >= ms)
            return false;
        QThread::msleep(1);
    }
    return true;
}
