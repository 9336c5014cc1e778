#pragma once

#include "q9/shell/VQ9FormsController.h"
#include "q9/shell/fMain.h"
#include "sim/Simulator.h"

#include "support/FastClock.h"
#include "support/RecordingDialogs.h"

#include <QTemporaryDir>
#include <QTreeWidget>

// The program's main window and page controller connected by cable or through
// a modem call to the simulated device, over a real pseudo-terminal.
struct SimProgramRig {
    Simulator sim;
    QTemporaryDir dir;
    RecordingDialogs dialogs;
    FastClock clock;
    TFormMain window;
    TVQ9FormsController* c;

    static SimOptions Options(bool modem) {
        SimOptions options;
        options.modem = modem;
        options.registration = QStringLiteral(" 0, 5");  // roaming, written with a blank
        options.dialDelayMs = 30;
        options.latencyMs = 0;
        options.baud = 0;
        return options;
    }

    explicit SimProgramRig(const SimOptions& options) : sim(options), window(dialogs, Folder(), {}) {
        TFormConnect::Environment env;
        env.clock = &clock;
        window.SetController(std::make_unique<TVQ9FormsController>(window, dialogs, Folder(), env));
        c = window.Controller();
    }
    QString Folder() const { return dir.path() + "/"; }

    // Through the simulator's own line unless another port name is given.
    bool Connect(const QString& masterKey = QStringLiteral("1234"), const QString& port = {}) {
        TVQ9FormsController::ConnectionRequest request;
        request.port = port.isEmpty() ? sim.PortName() : port;
        request.modem = sim.Options().modem;
        if (request.modem)
            request.phone = QStringLiteral("89001234567");
        request.masterKey = masterKey;
        request.dialWindow = false;
        const bool connected = c->ConnectTo(request);
        c->SetConnected(connected);
        return connected;
    }

    QStringList LogTexts() const {
        QStringList out;
        for (int i = 0; i < window.tvLog->topLevelItemCount(); ++i)
            out << window.tvLog->topLevelItem(i)->text(0);
        return out;
    }
};
