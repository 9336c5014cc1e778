/*
 * Runs one batch command across a plan's devices by starting this program again for each device,
 * in batch mode with that device's port, object, phone and log. It then collects each child's exit
 * status and the result file the child leaves behind. Run refuses the whole plan before anything
 * starts if the plan, or the file and log patterns, would make devices collide. Otherwise a local
 * event loop keeps at most jobs children running and polls for a stop request. It prints a line
 * per device as each one ends, then writes the report. Inside a child, RunReporting,
 * ErrorRecorder, WriteResult, OutputFile and Claim produce what the parent reads back: a JSON
 * result file in the parent's temporary folder, and claim files beside it that keep two children
 * from writing one output.
 */
#include "common/FleetRun.h"

#include "common/BatchArgs.h"
#include "common/StopSignal.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QProcessEnvironment>
#include <QSaveFile>
#include <QTemporaryDir>
#include <QTextStream>
#include <QTimer>

#include <cstdio>
#include <map>
#include <memory>

#ifdef Q_OS_WIN
#include <io.h>
#else
#include <unistd.h>
#endif

namespace fleet {
namespace {

// How often the parent looks for Ctrl+C while its devices work.
constexpr int kStopPollMs = 50;

// One per plan device, at the same index; started tells launched devices from those a stop left
// unstarted.
struct Outcome {
    const Device* device = nullptr;
    bool started = false;
    int status = batchargs::kOk;
    QString object;
    QString version;
    QString message;
    QStringList errors;
    QStringList output;
};

// Lines are trimmed and blank ones dropped, so the last entry is the last real message.
QStringList Lines(const QByteArray& bytes) {
    QStringList lines;
    for (const QString& line : QString::fromUtf8(bytes).split(QLatin1Char('\n')))
        if (!line.trimmed().isEmpty())
            lines << line.trimmed();
    return lines;
}

// Progress rewrites one line with '\r', which only makes sense on a terminal and would litter a
// redirected file.
bool StandardErrorIsTerminal() {
#ifdef Q_OS_WIN
    return _isatty(_fileno(stderr)) != 0;
#else
    return isatty(fileno(stderr)) != 0;
#endif
}

// Quotes a cell only when it holds a comma, a quote or a newline, doubling inner quotes: a"b,c
// becomes "a""b,c".
QString CsvCell(QString text) {
    if (!text.contains(QLatin1Char(',')) && !text.contains(QLatin1Char('"')) &&
        !text.contains(QLatin1Char('\n')))
        return text;
    return QLatin1Char('"') + text.replace(QLatin1String("\""), QLatin1String("\"\"")) +
           QLatin1Char('"');
}

// The JSON form also carries the plan line and the child's standard output; the CSV form joins
// errors with " | " and ends rows with CRLF.
QByteArray ReportText(const std::vector<Outcome>& outcomes, bool json, int status) {
    if (json) {
        QJsonArray devices;
        for (const Outcome& o : outcomes)
            devices.append(QJsonObject{
                {"port", o.device->port},
                {"line", o.device->row},
                {"object", o.object},
                {"version", o.version},
                {"status", o.status},
                {"message", o.message},
                {"errors", QJsonArray::fromStringList(o.errors)},
                {"output", QJsonArray::fromStringList(o.output)},
            });
        return QJsonDocument(QJsonObject{{"status", status}, {"devices", devices}}).toJson();
    }
    QString text = QStringLiteral("port,object,version,status,message,errors\r\n");
    for (const Outcome& o : outcomes)
        text += QStringList{CsvCell(o.device->port), CsvCell(o.object),
                            CsvCell(o.version),      QString::number(o.status),
                            CsvCell(o.message),      CsvCell(o.errors.join(QLatin1String(" | ")))}
                    .join(QLatin1Char(',')) +
                QStringLiteral("\r\n");
    return text.toUtf8();
}

// Refusals of the whole run that the plan and the arguments show before any
// device is touched; each names the lines it concerns.
QStringList RequestProblems(const Profile& profile, const Request& request, const Plan& plan) {
    QStringList problems;
    // The collision checks below matter only with more than one device, because a single device
    // cannot clash with itself.
    const bool many = plan.devices.size() > 1;
    const bool writes = profile.writingCommands.contains(request.command);
    // Without a placeholder, every device would write the same FILE and each would overwrite the
    // last.
    if (many && writes && !HasPlaceholder(request.argument))
        problems << QStringLiteral("%1 writes %2 for every device: put {object} or {port} in "
                                   "its name, so two devices never write one file")
                        .arg(request.command, request.argument);
    if (many && !request.log.isEmpty() && !HasPlaceholder(request.log))
        problems << QStringLiteral("--log %1 would hold every device's log: put {port} in its name")
                        .arg(request.log);
    // A log named by the plan's object numbers alone needs them all, each once.
    if (request.log.contains(QLatin1String(kObjectPlaceholder)) &&
        !request.log.contains(QLatin1String(kPortPlaceholder))) {
        // The first row keeps the map entry, so each duplicate reports the line where that object
        // first appears. Rows with no object are not reported here.
        std::map<QString, int> lineOf;
        for (const Device& d : plan.devices) {
            const auto [it, fresh] = lineOf.emplace(d.object, d.row);
            if (!fresh && !d.object.isEmpty())
                problems << QStringLiteral("line %1: object %2 is also on line %3, and --log "
                                           "names its file by the object")
                                .arg(d.row)
                                .arg(d.object)
                                .arg(it->second);
        }
    }
    // A file to read by the object number needs the number before the device is reached.
    const auto needsObject = [&](const QString& pattern, const QString& what) {
        // A file read before the device is reached, or a log opened at start, cannot wait for the
        // number the device reports, so every row needs the plan's object.
        if (!pattern.contains(QLatin1String(kObjectPlaceholder)))
            return;
        for (const Device& d : plan.devices)
            if (d.object.isEmpty())
                problems << QStringLiteral("line %1: %2 names its file by {object}: give the "
                                           "device's object number in the plan")
                                .arg(d.row)
                                .arg(what);
    };
    if (profile.readingCommands.contains(request.command))
        needsObject(request.argument, request.command);
    needsObject(request.log, QStringLiteral("--log"));
    return problems;
}

} // namespace

int Run(const Profile& profile, const Request& request, QTextStream& out, QTextStream& err) {
    // The report format is chosen by extension, ignoring case; an empty reportFile means no
    // report.
    const bool json = request.reportFile.endsWith(QLatin1String(".json"), Qt::CaseInsensitive);
    if (!request.reportFile.isEmpty() && !json &&
        !request.reportFile.endsWith(QLatin1String(".csv"), Qt::CaseInsensitive)) {
        err << "--report writes a .csv or a .json file" << Qt::endl;
        return batchargs::kUsage;
    }
    const Plan plan = ReadPlan(request.planFile, profile.keyColumn);
    QStringList problems = plan.problems;
    // The request's checks run only on a plan that parsed cleanly, because they assume every row
    // is a valid device.
    if (problems.isEmpty())
        problems = RequestProblems(profile, request, plan);
    if (!problems.isEmpty()) {
        err << "the plan " << request.planFile << " is refused; no device was touched:" << Qt::endl;
        for (const QString& p : problems)
            err << "  " << p << Qt::endl;
        return batchargs::kUsage;
    }

    // Holds the children's result and claim files; QTemporaryDir removes it with its contents when
    // Run returns.
    QTemporaryDir results;
    if (!results.isValid()) {
        err << "cannot make a folder for the devices' results: " << results.errorString()
            << Qt::endl;
        return batchargs::kUsage;
    }

    std::vector<Outcome> outcomes(plan.devices.size());
    for (size_t i = 0; i < outcomes.size(); ++i)
        outcomes[i].device = &plan.devices[i];
    const int total = int(outcomes.size());
    // A jobs value of zero or below starts every device at once.
    const int jobs = request.jobs > 0 ? request.jobs : total;
    const bool progress = StandardErrorIsTerminal();
    int done = 0, failed = 0, running = 0;
    size_t next = 0;
    bool stopping = false;
    // Each process object is kept until Run returns, so finish can still read its output after it
    // exits.
    std::vector<std::unique_ptr<QProcess>> processes(outcomes.size());
    QEventLoop loop;

    const auto showProgress = [&] {
        if (progress)
            err << "\rdevices " << done << "/" << total << ", failed " << failed
                << (done == total ? "\n" : "") << Qt::flush;
    };
    const auto resultPath = [&](size_t i) { return results.filePath(QString::number(i)); };

    // Merges what is known of device i into its Outcome. The error lines in the result file
    // replace the captured standard error when a result file exists. The message is chosen in this
    // order: the given reason, "ok", "stopped", the child's own message, its last error, and
    // finally the bare exit status.
    const auto finish = [&](size_t i, int status, const QString& why) {
        Outcome& o = outcomes[i];
        o.status = status;
        if (QProcess* p = processes[i].get()) {
            o.output = Lines(p->readAllStandardOutput());
            o.errors = Lines(p->readAllStandardError());
        }
        // The run's own words; Qt's diagnostics on standard error only without them.
        QString said;
        if (const std::optional<DeviceResult> r = ReadResult(resultPath(i))) {
            o.object = r->object;
            o.version = r->version;
            o.errors = r->errors;
            said = r->message;
        }
        // A child that reported no number keeps the plan's object, which may be empty.
        if (o.object.isEmpty())
            o.object = o.device->object;
        if (!why.isEmpty())
            o.message = why;
        else if (status == batchargs::kOk)
            o.message = QStringLiteral("ok");
        else if (status == batchargs::kStopped)
            o.message = QStringLiteral("stopped");
        else if (!said.isEmpty())
            o.message = said;
        else
            o.message =
                o.errors.isEmpty() ? QStringLiteral("exit status %1").arg(status) : o.errors.last();
        done += 1;
        // A stopped device counts as failed, like any other status that is not kOk.
        failed += status != batchargs::kOk ? 1 : 0;
        if (progress)
            err << "\r\x1b[K" << Qt::flush; // the line below replaces the progress
        out << o.device->port << '\t' << o.object << '\t' << o.version << '\t' << o.status << '\t'
            << o.message << Qt::endl;
        showProgress();
    };

    std::function<void()> startMore;
    const auto start = [&](size_t i) {
        const Device& d = plan.devices[i];
        QStringList args{QStringLiteral("--batch")};
        // {object} is the device's to fill: the number it reports, or the plan's.
        for (const QString& a : request.arguments)
            args << Resolve(a, {}, d.port);
        args << QStringLiteral("--port") << d.port;
        if (!d.phone.isEmpty())
            args << profile.phoneOption << d.phone;
        if (!d.object.isEmpty())
            args << QLatin1String(kObjectOption) << d.object;
        if (!request.log.isEmpty())
            args << QStringLiteral("--log") << Resolve(request.log, d.object, d.port);
        args << QLatin1String(kResultOption) << resultPath(i);

        auto process = std::make_unique<QProcess>();
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        // The inherited variable is removed first, so a device without a key in the plan never
        // receives a key from the parent's own environment.
        env.remove(QLatin1String(kKeyVariable));
        if (!d.key.isEmpty())
            env.insert(QLatin1String(kKeyVariable), d.key);
        process->setProcessEnvironment(env);
        QProcess* p = process.get();
        // A normal exit passes on the child's own status. A crash during a stop counts as stopped;
        // any other crash counts as a connection failure.
        QObject::connect(p, &QProcess::finished, &loop, [&, i](int code, QProcess::ExitStatus how) {
            running -= 1;
            if (how == QProcess::NormalExit)
                finish(i, code, {});
            else if (stopping) // ended by the stop before it could stop itself
                finish(i, batchargs::kStopped, {});
            else
                finish(i, batchargs::kConnectFailed,
                       QStringLiteral("the device's process ended abnormally"));
            startMore();
        });
        // Only FailedToStart is handled here, because then finished never arrives, and running and
        // the next start would otherwise be lost.
        QObject::connect(p, &QProcess::errorOccurred, &loop, [&, i, p](QProcess::ProcessError e) {
            if (e != QProcess::FailedToStart)
                return;
            running -= 1;
            finish(i, batchargs::kConnectFailed,
                   QStringLiteral("cannot start %1: %2").arg(request.program, p->errorString()));
            startMore();
        });
        // Marked started before launching, so a device that fails to start is not later reported
        // as "not started".
        outcomes[i].started = true;
        processes[i] = std::move(process);
        // Counted before start, so each decrement in the handlers above always has a matching
        // increment.
        running += 1;
        p->start(request.program, args);
    };
    // Fills the free slots. The loop ends once nothing is running and either a stop was requested
    // or every device has been launched.
    startMore = [&] {
        while (!stopping && running < jobs && next < outcomes.size())
            start(next++);
        if (running == 0 && (stopping || next == outcomes.size()))
            loop.quit();
    };

    QTimer stopPoll;
    // On the first stop request, no new devices are started and the running children are asked to
    // end. startMore then quits the loop at once if none is running.
    QObject::connect(&stopPoll, &QTimer::timeout, &loop, [&] {
        if (stopping || !stopsignal::Requested())
            return;
        stopping = true;
        // Each device ends at its next safe point and disconnects.
        for (const auto& p : processes)
            if (p && p->state() != QProcess::NotRunning)
                p->terminate();
        startMore();
    });
    stopPoll.start(kStopPollMs);

    showProgress();
    // Deferred until exec is running, so that a quit() from startMore is not lost before the loop
    // begins.
    QTimer::singleShot(0, &loop, [&] { startMore(); });
    loop.exec();

    // Devices the stop kept from launching still get a line and a place in the report.
    for (size_t i = 0; i < outcomes.size(); ++i)
        if (!outcomes[i].started)
            finish(i, batchargs::kStopped, QStringLiteral("not started"));

    int status = batchargs::kOk;
    // The run's status is the highest of the devices' statuses.
    for (const Outcome& o : outcomes)
        status = std::max(status, o.status);

    if (!request.reportFile.isEmpty()) {
        // QSaveFile replaces the report only on commit, so a failed write leaves any earlier
        // report in place.
        QSaveFile report(request.reportFile);
        if (!report.open(QIODevice::WriteOnly) ||
            report.write(ReportText(outcomes, json, status)) < 0 || !report.commit()) {
            err << "cannot write the report " << request.reportFile << ": " << report.errorString()
                << Qt::endl;
            // A report that cannot be written raises the status to at least kUsage, even when
            // every device succeeded.
            status = std::max(status, batchargs::kUsage);
        }
    }
    return status;
}

Request RequestFor(const QStringList& arguments, const batchargs::Table& table,
                   const batchargs::Fleet& fleetOptions, const QString& command,
                   const QString& argument, const QString& log) {
    Request r;
    r.program = QCoreApplication::applicationFilePath();
    // Children run this same executable with the caller's arguments, minus the options that only
    // the parent understands.
    r.arguments = batchargs::WithoutOptions(arguments, table, batchargs::FleetOnlyOptions());
    r.command = command;
    r.argument = argument;
    r.log = log;
    r.planFile = fleetOptions.plan;
    r.reportFile = fleetOptions.report;
    r.jobs = fleetOptions.jobs;
    return r;
}

// Without a result file this is a plain run. With one, standard error passes through the recorder,
// which shows it as it comes and also keeps it. found.object starts as the plan's number and run
// may replace it.
int RunReporting(const batchargs::Fleet& fleetOptions, QTextStream& err,
                 const std::function<int(QTextStream& err, DeviceResult& found)>& run) {
    DeviceResult found;
    found.object = fleetOptions.object;
    if (fleetOptions.resultFile.isEmpty())
        return run(err, found);
    ErrorRecorder recorder(err);
    QTextStream recorded(&recorder);
    const int status = run(recorded, found);
    recorded.flush();
    found.errors = recorder.Lines();
    // Written whatever the status, so the parent also gets a failed run's errors and message.
    if (!WriteResult(fleetOptions.resultFile, found))
        err << "cannot write the result for the fleet: " << fleetOptions.resultFile << Qt::endl;
    return status;
}

std::optional<QString> KeyFromParent() {
    // An unset or empty variable means the parent gave no key.
    const QByteArray key = qgetenv(kKeyVariable);
    if (key.isEmpty())
        return std::nullopt;
    return QString::fromUtf8(key);
}

bool Claim(const QString& resultFile, const QString& path) {
    // Hashing the absolute path means a relative and an absolute spelling of one file claim the
    // same name.
    const QString name =
        QString::fromLatin1(QCryptographicHash::hash(QFileInfo(path).absoluteFilePath().toUtf8(),
                                                     QCryptographicHash::Sha1)
                                .toHex());
    QFile claim(QFileInfo(resultFile).dir().filePath(QStringLiteral("claim-") + name));
    // NewOnly fails when the claim file already exists, so only the first child to claim a path
    // succeeds. The claim stays until the parent's folder is removed.
    return claim.open(QIODevice::WriteOnly | QIODevice::NewOnly);
}

QString OutputFile(const QString& pattern, const QString& object, const QString& resultFile,
                   QTextStream& err) {
    // Only {object} is filled; {port} was already filled by the parent on the command line.
    const QString file = Resolve(pattern, object, {});
    // Claims are made only in a fleet child, which has a result file; a lone run writes without
    // claiming.
    if (!resultFile.isEmpty() && !Claim(resultFile, file)) {
        err << "another device of this fleet writes " << file << ": put {port} in the file's name"
            << Qt::endl;
        return {};
    }
    return file;
}

bool WriteResult(const QString& path, const DeviceResult& result) {
    QSaveFile file(path);
    const QJsonObject o{{"object", result.object},
                        {"version", result.version},
                        {"message", result.message},
                        {"errors", QJsonArray::fromStringList(result.errors)}};
    return file.open(QIODevice::WriteOnly) && file.write(QJsonDocument(o).toJson()) >= 0 &&
           file.commit();
}

// A missing or unreadable file, JSON that does not parse, or an empty object all give nullopt, and
// finish then falls back to the child's standard error.
std::optional<DeviceResult> ReadResult(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    const QJsonObject o = QJsonDocument::fromJson(file.readAll()).object();
    if (o.isEmpty())
        return std::nullopt;
    QStringList errors;
    for (const QJsonValue& e : o.value("errors").toArray())
        errors << e.toString();
    return DeviceResult{o.value("object").toString(), o.value("version").toString(),
                        o.value("message").toString(), errors};
}

ErrorRecorder::ErrorRecorder(QTextStream& to) : m_to(to) {
    // Opened here so a QTextStream can write to it as soon as it is built.
    open(QIODevice::WriteOnly);
}

qint64 ErrorRecorder::writeData(const char* data, qint64 size) {
    m_kept.append(data, size);
    // Flushed on each write, so the user sees errors as they happen and not only when the run
    // ends.
    m_to << QString::fromUtf8(data, size) << Qt::flush;
    return size;
}

QStringList ErrorRecorder::Lines() const {
    // Qualified, because the member Lines hides the namespace function of the same name.
    return fleet::Lines(m_kept);
}

} // namespace fleet
