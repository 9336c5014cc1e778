// VelkorGSM's exchanges against the line: its read-all and write-all requests
// through the link thread, against the simulated older device paced at 19200
// baud, measured as bench/WireBench.cpp measures VelkorQ9. A program of its
// own: the two programs' classes share names. Run by bench/run.sh.

#include "common/Clock.h"
#include "gsm/link/Modem.h"
#include "gsm/link/OutArray.h"
#include "gsm/link/PageValues.h"
#include "gsm/protocol/DevRetranslator.h"

#include "WireTable.h"

#include <QCoreApplication>
#include <QThread>

#include <cstdio>
#include <memory>

namespace {

constexpr int kConnectWaitMs = 20000;
// How often the measuring thread looks at the link; the link thread never
// waits on it, so this only rounds the measured end.
constexpr int kLookUs = 100;

// The older program's engine on a paced line, its output queue taken as the
// batch mode takes it.
class GsmBench {
public:
    explicit GsmBench(const char* firmware) : m_sim(Options(firmware)) {
        QString error;
        if (!m_sim.Start(&error)) {
            std::fprintf(stderr, "%s\n", error.toStdString().c_str());
            return;
        }
        m_device.SetCurrentPage(TPage::Records); // a page without idle polling
        m_link = std::make_unique<TModem>(m_sim.PortName(), false, m_device, m_queue, QString(),
                                          SystemClock());
        m_device.SetLink(m_link.get());
        m_link->start();
        m_ok = RunToEnd(kConnectWaitMs);
    }
    ~GsmBench() {
        if (!m_link)
            return;
        m_link->Terminate();
        m_link->WaitFor([this] { Pump(); });
    }
    bool Ok() const { return m_ok; }

    // One request to its end, measured against the line.
    wire::Row Measure(const std::string& name, quint8 request) {
        wire::Row row = wire::Measure(m_sim, name, [&] {
            m_link->SetRequest(request);
            m_ok = RunToEnd(kConnectWaitMs) && m_ok;
        });
        m_device.SetCurrentPage(TPage::Records);
        return row;
    }

    // What the reads showed becomes what the writes send.
    void ShownToWrite() {
        const QHash<QString, QString> all = m_shown.All();
        for (auto it = all.cbegin(); it != all.cend(); ++it)
            m_values.Set(it.key(), it.value());
    }

private:
    static SimOptions Options(const char* firmware) {
        SimOptions o;
        o.legacy = true;
        o.legacyDevice.firmware = firmware;
        o.latencyMs = wire::kLatencyMs;
        o.baud = wire::kBaud;
        return o;
    }
    void Pump() {
        while (std::unique_ptr<TOutElement> e = m_queue.TakeNext())
            m_shown.Apply(*e);
    }
    bool RunToEnd(int ms) {
        QElapsedTimer t;
        t.start();
        while (m_link->CurrentRequest() != 0 && !m_link->isFinished() && t.elapsed() < ms) {
            Pump();
            QThread::usleep(kLookUs);
        }
        Pump();
        return m_link->CurrentRequest() == 0 && !m_link->IsTerminated();
    }

    Simulator m_sim;
    TOutArray m_queue{SystemClock()};
    TPageValues m_values;
    TPageValues m_shown;
    TDevRetranslator m_device{m_queue, m_values};
    std::unique_ptr<TModem> m_link;
    bool m_ok = false;
};

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    std::vector<wire::Row> rows;
    GsmBench b("REV 11.003.000");
    if (!b.Ok()) {
        std::fprintf(stderr, "VelkorGSM: no device\n");
        return 1;
    }
    rows.push_back(b.Measure("VelkorGSM read all", 5));
    b.ShownToWrite();
    rows.push_back(b.Measure("VelkorGSM write all", 6));
    if (!b.Ok())
        std::fprintf(stderr, "VelkorGSM: a request failed\n");
    wire::PrintTable(rows);
    wire::PrintGaps(rows, wire::IsAllRow);
    return 0;
}
