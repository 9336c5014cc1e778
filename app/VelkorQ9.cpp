/*
 * Starts the Q9 configuration program as a window or as a batch run. ProgramEnvironment builds the
 * connect environment, whose startDemo creates an in-process Simulator on first use and stores it
 * in the caller's unique_ptr. The batch run and the forms controller both get environments built
 * on main's demoDevice. In window mode, a splash is shown while the main window and its controller
 * are built, then destroyed. The --demo and --screenshot options are handled from a zero-delay
 * timer once the event loop runs.
 */
#include "common/AppPaths.h"
#include "common/ProgramDefaults.h"
#include "common/ProgramStart.h"
#include "common/StopSignal.h"
#include "q9/forms/Dialogs.h"
#include "q9/shell/BatchRun.h"
#include "q9/shell/VQ9FormsController.h"
#include "q9/shell/fConnect.h"
#include "q9/shell/fLoad.h"
#include "q9/shell/fMain.h"
#include "sim/Simulator.h"

#include <QApplication>
#include <QTextStream>
#include <QTimer>

#include <cstdio>

namespace {

const char* const kUsage =
    "Usage: VelkorQ9 [--demo] [--screenshot FILE]\n"
    "       VelkorQ9 --batch ... (see VelkorQ9 --batch --help)\n"
    "\n"
    "  --demo             connect to the built-in demo device and read it\n"
    "  --screenshot FILE  save a picture of the main window to FILE and exit\n"
    "  --help             show this help and exit\n"
    "  --version          show the program's name and version and exit\n";

// Connects to the demo device and reads every page, as a first look.
void ConnectDemo(TFormMain& window) {
    TVQ9FormsController& c = *window.Controller();
    c.SetPreferredPort(kDemoPortName);
    TVQ9FormsController::ConnectionRequest request;
    request.port = kDemoPortName;
    // The master key comes from the program defaults rather than from user input.
    request.masterKey = QString::fromLatin1(defaults::kMasterKey);
    const bool connected = c.ConnectTo(request);
    // The outcome is recorded in both cases, but pages are read only after a successful
    // connection.
    c.SetConnected(connected);
    if (connected) {
        c.ReadAllPages();
        c.SelectPage(TVQ9FormsController::Common);  // the values just read, first
    }
}

// The ports this program offers: the system's and the demo device, a
// simulated communicator started in this process when first chosen.
TFormConnect::Environment ProgramEnvironment(std::unique_ptr<Simulator>& demo) {
    TFormConnect::Environment env;
    // The lambda captures demo by reference, so the pointer passed in must outlive every copy of
    // env. If Start fails, the result is an empty port with error filled in, and demo stays null
    // so a later call retries.
    env.startDemo = [&demo](QString* error) -> QString {
        if (!demo) {
            SimOptions o;
            o.memoryLine = true;  // in this process, on every platform
            auto sim = std::make_unique<Simulator>(o);
            if (!sim->Start(error))
                return {};
            demo = std::move(sim);
        }
        return demo->PortName();
    };
    return env;
}

} // namespace

int main(int argc, char** argv) {
    QStringList args = programstart::Arguments(argc, argv);
    programstart::FineTimers();
    const bool batchMode = programstart::PrepareForBatch(args);
    const QString name = QStringLiteral("VelkorQ9");
    if (const std::optional<int> answered =
            programstart::AnswerHelpOrVersion(name, args, [batchMode] {
                return batchMode ? batch::Help() : QString::fromLatin1(kUsage);
            }))
        return *answered;

    QApplication app(argc, argv);
    programstart::NameProgram(name);
    programstart::InstallQtTranslations(app);
    QTextStream out(stdout);
    QTextStream err(stderr);
    std::unique_ptr<Simulator> demoDevice;  // outlives every window that may use it

    if (batchMode) {
        args.removeAll(QStringLiteral("--batch"));
        QString error;
        const std::optional<batch::Options> options = batch::Parse(args, &error);
        if (!options) {
            err << error << "\n\n" << batch::Help();
            return batch::kUsage;
        }
        stopsignal::Install();
        // RunFleet gets the argument list itself, with --batch already removed, as well as the
        // parsed options.
        if (!options->fleet.plan.isEmpty())
            return batch::RunFleet(args, *options, out, err);
        return batch::Run(*options, out, err, ProgramEnvironment(demoDevice));
    }

    bool demo = false;
    QString screenshot;
    // Any other argument, including --screenshot with no file after it, prints the usage and exits
    // with batch::kUsage.
    for (qsizetype i = 0; i < args.size(); ++i) {
        if (args[i] == QLatin1String("--demo")) {
            demo = true;
        } else if (args[i] == QLatin1String("--screenshot") && i + 1 < args.size()) {
            screenshot = args[++i];
        } else {
            err << kUsage;
            return batch::kUsage;
        }
    }

    // Shown and faded in before the window and controller are built, and destroyed once the window
    // is visible.
    auto splash = std::make_unique<TFormLoad>();
    splash->show();
    splash->FadeIn();

    TQtDialogs dialogs;
    const QString folder = apppaths::ProgramFolder();
    TFormMain window(dialogs, folder, QString::fromLatin1(defaults::kUpdateMenuKey));
    window.SetController(
        std::make_unique<TVQ9FormsController>(window, dialogs, folder, ProgramEnvironment(demoDevice)));
    window.show();
    splash.reset();

    // A zero-delay shot runs only after exec has started, so connecting and grabbing happen with
    // the window already shown. The grab follows ConnectDemo in the same callback, so with --demo
    // it comes after the read.
    QTimer::singleShot(0, &window, [&] {
        if (demo)
            ConnectDemo(window);
        if (!screenshot.isEmpty()) {
            if (!window.grab().save(screenshot))
                err << "cannot save " << screenshot << Qt::endl;
            // Closing the only window ends app.exec, so the program exits after the picture.
            window.close();
        }
    });
    return app.exec();
}
