/*
 * Runs the Q9 and GSM batch programs in fleet mode against simulated serial devices and checks
 * what each run leaves behind. Each test starts its own simulators, writes a plan naming their
 * ports into a temporary directory, and launches a program as a child process. It then inspects
 * the tab-separated standard output per port, the report file, the per-device files and logs, and
 * the simulators' own state. The helpers in the anonymous namespace are shared by every test: they
 * start devices, write the plan, split the output by port, find processes holding a port open, and
 * read a device's object number from either device kind.
 */
#include "common/BatchArgs.h"
#include "common/FleetPlan.h"
#include "common/IniFile.h"
#include "sim/LegacyDevice.h"
#include "sim/Simulator.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>

#include <csignal>
#include <memory>
#include <vector>

#include <unistd.h>

#include "support/BatchProcess.h"
#include "support/SimFrames.h"

#include <gtest/gtest.h>

namespace {

// Paths of the two programs under test, given by the build as macros; every fleet run below
// launches one of them as a child process.
const QString kQ9 = QStringLiteral(VELKOR_Q9_PROGRAM);
const QString kGsm = QStringLiteral(VELKOR_GSM_PROGRAM);

// Simulated devices, answering at once unless paced.
std::vector<std::unique_ptr<Simulator>> StartDevices(int count, bool legacy = false,
                                                     bool paced = false) {
    std::vector<std::unique_ptr<Simulator>> devices;
    for (int i = 0; i < count; ++i) {
        SimOptions o;
        o.legacy = legacy;
        // Legacy simulators report this firmware string; the others keep the simulator's default,
        // which the tests below expect to read back as "REV 11.004.335".
        if (legacy)
            o.firmware = QStringLiteral("REV 11.003.000");
        // Zero latency and baud make an unpaced device answer at once; paced ones keep the
        // defaults so the Ctrl+C test can catch them in the middle of a read.
        if (!paced)
            o.latencyMs = o.baud = 0;
        auto sim = std::make_unique<Simulator>(o);
        QString error;
        // EXPECT rather than ASSERT: a simulator that fails to start is still returned, and its
        // error text goes into the failure message.
        EXPECT_TRUE(sim->Start(&error)) << error.toStdString();
        devices.push_back(std::move(sim));
    }
    return devices;
}

QString WritePlan(const QTemporaryDir& dir, const QString& text) {
    // The name is fixed, so a directory holds one plan and a second call overwrites the first.
    const QString path = dir.filePath("plan.csv");
    QFile f(path);
    EXPECT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(text.toUtf8());
    return path;
}

// Standard output's lines by port: object, version, status, message.
QHash<QString, QStringList> LinesByPort(const QString& out) {
    QHash<QString, QStringList> lines;
    // SkipEmptyParts drops the empty piece after the final newline.
    for (const QString& line : out.split('\n', Qt::SkipEmptyParts)) {
        QStringList cells = line.split('\t');
        // Five cells: the port followed by the four listed above.
        EXPECT_EQ(cells.size(), 5) << line.toStdString();
        // takeFirst leaves only the four value cells under the port key; a repeated port would
        // overwrite its earlier line, so the callers' size checks would catch it.
        lines.insert(cells.takeFirst(), cells);
    }
    return lines;
}

// The processes other than this one that hold the file open.
QStringList Holders(const QString& path) {
    QStringList holders;
    // Each /proc/<pid>/fd entry is a link to the opened file's resolved path, so the target is
    // compared in canonical form.
    const QString target = QFileInfo(path).canonicalFilePath();
    for (const QString& pid : QDir("/proc").entryList(QDir::Dirs)) {
        // Non-numeric entries of /proc give 0 from toInt and are skipped, as is the test process
        // itself, so the simulators' own handles never count.
        if (pid.toInt() <= 0 || pid.toInt() == getpid())
            continue;
        const QDir fds("/proc/" + pid + "/fd");
        // A process whose fd directory cannot be read yields an empty list and is passed over.
        for (const QFileInfo& fd : fds.entryInfoList(QDir::System | QDir::NoDotAndDotDot))
            if (fd.symLinkTarget() == target)
                holders << pid;
    }
    return holders;
}

QString ObjectOf(const Simulator& sim, bool legacy) {
    if (!legacy)
        return sim.Parameter("o").value_or("<none>");
    QString value;
    // Legacy devices keep it as "O" inside the LegacyDevice, reachable only through this callback
    // on a non-const simulator, hence the cast; the lambda copies the value out.
    const_cast<Simulator&>(sim).WithLegacyDevice(
        [&](LegacyDevice& d) { value = d.Value("O").value_or("<none>"); });
    return value;
}

} // namespace

