/*
 * Runs one command against the device without a window. It starts a TModem link thread around a
 * TDevRetranslator, sets request codes on it, and pumps the output queue into a widget-free Screen
 * until each request clears. The Screen keeps the shown control values, grid cells and log lines,
 * and records red labels and messages beginning with "Ошибка" as failures, which decide the exit
 * status. After the command the link is terminated, the log can be appended to a file, and a
 * device run for a fleet writes a result file for its parent. RunFleet passes the plan to
 * fleet::Run instead.
 */
#include "gsm/shell/GsmBatch.h"

#include "common/AppPaths.h"
#include "common/BiffWriter.h"
#include "common/Clock.h"
#include "common/Cp1251.h"
#include "common/FleetRun.h"
#include "common/IniFile.h"
#include "common/MsgFile.h"
#include "common/ProgramDefaults.h"
#include "common/StopSignal.h"
#include "gsm/link/Modem.h"
#include "gsm/link/OutArray.h"
#include "gsm/link/PageValues.h"
#include "gsm/pages/HistoryGrid.h"
#include "gsm/protocol/DevRetranslator.h"
#include "gsm/shell/GsmSettings.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QTextStream>
#include <QThread>

namespace gsmbatch {

namespace {

// The pause between queue drains while a connection or a request is awaited.
constexpr int kPumpMs = 5;
// A script has no one to press "Отмена": a modem that never registers, or a
// call that never comes, must not hold it for ever. Longer than the dial
// passes with their longest waits.
constexpr qint64 kConnectWaitMs = 300000;

// The consumer side of the output queue without widgets: keeps what the
// pages would show and notes every red label and error message.
class Screen {
public:
    explicit Screen(TOutArray& queue) : m_queue(queue) {}

    void Pump() {
        // Drains until TakeNext gives nothing. Every element is consumed, so kinds that Take
        // ignores are lost.
        while (std::unique_ptr<TOutElement> e = m_queue.TakeNext())
            Take(*e);
    }

    // Mirrors the values the pages would hold. Every control value is applied here, progress and
    // the splash click included.
    TPageValues shown;
    // Keyed by (row, column); a later cell replaces an earlier one.
    QHash<QPair<int, int>, QString> grid;
    QStringList log;
    // Cleared at the start of each request, so it reports only that request's red labels and error
    // messages.
    QStringList failures;
    QStringList messages;
    QString progress;
    QString version;
    bool connected = false;

private:
    void Take(const TOutElement& e) {
        switch (e.kind) {
        case TOutElement::Memo:
            log << static_cast<const TMemoOut&>(e).text;
            return;
        case TOutElement::Message:
            messages << static_cast<const TMsgOut&>(e).text;
            // Only messages that begin with "Ошибка" count as failures; other messages are only
            // kept.
            if (messages.last().startsWith(QStringLiteral("Ошибка")))
                failures << messages.last();
            return;
        case TOutElement::Status: {
            const auto& s = static_cast<const TStatusOut&>(e);
            if (s.panel == 2)
                version = s.text;
            return;
        }
        case TOutElement::GridCell: {
            const auto& g = static_cast<const TOutStringGrid&>(e);
            grid.insert({g.row, g.column}, g.text);
            return;
        }
        case TOutElement::ControlColor: {
            const auto& c = static_cast<const TControlOut&>(e);
            // A red colour is recorded when it arrives and stays recorded even if the same label
            // is later coloured otherwise.
            if (c.text == QLatin1String("clRed"))
                failures << c.target;
            return;
        }
        case TOutElement::ControlValue: {
            const auto& c = static_cast<const TControlOut&>(e);
            if (c.target == TModem::kProgressTarget)
                progress = c.text;
            else if (c.target == QLatin1String("dlgSplash/Button1") &&
                     c.text == QLatin1String("Click"))
                connected = true;
            shown.Apply(e);
            return;
        }
        default:
            return;
        }
    }

