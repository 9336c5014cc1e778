/*
 * The constructor starts the simulator. Connect builds the modem thread on the simulator's port
 * around the shared dev, out and clock, and waits for the connection message. Run hands one
 * request code to that thread and waits until it reports none pending. Output is read only through
 * Drain, which copies each queued element into posted and applies it to shown; the query helpers
 * then search posted. Run needs Connect first, as modem stays null until then. Each Run clears the
 * simulator's log, so Frames lists only that request's frames.
 */
#pragma once

#include "gsm/protocol/DevReplies.h"
#include "gsm/protocol/DevRetranslator.h"
#include "gsm/link/Modem.h"
#include "gsm/link/OutArray.h"
#include "gsm/link/PageValues.h"
#include "sim/Simulator.h"
#include "support/FastClock.h"

#include <QElapsedTimer>
#include <QThread>

#include <gtest/gtest.h>

#include <memory>
#include <vector>

// What the link thread posted, copied out of the output queue.
struct Posted {
    // This is the TOutElement kind. Row and column stay -1 for anything but a grid cell, except
    // that a status keeps its panel in column.
    int kind = 0;
    QString target;
    QString text;
    int row = -1;
    int column = -1;
};

// The older program's engine against the simulated older device: the link
// thread runs for real on a compressed clock, the test thread takes the
// output queue.
class LegacyRig {
public:
    // A cap on real time, not on the compressed clock, after which WaitUntil gives up.
    static constexpr int kRealWaitMs = 20000;

    static SimOptions Options(const QString& firmware = QStringLiteral("REV 11.003.000")) {
        SimOptions o;
        o.legacy = true;
        o.legacyDevice.firmware = firmware;
        o.latencyMs = 0;
        o.baud = 0;
        o.dialDelayMs = 50;
        return o;
    }

    // A failed start is reported as a test failure, but the rig is still built.
    explicit LegacyRig(SimOptions options = Options()) : sim(std::move(options)) {
        QString error;
        EXPECT_TRUE(sim.Start(&error)) << error.toStdString();
    }

    ~LegacyRig() { Stop(); }

    // Starts the link thread; true once the connection is up.
    bool Connect(const QString& password = {}, const QString& phone = {},
                 bool waitRegistration = false, TPage page = TPage::Records) {
        dev.SetCurrentPage(page);
        dev.SetPassword(password);
        modem = std::make_unique<TModem>(sim.PortName(), waitRegistration, dev, out, phone, clock);
        dev.SetLink(modem.get());
        modem->start();
        return WaitUntil([&] { return Has(QStringLiteral("СОЕДИНЕНИЕ УСТАНОВЛЕНО")); });
    }

    // One request, carried out to its end.
    void Run(quint8 code, int arg = 0) {
        sim.ClearLog();
        modem->SetRequest(code, arg);
        // A request counts as done once the thread's current request is back to 0. On timeout Run
        // still drains and returns.
        WaitUntil([&] { return modem->CurrentRequest() == 0; });
        Drain();
    }

    bool WaitUntil(const std::function<bool()>& done) {
        QElapsedTimer t;
        t.start();
        // Drains before each check so done() sees all output so far. Once the thread has finished,
        // one last drain and check decide.
        while (t.elapsed() < kRealWaitMs) {
            Drain();
            if (done())
                return true;
            if (modem && modem->isFinished()) {
                Drain();
                return done();
            }
            QThread::msleep(2);
        }
        return false;
    }

    void Stop() {
        if (!modem)
            return;
        modem->Terminate();
        // The queue keeps being emptied while the thread winds down.
        modem->WaitFor([this] { Drain(); });
        Drain();
    }

    void Drain() {
        while (std::unique_ptr<TOutElement> e = out.TakeNext()) {
            Posted p;
            p.kind = e->kind;
            switch (e->kind) {
            case TOutElement::Memo:
                p.text = static_cast<TMemoOut&>(*e).text;
                break;
            case TOutElement::Message:
                p.text = static_cast<TMsgOut&>(*e).text;
                break;
            case TOutElement::Status:
                p.text = static_cast<TStatusOut&>(*e).text;
                p.column = static_cast<TStatusOut&>(*e).panel;
                break;
            case TOutElement::GridCell: {
                const auto& g = static_cast<TOutStringGrid&>(*e);
                p.target = g.grid;
                p.text = g.text;
                p.row = g.row;
                p.column = g.column;
                break;
            }
            // Every other kind, including the ControlValue and ControlColor that Last and Colour
            // look for, is read as a control element.
            default:
                p.target = static_cast<TControlOut&>(*e).target;
                p.text = static_cast<TControlOut&>(*e).text;
            }
            shown.Apply(*e);
            posted.push_back(p);
        }
    }

    // Any posted text containing the words.
    bool Has(const QString& words) const {
        for (const Posted& p : posted)
            if (p.text.contains(words))
                return true;
        return false;
    }
    // The last value or colour posted for a control; empty when none.
    QString Last(int kind, const QString& target) const {
        // Searches newest first, so the last value posted for the control wins.
        for (auto it = posted.rbegin(); it != posted.rend(); ++it)
            if (it->kind == kind && it->target == target)
                return it->text;
        return {};
    }
    QString Colour(const QString& target) const { return Last(TOutElement::ControlColor, target); }
    QString Cell(int row, int column) const {
        for (auto it = posted.rbegin(); it != posted.rend(); ++it)
            if (it->kind == TOutElement::GridCell && it->row == row && it->column == column)
                return it->text;
        return {};
    }
    int CellCount() const {
        int n = 0;
        for (const Posted& p : posted)
            n += p.kind == TOutElement::GridCell;
        return n;
    }
    QStringList Frames() const { return sim.ReceivedFrames(); }
    bool SentFrameStartingWith(const QString& prefix) const {
        for (const QString& f : Frames())
            if (f.startsWith(prefix))
                return true;
        return false;
    }

    Simulator sim;
    FastClock clock;
    TOutArray out{clock};
    TPageValues values;
    // What the screen would show: every value element applied.
    TPageValues shown;
    // Declared after out and values, which it is built from, so those are constructed first.
    TDevRetranslator dev{out, values};
    std::unique_ptr<TModem> modem;
    std::vector<Posted> posted;
};
