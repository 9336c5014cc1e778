/*
 * Runs one command against one device without a window. Options are parsed and input files are
 * checked before connecting. A windowless main form and its forms controller are then built in a
 * scratch folder, and the command runs through the same page and device calls the window uses.
 * Dialogs print to standard error and count warnings, failures and parameter errors, which feed
 * the exit status. A fleet child also records its error lines into a result file, and RunFleet
 * passes a plan to the fleet runner.
 */
#include "q9/shell/BatchRun.h"

#include "common/BatchArgs.h"
#include "common/Cp1251.h"
#include "common/FleetRun.h"
#include "common/IniFile.h"
#include "common/ProgramDefaults.h"
#include "common/StopSignal.h"
#include "q9/forms/Dialogs.h"
#include "q9/forms/TVLog.h"
#include "q9/forms/fTerminal.h"
#include "q9/history/HistoryDecode.h"
#include "q9/history/HistoryExport.h"
#include "q9/history/fHistory.h"
#include "q9/pages/fCommon.h"
#include "q9/shell/SettingsCompare.h"
#include "q9/shell/VQ9FormsController.h"
#include "q9/shell/fConnect.h"
#include "q9/shell/fMain.h"
#include "q9/update/HexFile.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QLineEdit>
#include <QPushButton>
#include <QSet>
#include <QTemporaryDir>
#include <QTextStream>
#include <QTreeWidget>

namespace batch {
namespace {

// Nobody is at the screen: what a dialog would show goes to standard error.
class BatchDialogs final : public TUserDialogs {
public:
    explicit BatchDialogs(QTextStream& err) : m_err(err) {}
    // Information is printed but not counted, so it never fails a run.
    void Information(QWidget*, const QString& text) override { m_err << text << Qt::endl; }
    void Warning(QWidget*, const QString& text) override {
        ++warnings;
        // The "\n\r" breaks some warnings carry are turned into spaces, so each warning stays on
        // one line of standard error.
        m_err << QString(text).replace(QLatin1String("\n\r"), QLatin1String(" ")) << Qt::endl;
    }
    void Error(QWidget*, const QString& text) override {
        ++failures;
        m_err << text << Qt::endl;
    }
    // Every modal dialog is answered with 0, which QDialog defines as Rejected, and file dialogs
    // get an empty name, so every question is declined.
    int Exec(QDialog&) override { return 0; }
    QString SaveFileName(QWidget*) override { return {}; }
    QString OpenFileName(QWidget*) override { return {}; }
    void ShowErrors(QWidget*, const QStringList& errors) override {
        // Counted per error line, so one call with three errors adds three.
        parameterErrors += errors.size();
        for (const QString& e : errors)
            m_err << e << Qt::endl;
    }

