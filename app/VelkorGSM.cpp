/*
 * Starts the GSM configuration program either as a window or as a batch run, and answers --help or
 * --version before any QApplication exists. The startDemo lambda creates an in-process legacy
 * Simulator the first time it is called and keeps it in a unique_ptr, and the same lambda is given
 * to both the window options and gsmbatch::Run. In window mode, --screenshot uses DemoWindow,
 * whose connect dialog always answers with the demo port. Screenshot connects, reads everything,
 * polls until no request is pending, then grabs and saves the window. Batch arguments go to
 * gsmbatch::Parse, and a non-empty fleet plan goes to RunFleet instead of Run.
 */
#include "common/Clock.h"
#include "common/ProgramStart.h"
#include "common/StopSignal.h"
#include "gsm/shell/GsmBatch.h"
#include "gsm/shell/fMain.h"
#include "sim/Simulator.h"

#include "gsm/shell/fConnect.h"

#include <QApplication>
#include <QTextStream>
#include <QTimer>

#include <memory>

namespace {

const char* const kUsage =
    "Usage: VelkorGSM [--demo] [--screenshot FILE]\n"
    "       VelkorGSM --batch ... (see VelkorGSM --batch --help)\n"
    "\n"
    "The configuration program for the older GSM-Q9 firmware (REV 11).\n"
    "  --demo             offer the built-in demo device first when connecting\n"
    "  --screenshot FILE  connect to the demo device, read it, save a picture of the\n"
    "                     main window to FILE and exit\n"
    "  --help             show this help and exit\n"
    "  --version          show the program's name and version and exit\n";

// The window answering its connection dialog with the demo device, for a
// picture without anybody at the keyboard.
class DemoWindow final : public gsm::TForm1 {
public:
    using TForm1::TForm1;

protected:
    // Shows no dialog: it fills in the demo port and an empty phone, then returns Accepted so the
    // caller proceeds with those values.
    int ExecConnectDialog() override {
        ConnectDialog().SetPort(gsm::TdlgConnect::kDemoPort);
        ConnectDialog().SetPhone(QString());
        return QDialog::Accepted;
    }
};

int Screenshot(gsm::TMainOptions options, const QString& file, QTextStream& err) {
    // Here the only connection is the explicit mnuConnectClick call below.
    options.connectOnStart = false;
    DemoWindow window(options);
    window.resize(1000, 640);
    window.show();
    window.mnuConnectClick();
    if (!window.Connected()) {
        err << "cannot connect to the demo device" << Qt::endl;
        return gsmbatch::kConnectFailed;
    }
    window.tbtnReadAllClick();
    QTimer poll;
    // Checks every kTimerMs until CurrentRequest is 0, meaning the read-all is done, then shows
    // the Common page and waits two more timer periods before grabbing.
    QObject::connect(&poll, &QTimer::timeout, &window, [&] {
        if (window.CurrentRequest() != 0)
            return;
        poll.stop();
        window.SelectPage(TPage::Common);
        QTimer::singleShot(2 * gsm::TForm1::kTimerMs, &window, [&] {
            if (!window.grab().save(file))
                err << "cannot save " << file << Qt::endl;
            // Closing the only window ends the exec loop started below, so Screenshot returns.
            window.close();
        });
    });
    poll.start(gsm::TForm1::kTimerMs);
    return QApplication::exec();
}

} // namespace

int main(int argc, char** argv) {
    QStringList args = programstart::Arguments(argc, argv);
    programstart::FineTimers();
    const bool batchMode = programstart::PrepareForBatch(args);
    const QString name = QStringLiteral("VelkorGSM");
    // The lambda gives the batch help when PrepareForBatch found batch mode and the window usage
    // otherwise.
    if (const std::optional<int> answered =
            programstart::AnswerHelpOrVersion(name, args, [batchMode] {
                return batchMode ? gsmbatch::Help() : QString::fromLatin1(kUsage);
            }))
        return *answered;

    QApplication app(argc, argv);
    programstart::NameProgram(name);
    programstart::InstallQtTranslations(app);
    QTextStream out(stdout);
    QTextStream err(stderr);

    // Declared before the window and the batch run, so it is destroyed after both of them.
    std::unique_ptr<Simulator> demo; // outlives the link that uses it
    const auto startDemo = [&demo](QString* reason) -> QString {
        // Only the first successful call builds the simulator; later calls return the same port.
        // If Start fails, the result is an empty port with the reason filled in, demo stays null,
        // and the next call tries again.
        if (!demo) {
            SimOptions o;
            o.legacy = true;
            o.memoryLine = true; // in this process, on every platform
            auto sim = std::make_unique<Simulator>(o);
            if (!sim->Start(reason))
                return {};
            demo = std::move(sim);
        }
        return demo->PortName();
    };

    if (!batchMode) {
        gsm::TMainOptions options;
        options.startDemo = startDemo;
        QString screenshot;
        // Any other argument, including --screenshot with no file after it, prints the usage and
        // exits with kUsage.
        for (qsizetype i = 0; i < args.size(); ++i) {
            if (args[i] == QLatin1String("--demo")) {
                options.selectDemo = true;
            } else if (args[i] == QLatin1String("--screenshot") && i + 1 < args.size()) {
                screenshot = args[++i];
            } else {
                err << kUsage;
                return gsmbatch::kUsage;
            }
        }
        if (!screenshot.isEmpty())
            return Screenshot(options, screenshot, err);
        gsm::TForm1 window(options);
        window.show();
        return app.exec();
    }
    // The marker is dropped so that Parse sees only batch arguments.
    args.removeAll(QStringLiteral("--batch"));
    QString error;
    const std::optional<gsmbatch::Options> options = gsmbatch::Parse(args, &error);
    if (!options) {
        err << error << Qt::endl << Qt::endl << gsmbatch::Help();
        return gsmbatch::kUsage;
    }
    stopsignal::Install();
    if (!options->fleet.plan.isEmpty())
        return gsmbatch::RunFleet(args, *options, out, err);
    return gsmbatch::Run(*options, out, err, startDemo, SystemClock());
}
