// The built programs as a terminal user meets them: --help and --version
// without a display, and manual pages that list what the help lists.

#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QSet>

#include <gtest/gtest.h>

namespace {

// The result of one run. finished is false when the 30-second wait ran out, and status is -1 after
// a crash or kill, so it can never equal the 0 the tests expect.
struct Outcome {
    bool finished = false;
    int status = -1;
    QString out;
    QString err;
};

// As in a terminal without a window system: no display, no platform chosen.
Outcome RunWithoutDisplay(const QString& program, const QStringList& args) {
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // The child gets a copy of the whole system environment without these three, so it sees no
    // display server and no forced platform plugin.
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"})
        env.remove(QLatin1String(name));
    p.setProcessEnvironment(env);
    p.start(program, args);
    Outcome r;
    r.finished = p.waitForFinished(30000);
    // Killed so that a hung program does not outlive the test; its output up to that point is
    // still read below.
    if (!r.finished)
        p.kill();
    r.status = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    r.out = QString::fromLocal8Bit(p.readAllStandardOutput());
    r.err = QString::fromLocal8Bit(p.readAllStandardError());
    return r;
}

// name is the first word the program must print, path and manPage come from build-time macros, and
// each entry in helps is one argument list that prints a help.
struct Program {
    const char* name;
    QString path;
    QString manPage;          // in the source tree
    QList<QStringList> helps; // every help the program has
};

// The two main programs have a window help and a batch help. velkor-sim has one help, so it is
// skipped by BatchHelpIsTheBatchModes (fewer than two helps).
const Program kPrograms[] = {
    {"VelkorQ9",
     VELKOR_Q9_PROGRAM,
     VELKOR_SOURCE_DIR "/app/VelkorQ9.1",
     {{"--help"}, {"--batch", "--help"}}},
    {"VelkorGSM",
     VELKOR_GSM_PROGRAM,
     VELKOR_SOURCE_DIR "/app/VelkorGSM.1",
     {{"--help"}, {"--batch", "--help"}}},
    {"velkor-sim", VELKOR_SIM_PROGRAM, VELKOR_SOURCE_DIR "/sim/velkor-sim.1", {{"--help"}}},
};

TEST(Terminal, HelpAndVersionNeedNoDisplay) {
    struct Case {
        QStringList args;
        bool help;
        bool hasBatch; // velkor-sim has no batch mode
    };
    // The order of arguments matters: "--version" wins even before "--batch", and "--help" still
    // prints usage when more arguments follow, as with "identify".
    const Case cases[] = {
        {{"--version"}, false, false},
        {{"--help"}, true, false},
        {{"--batch", "--version"}, false, true},
        {{"--batch", "--help"}, true, true},
        {{"--version", "--batch"}, false, true},
        {{"--batch", "--demo", "--help", "identify"}, true, true},
        {{"--demo", "--version"}, false, false},
    };
    const QString version = QStringLiteral(VELKOR_VERSION);
    // An empty version would weaken the prefix check below to just the name and a space.
    ASSERT_FALSE(version.isEmpty());
    for (const Program& p : kPrograms)
        for (const Case& c : cases) {
            // velkor-sim skips every batch case and every "--demo" case, so {"--demo",
            // "--version"} is skipped through the second test even though hasBatch is false.
            const bool sim = QLatin1String(p.name) == QLatin1String("velkor-sim");
            if (sim && (c.hasBatch || c.args.contains("--demo")))
                continue;
            SCOPED_TRACE(QString(p.name + QLatin1Char(' ') + c.args.join(' ')).toStdString());
            const Outcome r = RunWithoutDisplay(p.path, c.args);
            // An ASSERT inside the loop ends the whole test, so one hung run hides the cases after
            // it.
            ASSERT_TRUE(r.finished);
            EXPECT_EQ(r.status, 0) << r.err.toStdString();
            EXPECT_TRUE(r.out.startsWith(QLatin1String(p.name) + ' ' + version + '\n'))
                << r.out.toStdString();
            EXPECT_EQ(r.out.contains("Usage:"), c.help) << r.out.toStdString();
            // stderr must be fully empty, so any warning, such as one about the missing display,
            // fails the case.
            EXPECT_EQ(r.err, "");
        }
}

// A batch help says how to use batch mode, the window's help how to start the window.
TEST(Terminal, BatchHelpIsTheBatchModes) {
    // Only programs with two helps are checked. The window help must mention "--screenshot", and
    // the batch help must leave it out and have "Commands:" and "Exit status:" sections. Exit
    // status is not checked here.
    for (const Program& p : kPrograms) {
        if (p.helps.size() < 2)
            continue;
        SCOPED_TRACE(p.name);
        const Outcome window = RunWithoutDisplay(p.path, {"--help"});
        const Outcome batch = RunWithoutDisplay(p.path, {"--batch", "--help"});
        EXPECT_TRUE(window.out.contains("--screenshot"));
        EXPECT_FALSE(batch.out.contains("--screenshot"));
        EXPECT_TRUE(batch.out.contains("Commands:"));
        EXPECT_TRUE(batch.out.contains("Exit status:"));
    }
}

// Each match is "--" followed by a lowercase letter, then lowercase letters, digits or '-'.
// "--batch, --help." gives {--batch, --help}, while a bare "--" or "--X" gives nothing. The set
// drops duplicates.
QSet<QString> OptionsIn(const QString& text) {
    static const QRegularExpression option(QStringLiteral("--[a-z][a-z0-9-]*"));
    QSet<QString> found;
    for (const QRegularExpressionMatch& m : option.globalMatch(text))
        found.insert(m.captured());
    return found;
}

// The options a manual page documents: those in the heads of its items (an
// option's item, or a command's with its own options), not in its examples.
QSet<QString> ManPageOptions(const QString& path) {
    QFile file(path);
    // A failed open is only an EXPECT, so the run continues with empty text and the size check in
    // the caller then fails.
    EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << path.toStdString();
    const QStringList lines = QString::fromUtf8(file.readAll()).split('\n');
    QSet<QString> found;
    // Only the line right after each ".TP" counts, and a ".TP" on the last line has none. Roff's
    // "\-" becomes "-" first, so "\-\-batch" matches as "--batch".
    for (qsizetype i = 0; i + 1 < lines.size(); ++i)
        if (lines[i].trimmed() == QLatin1String(".TP"))
            found +=
                OptionsIn(QString(lines[i + 1]).replace(QLatin1String("\\-"), QLatin1String("-")));
    return found;
}

// Sets have no order, so sorting gives a stable comparison and a readable list in failure
// messages.
QStringList Sorted(const QSet<QString>& set) {
    QStringList list(set.begin(), set.end());
    list.sort();
    return list;
}

// The options of all of a program's helps are merged, then compared both ways with the manual
// page's item heads, and both differences must be empty.
TEST(Terminal, ManualPagesDocumentTheOptionsTheHelpLists) {
    for (const Program& p : kPrograms) {
        SCOPED_TRACE(p.name);
        QSet<QString> help;
        for (const QStringList& args : p.helps) {
            const Outcome r = RunWithoutDisplay(p.path, args);
            ASSERT_EQ(r.status, 0);
            help += OptionsIn(r.out);
        }
        const QSet<QString> man = ManPageOptions(p.manPage);
        // Catches a manual page that failed to load or yielded almost no heads before the set
        // comparison can mislead.
        ASSERT_GT(man.size(), 3);
        EXPECT_EQ(Sorted(help - man), QStringList())
            << "in the help, not in " << p.manPage.toStdString();
        EXPECT_EQ(Sorted(man - help), QStringList())
            << "in " << p.manPage.toStdString() << ", not in the help";
    }
}

} // namespace