// Three devices run with two jobs: the first with an empty master key, the second with 1234 and
// the third with a wrong key, so only the third fails to connect.
TEST(Fleet, ThreeDevicesOneFailingGetTheirLinesReportAndStatus) {
    auto sims = StartDevices(3);
    sims[0]->SetParameter("o", "1A01");
    sims[1]->SetParameter("o", "1A02");
    QTemporaryDir dir;
    const QString plan =
        WritePlan(dir, QString("port;master_key\n%1;\n%2;1234\n%3;9999\n")
                           .arg(sims[0]->PortName(), sims[1]->PortName(), sims[2]->PortName()));
    const QString report = dir.filePath("report.json");
    const BatchResult r = RunBatchProcess(kQ9, {"--fleet", plan, "--report", report, "--jobs", "2",
                                                "--log", dir.filePath("{port}.log"), "identify"});

    // A single failed device sets the exit status of the whole run.
    EXPECT_EQ(r.status, batchargs::kConnectFailed) << r.err.toStdString();
    const QHash<QString, QStringList> lines = LinesByPort(r.out);
    ASSERT_EQ(lines.size(), 3) << r.out.toStdString();
    EXPECT_EQ(lines[sims[0]->PortName()], (QStringList{"1A01", "REV 11.004.335", "0", "ok"}));
    EXPECT_EQ(lines[sims[1]->PortName()], (QStringList{"1A02", "REV 11.004.335", "0", "ok"}));
    const QStringList failed = lines[sims[2]->PortName()];
    // The failed device never got as far as identify, so its object and version cells are empty
    // and its status cell is 2.
    EXPECT_EQ(failed.mid(0, 3), (QStringList{"", "", "2"}));
    EXPECT_TRUE(failed.value(3).contains("Неверный мастер-ключ")) << failed.value(3).toStdString();

    QFile f(report);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    // The report's top-level status mirrors the run's, and each device entry holds port, output,
    // status and errors.
    const QJsonObject json = QJsonDocument::fromJson(f.readAll()).object();
    EXPECT_EQ(json["status"].toInt(), 2);
    const QJsonArray devices = json["devices"].toArray();
    ASSERT_EQ(devices.size(), 3);
    // In the plan's order, whatever order they ended in.
    EXPECT_EQ(devices[0].toObject()["port"].toString(), sims[0]->PortName());
    // The first element of a device's output array is the version that identify printed.
    EXPECT_EQ(devices[0].toObject()["output"].toArray().first().toString(), "REV 11.004.335");
    EXPECT_EQ(devices[2].toObject()["status"].toInt(), 2);
    EXPECT_FALSE(devices[2].toObject()["errors"].toArray().isEmpty());
    // The key reached the device without showing on any command line.
    EXPECT_FALSE(r.err.contains("9999"));
    // Each device's log in a file of its own, the failed one's too.
    for (const auto& sim : sims) {
        // The {port} placeholder in --log is replaced by fleet::SafePortName of the port, so each
        // log is looked up under that name.
        QFile log(dir.filePath(fleet::SafePortName(sim->PortName()) + ".log"));
        ASSERT_TRUE(log.open(QIODevice::ReadOnly)) << log.fileName().toStdString();
        EXPECT_TRUE(log.readAll().contains("REV 11.004.335"));
    }
}

// Both programs are checked in turn, because each stores the object number under its own section
// and key in the .ini file.
TEST(Fleet, FilesAreNamedByEachDevicesObjectNumber) {
    for (const bool legacy : {false, true}) {
        SCOPED_TRACE(legacy ? "VelkorGSM" : "VelkorQ9");
        auto sims = StartDevices(3, legacy);
        const QStringList objects{"1101", "1102", "1103"};
        for (int i = 0; i < 3; ++i) {
            if (legacy)
                sims[i]->WithLegacyDevice([&](LegacyDevice& d) { d.SetValue("O", objects[i]); });
            else
                sims[i]->SetParameter("o", objects[i]);
        }
        QTemporaryDir dir;
        const QString plan =
            WritePlan(dir, QString("port\n%1\n%2\n%3\n")
                               .arg(sims[0]->PortName(), sims[1]->PortName(), sims[2]->PortName()));
        const BatchResult r = RunBatchProcess(
            legacy ? kGsm : kQ9, {"--fleet", plan, "read-all", dir.filePath("site-{object}.ini")});
        EXPECT_EQ(r.status, batchargs::kOk) << r.err.toStdString();
        for (const QString& object : objects) {
            const IniFile ini(dir.filePath("site-" + object + ".ini"));
            // The default "" makes a file that lacks the key fail instead of matching.
            EXPECT_EQ(
                ini.ReadString(legacy ? "Common" : "FormCommon", legacy ? "ObjNum" : "etO", ""),
                object);
        }
    }
}

