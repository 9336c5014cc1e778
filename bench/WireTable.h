#pragma once

// The wire table shared by both programs' wire benchmarks: a command measured
// against the simulated device's frame log, and where the program's own time
// went between the device's replies and its next frames.

#include "sim/Simulator.h"

#include <QElapsedTimer>
#include <QString>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

namespace wire {

constexpr int kBaud = 19200;
constexpr int kBitsPerByte = 10;
constexpr int kLatencyMs = 20;

inline double WireMs(qint64 bytes) {
    return 1000.0 * double(bytes) * kBitsPerByte / kBaud;
}

// One gap: from a reply's last byte on the line to the program's next frame.
struct Gap {
    double ms;
    QByteArray next; // the frame that ended it
};

struct Row {
    std::string name;
    double measuredMs = 0;
    // Both directions' bytes on the line plus the device's waits.
    double boundMs = 0;
    // The strict bound: the device's own bytes and waits only. The program's
    // frames cost nothing on a pseudo-terminal, so all above it is ours.
    double strictMs = 0;
    // From the start to the first frame, and from the last reply to the end.
    double leadMs = 0;
    double tailMs = 0;
    std::vector<Gap> gaps;
    // The simulated device's own lateness over its latency and line time
    // (its sleeps wake late): counted in the measured time, not in the bound,
    // and none of the program's doing.
    double deviceLagMs = 0;
};

// Runs the command with the device's log cleared and measures it against what
// crossed the line; fixedMs is a wait of the device's own (a flash erase).
inline Row Measure(Simulator& sim, const std::string& name, const std::function<void()>& command,
                   double fixedMs = 0) {
    sim.ClearLog();
    const qint64 startUs = sim.LogNowUs();
    QElapsedTimer t;
    t.start();
    command();
    const double measured = double(t.nsecsElapsed()) / 1e6;
    const qint64 endUs = sim.LogNowUs();
    Row row;
    row.name = name;
    row.measuredMs = measured;
    qint64 bytes = 0;
    qint64 replyBytes = 0;
    int replies = 0;
    qint64 lastDoneUs = -1;
    qint64 lastFrameUs = -1;
    bool first = true;
    for (const FrameLogEntry& e : sim.Log()) {
        if (e.kind == FrameLogEntry::Kind::Note || e.us > endUs)
            continue;
        bytes += e.bytes.size();
        if (e.kind == FrameLogEntry::Kind::Sent) {
            ++replies;
            replyBytes += e.bytes.size();
            if (e.doneUs >= 0) {
                lastDoneUs = e.doneUs;
                row.deviceLagMs += double(e.doneUs - e.us) / 1000 - WireMs(e.bytes.size());
            }
            if (lastFrameUs >= 0)
                row.deviceLagMs += double(e.us - lastFrameUs) / 1000 - kLatencyMs;
            lastFrameUs = -1;
            continue;
        }
        lastFrameUs = e.us;
        if (first)
            row.leadMs = double(e.us - startUs) / 1000;
        else if (lastDoneUs >= 0)
            row.gaps.push_back(Gap{double(e.us - lastDoneUs) / 1000, e.bytes});
        first = false;
        lastDoneUs = -1;
    }
    if (lastDoneUs >= 0)
        row.tailMs = double(endUs - lastDoneUs) / 1000;
    const double waits = kLatencyMs * replies + fixedMs;
    row.boundMs = WireMs(bytes) + waits;
    row.strictMs = WireMs(replyBytes) + waits;
    return row;
}

inline void PrintTable(const std::vector<Row>& rows) {
    // Padded by characters, not bytes: the page names are Cyrillic.
    auto padded = [](const std::string& text, int width) {
        return QString::fromStdString(text).leftJustified(width).toStdString();
    };
    std::printf("%s %12s %12s %7s %12s %7s\n", padded("exchange", 44).c_str(), "measured ms",
                "bound ms", "ratio", "strict ms", "ratio");
    for (const Row& r : rows)
        std::printf("%s %12.1f %12.1f %7.3f %12.1f %7.3f\n", padded(r.name, 44).c_str(),
                    r.measuredMs, r.boundMs, r.measuredMs / r.boundMs, r.strictMs,
                    r.measuredMs / r.strictMs);
}

// Where the time above the strict bound went in the rows named: the
// program's gaps between a reply and the next frame (median, 90th
// percentile, largest and the frame after it), its time to the first frame
// and after the last reply, the simulated device's own lateness, and the
// program's share over the strict bound in per cent.
inline void PrintGaps(const std::vector<Row>& rows, const std::function<bool(const Row&)>& which) {
    std::printf(
        "%s %6s %8s %8s %8s %8s %8s %8s %7s  %s\n",
        QString(QStringLiteral("program's own time, ms")).leftJustified(44).toStdString().c_str(),
        "gaps", "sum", "median", "p90", "lead", "tail", "device", "ours %",
        "largest gap (before frame)");
    for (const Row& r : rows) {
        if (!which(r) || r.gaps.empty())
            continue;
        std::vector<Gap> sorted = r.gaps;
        std::sort(sorted.begin(), sorted.end(),
                  [](const Gap& a, const Gap& b) { return a.ms < b.ms; });
        double sum = 0;
        for (const Gap& g : sorted)
            sum += g.ms;
        const Gap& largest = sorted.back();
        const QByteArray frame = largest.next.trimmed().left(24);
        const double ours = 100.0 * (sum + r.leadMs + r.tailMs) / r.strictMs;
        std::printf("%s %6zu %8.1f %8.2f %8.2f %8.1f %8.1f %8.1f %7.2f  %.1f (%s)\n",
                    QString::fromStdString(r.name).leftJustified(44).toStdString().c_str(),
                    sorted.size(), sum, sorted[sorted.size() / 2].ms,
                    sorted[sorted.size() * 9 / 10].ms, r.leadMs, r.tailMs, r.deviceLagMs, ours,
                    largest.ms, frame.constData());
    }
}

inline bool IsAllRow(const Row& r) {
    return r.name.find(" read all") != std::string::npos ||
           r.name.find(" write all") != std::string::npos;
}

} // namespace wire