    // The counters are public so that RunDevice can zero them after connecting and read them at
    // the end.
    int warnings = 0;
    int failures = 0;
    int parameterErrors = 0;

private:
    QTextStream& m_err;
};

// The log's error lines, which say why identification failed.
void PrintLogErrors(const QTreeWidget& log, QTextStream& err) {
    for (int i = 0; i < log.topLevelItemCount(); ++i) {
        const QTreeWidgetItem* item = log.topLevelItem(i);
        // Error lines are recognised only by a background colour matching the log's error colour;
        // all other lines are skipped.
        if (item->background(0).color() == TTVLog::ErrorBackground())
            err << item->text(0) << Qt::endl;
    }
}

// The newest history page and older ones, every row once, newest first.
bool ReadHistoryPages(TVQ9FormsController& c, int pages, QList<QStringList>& rows) {
    auto* page = static_cast<TFormHistory*>(c.Page(TVQ9FormsController::History));
    c.SelectPage(TVQ9FormsController::History);
    // The newest page comes from an ordinary page read, and each older page is fetched by moving
    // backward.
    c.ReadCurrentPage();
    // The title row matches the word set the page shows, so rows always holds at least one row.
    rows = {page->CompactShown() ? history::CompactTitles() : history::ExtendedTitles()};
    QSet<QString> seen;
    // The loop ends early when the connection is lost, which leaves no device controller, or when
    // no older page can be reached.
    for (int n = 0; n < pages && c.DeviceController(); ++n) {
        if (n > 0) {
            if (!page->btnBackward->isEnabled())
                break;
            page->ClearGrids();
            c.HistoryPage(true);
        }
        const QList<QStringList> cells = page->ShownPageCells();
        // Row 0 of the shown cells is the grid's title and is skipped. A row is kept only the
        // first time its index appears, so overlapping pages add each record once, and rows
        // without an index are dropped.
        for (int row = 1; row < cells.size(); ++row) {
            const QString& index = cells[row][0];
            if (!index.isEmpty() && !seen.contains(index)) {
                seen.insert(index);
                rows << cells[row];
            }
        }
    }
    // Rows read before a lost connection stay in rows, but the false return makes the caller write
    // nothing.
    return c.DeviceController() != nullptr;
}

// The options, commands and checks; parsing fills o.
batchargs::Table Arguments(Options& o) {
    // This default is set before parsing, so an explicit --master-key replaces it.
    o.masterKey = QString::fromLatin1(defaults::kMasterKey);
    batchargs::Table t;
    t.command = &o.command;
    t.argument = &o.argument;
    t.usage = QStringLiteral(
        "Usage: VelkorQ9 --batch [--port NAME | --demo] [--modem NUMBER] [--master-key KEY]\n"
        "                        [--battery] [--log FILE] COMMAND\n"
        "       VelkorQ9 --batch --fleet PLAN.csv [--report REPORT.csv|REPORT.json] [--jobs N]\n"
        "                        [options] COMMAND");
    t.about =
        QStringLiteral("Connects to the device without a window, runs one command and disconnects\n"
                       "(a device on the cable is restarted then, as the window does).");
    t.exitStatus = QStringLiteral(
        "Exit status: 0 success, 1 parameters failed (listed on standard error), the\n"
        "update failed or diff found differences, 2 connecting or identifying failed,\n"
        "3 bad arguments or files, 4 no firmware update offered for the device,\n"
        "130 stopped (Ctrl+C).");
    t.notes = batchargs::FleetHelp(QStringLiteral("master_key"), QStringLiteral("--master-key"),
                                   QStringLiteral("--modem"));
    t.options = batchargs::DeviceOptions(o.port, o.demo, QStringLiteral("--modem"), o.modemNumber);
    const std::vector<batchargs::Option> fleet = batchargs::FleetOptions(o.fleet);
    t.options.insert(t.options.end(), fleet.begin(), fleet.end());
    t.options.insert(
        t.options.end(),
        {
            {"--master-key", "KEY", "a key",
             QStringLiteral("access code for firmware that asks for it (default %1)")
                 .arg(QLatin1String(defaults::kMasterKey)),
             batchargs::Into(o.masterKey)},
            {"--battery", "", "", "the board edition that measures the battery charge",
             batchargs::Flag(o.battery)},
            {"--log", "FILE", "a file name", "write the activity log to FILE (Windows-1251)",
             batchargs::Into(o.logFile)},
            {"--pages", "N", "a number of pages, 1 or more", "",
             [&o](const QString& v) {
                 bool ok = false;
                 // Rejects a non-number, which reads as 0, and any count below 1.
                 o.pages = v.toInt(&ok);
                 return ok && o.pages >= 1;
             }},
            {"--yes", "", "", "", batchargs::Flag(o.yes)},
            {"--file", "FILE.hex", "a HEX file name", "", batchargs::Into(o.hexFile)},
        });
    const QString argument = QStringLiteral("an argument");
    t.commands = {
        {"identify", "", "print the version text, V, B and the hardware"},
        {"read-all", "FILE", "read every page into the settings file FILE", argument},
        {"write-all", "FILE", "write every page from the settings file FILE", argument},
        {"diff", "FILE",
         "print the values the device holds otherwise than the\n"
         "settings file FILE: section, key, device value, file value,\n"
         "tab-separated; exit status 1 when there are any",
         argument},
        {"send", "TEXT", "send TEXT as the terminal does and print the reply", argument},
        {"sync-time", "", "set the device clock from this computer"},
        {"reboot", "", "restart the device"},
        // The history's file may follow its own options.
        {"history", "[--pages N] FILE",
         "read the newest history page and N-1 older ones (default 1)\n"
         "into FILE, newest first: .xls spreadsheet or .csv (UTF-8)",
         argument, true},
        {"erase-history", "--yes", "erase the device's event history"},
        {"update", "[--file FILE.hex]",
         "update the firmware: with the carried image offered for\n"
         "this device, or from an Intel HEX file"},
    };
    const auto history = [&o] { return o.command == QLatin1String("history"); };
    // Each check returns an empty string when the options pass and a message otherwise.
    t.checks = {
        [&o] {
            return !o.hexFile.isEmpty() && o.command != QLatin1String("update")
                       ? QStringLiteral("--file belongs to the update command")
                       : QString();
        },
        [&o] { return batchargs::DeviceProblem(o.port, o.demo, o.fleet.plan); },
        [&o] { return batchargs::FleetProblem(o.fleet); },
        [&o] {
            return o.command == QLatin1String("erase-history") && !o.yes
                       ? QStringLiteral(
                             "erase-history erases the device history for good: add --yes")
                       : QString();
        },
        [&o, history] {
            return history() && o.argument.isEmpty() ? QStringLiteral("history needs a file")
                                                     : QString();
        },
        [&o, history] {
            // The extension is checked case-insensitively, and it later decides the writer: .csv
            // gives CSV and .xls gives the spreadsheet.
            return history() && !o.argument.endsWith(QLatin1String(".xls"), Qt::CaseInsensitive) &&
                           !o.argument.endsWith(QLatin1String(".csv"), Qt::CaseInsensitive)
                       ? QStringLiteral("history writes a .xls or a .csv file")
                       : QString();
        },
    };
    return t;
}

} // namespace

QString Help() {
    return batchargs::HelpOf(Arguments);
}

std::optional<Options> Parse(const QStringList& arguments, QString* error) {
    return batchargs::ParseInto(arguments, Arguments, error);
}

namespace {

int RunDevice(const Options& o, QTextStream& out, QTextStream& err,
              TFormConnect::Environment environment, fleet::DeviceResult& found) {
    // Other commands keep their argument unchanged, and their output file names are resolved later
    // by outputFile.
    const bool readsSettings =
        o.command == QLatin1String("write-all") || o.command == QLatin1String("diff");
    // A file to read is named before the device is reached: by the plan's object number.
    const QString argument =
        readsSettings ? fleet::Resolve(o.argument, o.fleet.object, {}) : o.argument;
    if (readsSettings && !QFileInfo(argument).isFile()) {
        err << "no such settings file: " << argument << Qt::endl;
        return kUsage;
    }

    // A file of some other kind would write blank pages into the device.
    if (readsSettings) {
        const IniFile settings(argument);
        bool hasPage = false;
        // A file that fails to load is refused, and so is one that loads but has none of these
        // page sections.
        for (const char* section :
             {"FormCommon", "formATests", "formGPRS", "formWays", "FormLoops", "FormEnNumber"})
            hasPage = hasPage || settings.SectionExists(QLatin1String(section));
        if (!settings.LoadError().isEmpty() || !hasPage) {
            err << "no page settings in " << argument << Qt::endl;
            return kUsage;
        }
    }

    if (!o.hexFile.isEmpty()) {
        // The HEX file is read here only to refuse an unreadable or empty one before any
        // connection is made.
        const firmware::HexRows file = firmware::ReadHexFile(o.hexFile);
        if (!file.opened || file.rows.empty()) {
            err << "no firmware rows in " << o.hexFile << Qt::endl;
            return kUsage;
        }
    }

    // A scratch program folder: a batch run leaves the user's current.ini alone.
    QTemporaryDir scratch;
    // QTemporaryDir removes the folder, with whatever the run wrote there, when RunDevice returns.
    const QString folder = scratch.path() + QLatin1Char('/');
    BatchDialogs dialogs(err);
    TFormMain window(dialogs, folder, QString());
    window.SetWindowless(true);
    window.SetController(
        std::make_unique<TVQ9FormsController>(window, dialogs, folder, std::move(environment)));
    TVQ9FormsController& c = *window.Controller();
    auto* common = static_cast<TFormCommon*>(c.Page(TVQ9FormsController::Common));

    // Every return after the window exists writes the log, failures included. A log that cannot be
    // written is only reported and never changes the exit status.
    auto writeLog = [&] {
        if (o.logFile.isEmpty())
            return;
        QString error;
        if (!TFormAppMain::SaveLogFile(*window.tvLog, o.logFile, &error))
            err << "cannot write the log " << o.logFile << ": " << error << Qt::endl;
    };

    TVQ9FormsController::ConnectionRequest request;
    // --demo connects to the demo port name in place of --port.
    request.port = o.demo ? kDemoPortName : o.port;
    request.modem = !o.modemNumber.isEmpty();
    request.phone = o.modemNumber;
    request.masterKey = o.masterKey;
    request.adcBoard = o.battery;
    request.dialWindow = false;
    const bool connected = c.ConnectTo(request);
    c.SetConnected(connected);
    if (!connected) {
        PrintLogErrors(*window.tvLog, err);
        writeLog();
        // A Ctrl+C during connecting is reported as stopped rather than as a connection failure.
        return stopsignal::Requested() ? kStopped : kConnectFailed;
    }
    found.version = window.StatusPanelText(TControllerHost::VersionPanel);

    // The fleet reports every device's object number, and a file may be named
    // by it; read-all and write-all know it anyway.
    const bool pagesKnowObject =
        o.command == QLatin1String("read-all") || o.command == QLatin1String("write-all");
    // The Common page is read only for commands that do not read it anyway, and only when the
    // object number will be used, by a fleet result or a placeholder in the file name. An empty
    // field keeps the plan's number.
    if (!pagesKnowObject && (!o.fleet.resultFile.isEmpty() ||
                             argument.contains(QLatin1String(fleet::kObjectPlaceholder)))) {
        c.SelectPage(TVQ9FormsController::Common);
        c.ReadCurrentPage();
        if (c.DeviceController() && !common->etO->text().isEmpty())
            found.object = common->etO->text();
    }
    bool refused = false; // another device of the fleet writes the same file
    // An empty name from fleet::OutputFile marks the run as refused, which later becomes the usage
    // status.
    const auto outputFile = [&] {
        const QString file = fleet::OutputFile(argument, found.object, o.fleet.resultFile, err);
        refused = file.isEmpty();
        return file;
    };

    // Only what the command itself reports counts against it.
    dialogs.warnings = dialogs.failures = dialogs.parameterErrors = 0;
    bool ok = true;
    bool restarted = false;
    const auto stopped = [] { return stopsignal::Requested(); };
    // Every branch below may rely on the controller existing when it starts.
    if (stopped() || !c.DeviceController()) {
        // Ctrl+C while connecting: nothing more is asked of the device.
    } else if (o.command == QLatin1String("identify")) {
        const TDeviceController& d = *c.DeviceController();
        out << found.version << Qt::endl
            << "V " << d.VersionNumber() << Qt::endl
            << "B " << d.BuildNumber() << Qt::endl
            << d.HardwareText() << Qt::endl;
    } else if (o.command == QLatin1String("read-all")) {
        c.ReadAllPages();
        if (c.DeviceController())
            found.object = common->etO->text();
        // No file is written when the read lost the connection or was stopped.
        const QString file = c.DeviceController() && !stopped() ? outputFile() : QString();
        ok = !file.isEmpty() && c.SavePagesToFile(file);
    } else if (o.command == QLatin1String("write-all")) {
        ok = c.LoadPagesFromFile(argument);
        // The plan's object number replaces the one in the file before writing, so one template
        // can serve several devices.
        if (ok && !o.fleet.object.isEmpty())
            common->etO->setText(o.fleet.object); // the template's own number stays in its file
        found.object = common->etO->text();
        if (ok)
            c.WriteAllPages();
    } else if (o.command == QLatin1String("diff")) {
        const auto differences = c.CompareWithFile(argument);
        // A comparison that could not be made gives no value and fails without printing lines; an
        // empty list is success.
        ok = differences && differences->empty();
        if (differences && !ok)
            found.message = QStringLiteral("differences: %1").arg(differences->size());
        for (const SettingsDifference& d :
             differences ? *differences : std::vector<SettingsDifference>{})
            out << d.section << '\t' << d.key << '\t' << d.device << '\t' << d.file << Qt::endl;
    } else if (o.command == QLatin1String("send")) {
        QString reply;
        // The terminal's own send is used, so the text is sent as the terminal window sends it,
        // and the reply is printed whatever ok is.
        ok = TTerminalForm::SendCommand(&c.DeviceController()->Device(), argument, &reply);
        out << reply << Qt::endl;
    } else if (o.command == QLatin1String("history")) {
        QList<QStringList> rows;
        // History is written only when reading kept the connection and no Ctrl+C came.
        ok = ReadHistoryPages(c, o.pages, rows) && !stopped();
        const QString file = ok ? outputFile() : QString();
        ok = !file.isEmpty();
        if (ok) {
            QString error;
            const bool csv = file.endsWith(QLatin1String(".csv"), Qt::CaseInsensitive);
            ok = csv ? history::WriteGridAsCsv(rows, file, &error)
                     : history::WriteGridAsXls(rows, file, &error);
            if (!ok)
                err << "cannot write " << file << ": " << error << Qt::endl;
        }
    } else if (o.command == QLatin1String("erase-history")) {
        // Firmware without an erase command is refused before anything is sent.
        if (!c.DeviceController()->GetFirmware().ErasesHistory()) {
            ok = false;
            err << "this firmware cannot erase its history" << Qt::endl;
        } else {
            ok = c.EraseHistoryWithWaiting();
            if (!ok)
                err << "the device did not confirm the erase" << Qt::endl;
        }
    } else if (o.command == QLatin1String("sync-time")) {
        // Here a failure shows only as a warning dialog, which counts against the exit status
        // below.
        c.SyncTime();
    } else if (o.command == QLatin1String("reboot")) {
        c.Reboot();
        // Marks the run so that the end releases the device instead of disconnecting.
        restarted = true;
    } else if (o.command == QLatin1String("update")) {
        const int status = RunUpdate(window, c, o, err);
        // The update returns its own status at once, skipping the counters and checks below. Only
        // when no update was offered is the device still in its normal firmware and disconnected
        // normally.
        if (status != kNoUpdateOffered) {
            // The device restarted into its new firmware or sits in its loader.
            if (c.DeviceController())
                c.ReleaseDevice();
            c.SetConnected(false);
        } else {
            c.Disconnect();
        }
        writeLog();
        return status;
    }

    // The order of the checks below sets precedence. A stop beats a lost connection, which beats a
    // refused output file, which beats command failures. For example, a connection lost during
    // read-all exits with the connection status even though ok is false.
    const bool lost = c.DeviceController() == nullptr;
    if (!lost) {
        if (restarted) {
            c.ReleaseDevice(); // the device restarts already
            c.SetConnected(false);
        } else {
            c.Disconnect();
        }
    }
    writeLog();
    if (stopped()) {
        err << "stopped" << Qt::endl;
        return kStopped;
    }
    if (lost) {
        PrintLogErrors(*window.tvLog, err);
        return kConnectFailed;
    }
    if (refused)
        return kUsage;
    // Any warning, error dialog or parameter error during the command fails the run, even when ok
    // is true.
    const bool failed =
        !ok || dialogs.parameterErrors > 0 || dialogs.warnings > 0 || dialogs.failures > 0;
    return failed ? kParametersFailed : kOk;
}

} // namespace

int Run(const Options& options, QTextStream& out, QTextStream& err,
        TFormConnect::Environment environment) {
    Options o = options;
    // Only a fleet child takes the key from its parent, and it falls back to the option's key when
    // the parent gives none.
    if (!o.fleet.resultFile.isEmpty())
        o.masterKey = fleet::KeyFromParent().value_or(o.masterKey);
    fleet::DeviceResult found;
    // The plan's object number is the default, and RunDevice may replace it with the device's own.
    found.object = o.fleet.object;
    if (o.fleet.resultFile.isEmpty())
        return RunDevice(o, out, err, std::move(environment), found);
    // A device of a fleet: what it says goes to the parent too.
    fleet::ErrorRecorder recorder(err);
    QTextStream recorded(&recorder);
    // RunDevice's error output goes through the recorder, whose lines end up in the result.
    // Flushing first makes sure the last lines are included.
    const int status = RunDevice(o, out, recorded, std::move(environment), found);
    recorded.flush();
    found.errors = recorder.Lines();
    // A result that cannot be written is reported but does not change the device's status.
    if (!fleet::WriteResult(o.fleet.resultFile, found))
        err << "cannot write the result for the fleet: " << o.fleet.resultFile << Qt::endl;
    return status;
}

int RunFleet(const QStringList& arguments, const Options& o, QTextStream& out, QTextStream& err) {
    fleet::Profile profile;
    profile.keyColumn = QStringLiteral("master_key");
    profile.phoneOption = QStringLiteral("--modem");
    // read-all and history write a file for each device, while write-all and diff read one; the
    // profile tells the fleet runner which is which.
    profile.writingCommands = {QStringLiteral("read-all"), QStringLiteral("history")};
    profile.readingCommands = {QStringLiteral("write-all"), QStringLiteral("diff")};
    // The options table is built into a throwaway Options only to learn which arguments are
    // options, so the fleet-only ones can be removed from what each child receives.
    Options unused;
    fleet::Request request;
    request.program = QCoreApplication::applicationFilePath();
    request.arguments =
        batchargs::WithoutOptions(arguments, Arguments(unused), batchargs::FleetOnlyOptions());
    request.command = o.command;
    request.argument = o.argument;
    request.log = o.logFile;
    request.planFile = o.fleet.plan;
    request.reportFile = o.fleet.report;
    request.jobs = o.fleet.jobs;
    return fleet::Run(profile, request, out, err);
}

} // namespace batch