TEST(Fleet, TwoDevicesReportingOneObjectNumberNeverShareAFile) {
    // Both devices would resolve {object}.ini to the same file, 0050.ini.
    auto sims = StartDevices(2); // both still have the factory's number
    QTemporaryDir dir;
    const QString plan =
        WritePlan(dir, QString("port\n%1\n%2\n").arg(sims[0]->PortName(), sims[1]->PortName()));
    const BatchResult r =
        RunBatchProcess(kQ9, {"--fleet", plan, "read-all", dir.filePath("{object}.ini")});
    // One device writes the file and the other is refused with status 3, which makes the run end
    // with kUsage.
    EXPECT_EQ(r.status, batchargs::kUsage);
    QStringList statuses;
    for (const QStringList& line : LinesByPort(r.out))
        statuses << line.value(2) + " " + line.value(3);
    // Which device wins depends on timing, so the two statuses are compared sorted rather than by
    // port.
    statuses.sort();
    ASSERT_EQ(statuses.size(), 2);
    EXPECT_EQ(statuses[0], "0 ok");
    EXPECT_TRUE(statuses[1].startsWith("3 another device of this fleet writes"))
        << statuses[1].toStdString();
    // The device that won wrote its file under the shared factory number.
    EXPECT_TRUE(QFileInfo::exists(dir.filePath("0050.ini")));
}

TEST(Fleet, WriteAllPutsEachPlanObjectInPlaceOfTheTemplates) {
    for (const bool legacy : {false, true}) {
        SCOPED_TRACE(legacy ? "VelkorGSM" : "VelkorQ9");
        const QString program = legacy ? kGsm : kQ9;
        auto sims = StartDevices(2, legacy);
        QTemporaryDir dir;
        const QString templateFile = dir.filePath("template.ini");
        // A single-device read through --port produces the template that the fleet run will write
        // to both devices.
        ASSERT_EQ(
            RunBatchProcess(program, {"--port", sims[0]->PortName(), "read-all", templateFile})
                .status,
            batchargs::kOk);
        QFile t(templateFile);
        ASSERT_TRUE(t.open(QIODevice::ReadOnly));
        // The bytes are kept to prove write-all substitutes the plan's object number in memory
        // only.
        const QByteArray before = t.readAll();
        t.close();

        // Comma-separated plan with an object column; each row's object replaces the one stored in
        // the template.
        const QString plan = WritePlan(dir, QString("port,object\n%1,2001\n%2,2002\n")
                                                .arg(sims[0]->PortName(), sims[1]->PortName()));
        const BatchResult r =
            RunBatchProcess(program, {"--fleet", plan, "write-all", templateFile});
        EXPECT_EQ(r.status, batchargs::kOk) << r.err.toStdString() << r.out.toStdString();
        EXPECT_EQ(ObjectOf(*sims[0], legacy), "2001");
        EXPECT_EQ(ObjectOf(*sims[1], legacy), "2002");
        // The output line's object cell shows the plan's number, not the template's.
        EXPECT_EQ(LinesByPort(r.out)[sims[1]->PortName()].value(0), "2002");
        ASSERT_TRUE(t.open(QIODevice::ReadOnly));
        EXPECT_EQ(t.readAll(), before);
    }
}

