#include "common/Clock.h"
#include "common/ProgramStart.h"
#include "legacy/GsmBatch.h"
#include "sim/Simulator.h"

#include <QApplication>
#include <QTextStream>

#include <memory>

namespace {

const char* const kUsage = "Usage: VelkorGSM --batch ... (see VelkorGSM --batch --help)\n"
                           "\n"
                           "The configuration program for the older GSM-Q9 firmware (REV 11).\n";

} // namespace

int main(int argc, char** argv) {
    QStringList args = programstart::Arguments(argc, argv);
    const bool batchMode = programstart::PrepareForBatch(args);

    QApplication app(argc, argv);
    programstart::NameProgram(QStringLiteral("VelkorGSM"));
    QTextStream out(stdout);
    QTextStream err(stderr);

    if (!batchMode) {
        err << kUsage;
        return gsmbatch::kUsage;
    }
    args.removeAll(QStringLiteral("--batch"));
    if (args.contains(QStringLiteral("--help"))) {
        out << gsmbatch::Help();
        return gsmbatch::kOk;
    }
    QString error;
    const std::optional<gsmbatch::Options> options = gsmbatch::Parse(args, &error);
    if (!options) {
        err << error << Qt::endl << Qt::endl << gsmbatch::Help();
        return gsmbatch::kUsage;
    }
    std::unique_ptr<Simulator> demo; // outlives the link that uses it
    const auto startDemo = [&demo](QString* reason) -> QString {
        SimOptions o;
        o.legacy = true;
        auto sim = std::make_unique<Simulator>(o);
        if (!sim->Start(reason))
            return {};
        demo = std::move(sim);
        return demo->PortName();
    };
    return gsmbatch::Run(*options, out, err, startDemo, SystemClock());
}
