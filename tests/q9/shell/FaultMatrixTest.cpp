#include "q9/forms/fProgress.h"

#include "SimProgramRig.h"

#include <QFile>
#include <QPushButton>
#include <QToolBar>
#include <QTimer>

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <iterator>

// Every command that talks to the device against every way the line can fail:
// the program ends connected with the failure shown, or disconnected after a
// link failure; it never waits past the time-outs, never sends a malformed
// frame, and leaves current.ini alone.

namespace {

enum class Fault { NoReply, Error, Ignored, Refused, Split, Garbage, LineClosed, NoCarrier, Cancel };

const char* Name(Fault f) {
    static const char* const names[] = {"no reply", "ERROR",       "IGN",        "NOK",   "split",
                                        "garbage",  "line closed", "NO CARRIER", "cancel"};
    return names[int(f)];
}

enum class Shown { Nothing, ErrorList, Warning };

struct Command {
    const char* name;
    const char* firstWord;  // of the first frame the command sends; null: sends none
    bool oneFrame;          // the whole command is one exchange
    bool progress;          // runs with the progress window ("Отмена")
    Shown onFailure;
    std::function<void(SimProgramRig&)> run;
};

const Command kCommands[] = {
    {"read", "o", false, true, Shown::ErrorList, [](SimProgramRig& r) { r.window.tbRead->trigger(); }},
    {"write", "o", false, true, Shown::ErrorList, [](SimProgramRig& r) { r.window.tbWrite->trigger(); }},
    {"defaults", nullptr, false, false, Shown::Nothing,
     [](SimProgramRig& r) { r.window.tbDefault->trigger(); }},
    {"read all", "o", false, true, Shown::ErrorList,
     [](SimProgramRig& r) { r.window.tbReadAll->trigger(); }},
    {"write all", "o", false, true, Shown::ErrorList,
     [](SimProgramRig& r) { r.window.tbWriteAll->trigger(); }},
    {"sync", "AS", true, false, Shown::Warning, [](SimProgramRig& r) { r.c->SyncTime(); }},
    {"reboot", "reset", true, false, Shown::Nothing, [](SimProgramRig& r) { r.c->Reboot(); }},
};

const Fault kFaults[] = {Fault::NoReply, Fault::Error,      Fault::Ignored,   Fault::Refused, Fault::Split,
                         Fault::Garbage, Fault::LineClosed, Fault::NoCarrier, Fault::Cancel};

// The longest a single exchange may take: three attempts of the longest wait.
constexpr qint64 kLongestExchangeMs = 3 * 3 * 5000;

QByteArray ReadFile(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// The modem's own lines (the escape, AT commands) are not the device's frames.
bool ForTheModem(const QByteArray& line) { return line.startsWith("+++") || line.startsWith("AT"); }

// "+", the command, CR: nothing else on the line, and within the device's buffer.
bool WellFormed(const QByteArray& frame) {
    if (frame.size() < 3 || frame.size() > Simulator::kMaxFrameBytes || !frame.startsWith('+') ||
        !frame.endsWith('\r'))
        return false;
    for (qsizetype i = 0; i + 1 < frame.size(); ++i)
        if (quint8(frame[i]) < 0x20 || frame[i] == 0x7F)
            return false;
    return true;
}

void Inject(SimProgramRig& r, Fault fault, const Command& command) {
    const QString word = QString::fromLatin1(command.firstWord ? command.firstWord : "o");
    constexpr int kOneStep = 3;  // the attempts of one exchange
    switch (fault) {
    case Fault::NoReply: r.sim.DropReplies(kOneStep); break;
    case Fault::Error: r.sim.AnswerWith(word, QStringLiteral("ERROR"), kOneStep); break;
    case Fault::Ignored: r.sim.AnswerWith(word, QStringLiteral("IGN"), kOneStep); break;
    case Fault::Refused: r.sim.AnswerWith(word, QStringLiteral("NOK"), kOneStep); break;
    case Fault::Garbage: r.sim.AnswerWith(word, QStringLiteral("\x01\x7F#~?"), kOneStep); break;
    case Fault::Split: r.sim.SplitNextReply(30); break;
    case Fault::LineClosed: r.sim.CloseAfterFrames(1); break;
    case Fault::NoCarrier: r.sim.DropCall(); break;
    case Fault::Cancel: {
        // "Отмена" as soon as the progress window shows.
        auto* user = new QTimer(&r.window);
        QObject::connect(user, &QTimer::timeout, user, [&r, user] {
            for (TFormProgress* p : r.window.findChildren<TFormProgress*>()) {
                if (p->isVisible()) {
                    p->CancelButton()->click();
                    user->deleteLater();
                    return;
                }
            }
        });
        user->start(0);
        break;
    }
    }
}

} // namespace

// One instance per command (so they run side by side), every fault in each.
class FaultMatrix : public ::testing::TestWithParam<int> {};

TEST_P(FaultMatrix, CommandEndsCleanlyWhateverTheLineDoes) {
    const Command& command = kCommands[GetParam()];
    {
        for (const Fault fault : kFaults) {
            if (fault == Fault::Cancel && !command.progress)
                continue;  // nothing to press
            SCOPED_TRACE(std::string(command.name) + " / " + Name(fault));
            const bool modem = fault == Fault::NoCarrier || fault == Fault::Refused;
            SimProgramRig r(SimProgramRig::Options(modem));
            ASSERT_TRUE(r.sim.Start());
            ASSERT_TRUE(r.Connect());
            const QString settings = r.Folder() + "current.ini";
            const QByteArray settingsBefore = ReadFile(settings);
            const QStringList warningsBefore = r.dialogs.warnings;
            r.sim.ClearLog();
            const qint64 start = r.clock.ElapsedMs();

            Inject(r, fault, command);
            command.run(r);

            const bool sends = command.firstWord != nullptr;
            // The line goes away after answering the first frame.
            const bool lineGone = fault == Fault::LineClosed && !command.oneFrame;
            const bool linkFailure = sends && (fault == Fault::NoCarrier || lineGone);
            const bool failed = sends && !linkFailure && fault != Fault::Split &&
                                fault != Fault::Cancel && fault != Fault::LineClosed;
            // Connected with the failure shown, or disconnected.
            EXPECT_EQ(r.c->DeviceController() == nullptr, linkFailure);
            EXPECT_EQ(r.window.tbConnect->isEnabled(), linkFailure);
            EXPECT_FALSE(r.c->Busy());
            EXPECT_TRUE(r.window.ToolBar()->isEnabled());
            const bool errorList = failed && command.onFailure == Shown::ErrorList;
            EXPECT_EQ(!r.dialogs.errorWindows.empty(), errorList)
                << (r.dialogs.errorWindows.empty() ? std::string()
                                                   : r.dialogs.errorWindows.front().join('|').toStdString());
            if (errorList && !r.dialogs.errorWindows.empty()) {
                const QString first = r.dialogs.errorWindows.front().value(0);
                EXPECT_TRUE(first.contains("\"№ объекта\"")) << first.toStdString();
            }
            const QStringList newWarnings = r.dialogs.warnings.mid(warningsBefore.size());
            EXPECT_EQ(newWarnings.size(), failed && command.onFailure == Shown::Warning ? 1 : 0)
                << newWarnings.join('|').toStdString();
            EXPECT_TRUE(r.dialogs.errors.isEmpty()) << r.dialogs.errors.join('|').toStdString();

            // No wait beyond its time-out.
            qsizetype frames = 0;
            for (const FrameLogEntry& e : r.sim.Log()) {
                if (e.kind != FrameLogEntry::Kind::Received || ForTheModem(e.bytes))
                    continue;
                ++frames;
                EXPECT_TRUE(WellFormed(e.bytes)) << e.bytes.toStdString();
            }
            EXPECT_LE(r.clock.ElapsedMs() - start, (frames + 1) * kLongestExchangeMs) << frames;
            if (fault == Fault::Cancel) {
                EXPECT_LE(frames, 1) << "the command went on after \"Отмена\"";
            }
            if (!sends) {
                EXPECT_EQ(frames, 0);
            }
            EXPECT_EQ(ReadFile(settings), settingsBefore);
        }
    }
}

INSTANTIATE_TEST_SUITE_P(EveryCommand, FaultMatrix, ::testing::Range(0, int(std::size(kCommands))),
                         [](const ::testing::TestParamInfo<int>& param) {
                             std::string name = kCommands[param.param].name;
                             std::replace(name.begin(), name.end(), ' ', '_');
                             return name;
                         });