    TOutArray& m_queue;
};

bool WriteLog(const QString& path, const QStringList& lines, QString* error) {
    QFile f(path);
    // Lines are appended, never overwritten. error is written only when the open fails, and it
    // must then be non-null.
    if (!f.open(QIODevice::WriteOnly | QIODevice::Append)) {
        *error = f.errorString();
        return false;
    }
    for (const QString& line : lines)
        f.write(cp1251::encode(line) + "\r\n");
    return true;
}

QList<QStringList> HistoryCells(const Screen& screen) {
    TMsgFile messages;
    // A missing or unreadable message table only leaves the event column unfilled.
    try {
        messages.LoadFromFile(apppaths::DataFile(QStringLiteral("Messages.txt")));
    } catch (...) {
        // Without the table the event column stays as the device gave it.
    }
    // Row 0 holds the titles. Rows 1 to kRows-1 come from the grid, and a cell never shown stays
    // empty.
    QList<QStringList> cells{historygrid::Titles()};
    for (int row = 1; row < historygrid::kRows; ++row) {
        QStringList line;
        for (int column = 0; column < historygrid::kColumns; ++column)
            line << screen.grid.value({row, column});
        const QString& code = line[historygrid::kCodeColumn];
        const QString& kind = line[historygrid::kAlarmColumn];
        // The event text is looked up only when code and alarm kind are both present, the event
        // cell is empty and the table has rows.
        if (!code.isEmpty() && !kind.isEmpty() && line[historygrid::kEventColumn].isEmpty() &&
            messages.RowCount() > 0)
            line[historygrid::kEventColumn] =
                messages.MessageTextOf(historygrid::EventKey(code, kind));
        cells << line;
    }
    return cells;
}

// The options, commands and checks; parsing fills o.
batchargs::Table Arguments(Options& o) {
    batchargs::Table t;
    t.command = &o.command;
    t.argument = &o.argument;
    // The checks capture o by reference and run after parsing, so they see the parsed values.
    t.checks = {[&o] { return batchargs::DeviceProblem(o.port, o.demo, o.fleet.plan); },
                [&o] { return batchargs::FleetProblem(o.fleet); }};
    t.usage = QStringLiteral(
        "Usage: VelkorGSM --batch [--port NAME | --demo] [--phone NUMBER] [--password CODE]\n"
        "                         [--no-registration] [--log FILE] COMMAND\n"
        "       VelkorGSM --batch --fleet PLAN.csv [--report REPORT.csv|REPORT.json] [--jobs N]\n"
        "                         [options] COMMAND");
    t.about = QStringLiteral(
        "Connects to the device without a window, runs one command and disconnects.");
    t.exitStatus =
        QStringLiteral("Exit status: 0 success, 1 parameters failed (listed on standard error),\n"
                       "2 connecting failed, 3 bad arguments or files, 130 stopped (Ctrl+C).");
    t.valuesMayLookLikeOptions = false;
    t.helpColumn = 22;
    t.notes = batchargs::FleetHelp(QStringLiteral("password"), QStringLiteral("--password"),
                                   QStringLiteral("--phone"));
    t.options = batchargs::DeviceOptions(o.port, o.demo, QStringLiteral("--phone"), o.phone);
    const std::vector<batchargs::Option> fleet = batchargs::FleetOptions(o.fleet);
    t.options.insert(t.options.end(), fleet.begin(), fleet.end());
    t.options.insert(
        t.options.end(),
        {
            {"--password", "CODE", "a code",
             QStringLiteral("device password on a direct link (default %1)")
                 .arg(QLatin1String(defaults::kMasterKey)),
             batchargs::Into(o.password)},
            {"--no-registration", "", "", "do not wait for GSM registration; dial with ATDP",
             batchargs::Flag(o.registration, false)},
            {"--log", "FILE", "a file name", "append the link's log to FILE (Windows-1251)",
             batchargs::Into(o.logFile)},
        });
    const QString file = QStringLiteral("a file");
    t.commands = {
        {"identify", "", "print the version text and number"},
        {"read-all", "FILE", "read every page into the settings file FILE", file},
        {"write-all", "FILE", "write every page from the settings file FILE", file},
        {"history", "FILE", "save the newest 32 records as a spreadsheet (.xls)", file},
        {"sync-time", "", "set the device clock from this computer"},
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

int RunDevice(const Options& o, QTextStream& out, QTextStream& err, const StartDemo& startDemo,
              Clock& clock, fleet::DeviceResult& found) {
    // A file to read is named before the device is reached: by the plan's object number.
    const bool writeAll = o.command == QLatin1String("write-all");
    // For write-all the file is found before connecting, by the plan's object number. The other
    // commands name their file later through outputFile, from the number the device shows.
    const QString argument = writeAll ? fleet::Resolve(o.argument, o.fleet.object, {}) : o.argument;
    std::optional<IniFile> settings;
    if (writeAll) {
        // A missing file ends the run with kUsage before any port is opened.
        if (!QFileInfo(argument).isFile()) {
            err << "no such settings file: " << argument << Qt::endl;
            return kUsage;
        }
        settings.emplace(argument);
        // A file of some other kind would write blank pages into the device.
        if (!settings->LoadError().isEmpty() || !gsmsettings::HasPages(*settings)) {
            err << "no page settings in " << argument << Qt::endl;
            return kUsage;
        }
    }

    QString port = o.port;
    if (o.demo) {
        QString error;
        // In demo mode the port name comes from the started demo device, and an empty name counts
        // as a failed connection.
        port = startDemo(&error);
        if (port.isEmpty()) {
            err << "the demo device did not start: " << error << Qt::endl;
            return kConnectFailed;
        }
    }

    TOutArray queue(clock);
    Screen screen(queue);
    TPageValues values;
    TDevRetranslator device(queue, values);
    device.SetPassword(o.password);
    // Poll reads the signal and the clock only on the common page, so Records keeps those reads
    // away between requests; the keep-alive on a modem link still runs.
    device.SetCurrentPage(TPage::Records); // a page without idle polling
    TModem link(port, o.registration, device, queue, o.phone, clock);
    // The link is given to the device before the thread starts, so the device never runs without
    // one.
    device.SetLink(&link);
    link.start();

    const auto stopped = [] { return stopsignal::Requested(); };
    // Ends the link: the device is let go and the modem hangs up.
    const auto finish = [&](int status) {
        link.Terminate();
        // The queue keeps being pumped while the thread ends, so output from hanging up is still
        // collected and logged.
        link.WaitFor([&] { screen.Pump(); });
        screen.Pump();
        if (!o.logFile.isEmpty()) {
            QString error;
            if (!WriteLog(o.logFile, screen.log, &error))
                err << "cannot write the log " << o.logFile << ": " << error << Qt::endl;
        }
        // Ctrl+C overrides whatever status the command reached.
        if (stopped()) {
            err << "stopped" << Qt::endl;
            return kStopped;
        }
        return status;
    };
    // Runs one request to its end; false when the link ended meanwhile or
    // Ctrl+C came (the request's exchanges end at the link's next safe point).
    const auto request = [&](quint8 code) {
        screen.failures.clear();
        link.SetRequest(code);
        // The wait ends when the current request returns to 0, the thread finishes or Ctrl+C
        // comes.
        while (link.CurrentRequest() != 0 && !link.isFinished() && !stopped()) {
            screen.Pump();
            QThread::msleep(kPumpMs);
        }
        screen.Pump();
        return !link.IsTerminated() && !stopped();
    };
    const auto report = [&](bool ok) {
        for (const QString& f : screen.failures)
            err << "failed: " << f << Qt::endl;
        // Success needs both the caller's ok and an empty failure list. Every failure is printed
        // first.
        return ok && screen.failures.isEmpty() ? kOk : kParametersFailed;
    };
    const QString objectKey = QStringLiteral("formCommon/etObjNum");
    const auto shownObject = [&] {
        // The plan's object number is replaced only by a non-empty value the common page showed.
        if (const std::optional<QString> shown = screen.shown.Find(objectKey);
            shown && !shown->isEmpty())
            found.object = *shown;
    };
    const auto outputFile = [&] {
        return fleet::OutputFile(argument, found.object, o.fleet.resultFile, err);
    };

    QElapsedTimer connecting;
    connecting.start();
    // The wait for the splash click is at most kConnectWaitMs; a finished link thread or Ctrl+C
    // ends it sooner.
    while (!screen.connected && !link.isFinished() && connecting.elapsed() < kConnectWaitMs &&
           !stopped()) {
        screen.Pump();
        QThread::msleep(kPumpMs);
    }
    screen.Pump();
    if (stopped())
        return finish(kStopped);
    // The timeout is named only when the link thread is still running; otherwise the thread ended
    // by itself.
    if (!screen.connected && !link.isFinished())
        err << "no connection within " << kConnectWaitMs / 1000 << " s" << Qt::endl;
    if (!screen.connected) {
        // Log lines that contain "!!!" are copied to standard error to explain the failure.
        for (const QString& line : screen.log)
            if (line.contains(QLatin1String("!!!")))
                err << line << Qt::endl;
        err << (screen.progress.isEmpty() ? QStringLiteral("no connection") : screen.progress)
            << Qt::endl;
        return finish(kConnectFailed);
    }
    found.version = screen.version;

    // The fleet reports every device's object number, and a file may be named
    // by it; read-all and write-all read the common page anyway.
    const bool pagesKnowObject = o.command == QLatin1String("read-all") || writeAll;
    // For identify, sync-time and history, the common page is read only when a fleet result or a
    // file-name placeholder needs the object number. Afterwards the page goes back to Records.
    if (!pagesKnowObject && (!o.fleet.resultFile.isEmpty() ||
                             argument.contains(QLatin1String(fleet::kObjectPlaceholder)))) {
        device.SetCurrentPage(TPage::Common);
        if (!request(3))
            return finish(kConnectFailed);
        shownObject();
        device.SetCurrentPage(TPage::Records);
    }

    if (o.command == QLatin1String("identify")) {
        out << screen.version << Qt::endl << device.FirmwareVersion() << Qt::endl;
        return finish(kOk);
    }
    if (o.command == QLatin1String("sync-time")) {
        // The computer's clock goes to SyncText, which request 7 sends as the device time.
        values.Set(QStringLiteral("formCommon/SyncText"),
                   clock.Now().toString(QStringLiteral("yy/MM/dd,hh:mm:ss")));
        if (!request(7))
            return finish(kConnectFailed);
        return finish(kOk);
    }
    if (o.command == QLatin1String("history")) {
        device.SetCurrentPage(TPage::History);
        if (!request(3))
            return finish(kConnectFailed);
        // Whether the read failed is noted before the file is written; the records are saved even
        // then, and the status reports the failure.
        const bool read = screen.failures.isEmpty();
        const QString file = outputFile();
        if (file.isEmpty())
            return finish(kUsage);
        QString error;
        if (!biff::SaveFile(file, biff::Worksheet(HistoryCells(screen)), &error)) {
            err << error << Qt::endl;
            return finish(kUsage);
        }
        return finish(report(read));
    }
    if (o.command == QLatin1String("read-all")) {
        if (!request(5))
            return finish(kConnectFailed);
        shownObject();
        // The status is computed before saving, so a failed save gives kUsage instead.
        const int status = report(true);
        const QString file = outputFile();
        if (file.isEmpty())
            return finish(kUsage);
        IniFile ini(file); // keeps the sections the pages do not own
        gsmsettings::Save(screen.shown, ini);
        QString error;
        if (!ini.Save(&error)) {
            err << error << Qt::endl;
            return finish(kUsage);
        }
        return finish(status);
    }
    // write-all: what the file does not carry (master key, auto-tests, event
    // switches) is written back as the device has it.
    device.SetCurrentPage(TPage::Common);
    // The common page is read first, so values the file lacks start from what the device shows;
    // the file's values then overwrite them.
    if (!request(3))
        return finish(kConnectFailed);
    const QHash<QString, QString> current = screen.shown.All();
    for (auto it = current.cbegin(); it != current.cend(); ++it)
        values.Set(it.key(), it.value());
    gsmsettings::Load(*settings, values);
    if (!o.fleet.object.isEmpty())
        values.Set(objectKey, o.fleet.object); // the template's own number stays in its file
    found.object = values.Get(objectKey);
    if (!request(6))
        return finish(kConnectFailed);
    // Only a blue indicator after "+J" confirms the write; otherwise "+J" itself is listed as
    // failed.
    const bool confirmed = device.WriteIndicator() == 1;
    if (!confirmed)
        screen.failures << QStringLiteral("+J");
    return finish(report(confirmed));
}

} // namespace

int Run(const Options& options, QTextStream& out, QTextStream& err, const StartDemo& startDemo,
        Clock& clock) {
    // Working on a copy lets a fleet device use its parent's key in place of the password option,
    // when the parent gives one.
    Options o = options;
    if (!o.fleet.resultFile.isEmpty())
        o.password = fleet::KeyFromParent().value_or(o.password);
    fleet::DeviceResult found;
    found.object = o.fleet.object;
    if (o.fleet.resultFile.isEmpty())
        return RunDevice(o, out, err, startDemo, clock, found);
    // A device of a fleet: what it says goes to the parent too.
    fleet::ErrorRecorder recorder(err);
    // Everything said on standard error also goes into the result's error lines.
    QTextStream recorded(&recorder);
    const int status = RunDevice(o, out, recorded, startDemo, clock, found);
    recorded.flush();
    found.errors = recorder.Lines();
    // A result that cannot be written is reported, and the device's status is returned unchanged.
    if (!fleet::WriteResult(o.fleet.resultFile, found))
        err << "cannot write the result for the fleet: " << o.fleet.resultFile << Qt::endl;
    return status;
}

int RunFleet(const QStringList& arguments, const Options& o, QTextStream& out, QTextStream& err) {
    fleet::Profile profile;
    profile.keyColumn = QStringLiteral("password");
    profile.phoneOption = QStringLiteral("--phone");
    // read-all and history are the commands that save files here, and write-all is the one that
    // reads a settings file.
    profile.writingCommands = {QStringLiteral("read-all"), QStringLiteral("history")};
    profile.readingCommands = {QStringLiteral("write-all")};
    Options unused;
    fleet::Request request;
    request.program = QCoreApplication::applicationFilePath();
    // The arguments are forwarded without the fleet-only options. The parsed table is built only
    // to know the option shapes, and it fills a throwaway Options.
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

} // namespace gsmbatch