// Every case must end with kUsage, print each listed message to standard error and nothing to
// standard output; at the end, no simulator may have received a single frame.
TEST(Fleet, RefusesABadRunBeforeTouchingAnyDevice) {
    auto sims = StartDevices(2);
    const QString a = sims[0]->PortName(), b = sims[1]->PortName();
    struct Case {
        QString plan;
        QStringList args;
        QStringList said;
    };
    const Case cases[] = {
        {QString("port;object\n%1;0050\n;0051\n%2;51\n%1;0052\n").arg(a, b),
         {"identify"},
         {"line 3: no port", "line 4: object 51 is not four hex digits",
          QString("line 5: port %1 is also on line 2").arg(a)}},
        {QString("device;object\n%1;0050\n").arg(a),
         {"identify"},
         {"line 1: the header has no port column"}},
        {QString("port\n%1\n%2\n").arg(a, b),
         {"read-all", "site.ini"},
         {"read-all writes site.ini for every device: put {object} or {port} in its name"}},
        {QString("port\n%1\n%2\n").arg(a, b),
         {"--log", "fleet.log", "identify"},
         {"--log fleet.log would hold every device's log: put {port} in its name"}},
        {QString("port;object\n%1;0050\n%2;\n").arg(a, b),
         {"write-all", "site-{object}.ini"},
         {"line 3: write-all names its file by {object}: give the device's object number in the "
          "plan"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.plan.toStdString());
        QTemporaryDir dir;
        const BatchResult r =
            RunBatchProcess(kQ9, QStringList{"--fleet", WritePlan(dir, c.plan)} + c.args);
        EXPECT_EQ(r.status, batchargs::kUsage);
        for (const QString& s : c.said)
            EXPECT_TRUE(r.err.contains(s)) << r.err.toStdString();
        EXPECT_TRUE(r.out.isEmpty());
    }
    QTemporaryDir dir;
    // A report whose extension is neither .csv nor .json is refused in the same way.
    const BatchResult r = RunBatchProcess(
        kQ9, {"--fleet", WritePlan(dir, "port\n" + a + "\n"), "--report", "r.txt", "identify"});
    EXPECT_EQ(r.status, batchargs::kUsage);
    EXPECT_TRUE(r.err.contains("--report writes a .csv or a .json file"));
    for (const auto& sim : sims)
        EXPECT_TRUE(sim->ReceivedFrames().isEmpty());
}

// Ctrl+C reaches the parent alone here (a terminal would signal every
// process of the group): the parent passes it on.
TEST(Fleet, CtrlCStopsEveryDeviceAndLeavesNoFileBehind) {
    for (const bool legacy : {false, true}) {
        SCOPED_TRACE(legacy ? "VelkorGSM" : "VelkorQ9");
        // Paced devices answer slowly enough for the run to be still reading when the signal
        // arrives.
        auto sims = StartDevices(3, legacy, true);
        QTemporaryDir dir;
        const QString plan =
            WritePlan(dir, QString("port\n%1\n%2\n%3\n")
                               .arg(sims[0]->PortName(), sims[1]->PortName(), sims[2]->PortName()));
        // QProcess is used directly, not RunBatchProcess, so the test can signal the child while
        // it runs.
        QProcess p;
        p.start(legacy ? kGsm : kQ9,
                {"--batch", "--fleet", plan, "--report", dir.filePath("report.csv"), "read-all",
                 dir.filePath("{port}.ini")});
        ASSERT_TRUE(p.waitForStarted());
        // Stopped while every device is busy with its pages.
        for (const auto& sim : sims)
            ASSERT_TRUE(WaitForFrames(
                *sim, 60000, [](const QStringList& frames) { return frames.size() >= 12; }));
        ::kill(pid_t(p.processId()), SIGINT);
        ASSERT_TRUE(p.waitForFinished(60000));

        EXPECT_EQ(p.exitCode(), batchargs::kStopped);
        const QHash<QString, QStringList> lines =
            LinesByPort(QString::fromUtf8(p.readAllStandardOutput()));
        ASSERT_EQ(lines.size(), 3);
        for (const auto& sim : sims) {
            // mid(2) skips the object and version cells, whose content depends on how far each
            // device got before it stopped.
            EXPECT_EQ(lines[sim->PortName()].mid(2), (QStringList{"130", "stopped"}));
            // No process may still hold the port open once the program has exited.
            EXPECT_TRUE(Holders(sim->PortName()).isEmpty());
            if (!legacy) { // a device on the cable restarts out of programming mode
                EXPECT_EQ(sim->ReceivedFrames().last(), "+reset");
            }
        }
        // QDir sorts by name by default, so only the plan and the report remain and no partial
        // {port}.ini is left.
        EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), (QStringList{"plan.csv", "report.csv"}));
    }
}
