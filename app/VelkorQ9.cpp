#include "common/AppPaths.h"
#include "shell/Dialogs.h"
#include "shell/VQ9FormsController.h"
#include "shell/fLoad.h"
#include "shell/ProgramDefaults.h"
#include "shell/fMain.h"

#include <QApplication>

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("VelkorQ9"));
    QApplication::setApplicationVersion(QStringLiteral(VELKOR_VERSION));

    auto splash = std::make_unique<TFormLoad>();
    splash->show();
    splash->FadeIn();

    TQtDialogs dialogs;
    const QString folder = apppaths::ProgramFolder();
    TFormMain window(dialogs, folder, QString::fromLatin1(defaults::kUpdateMenuKey));
    window.SetController(std::make_unique<TVQ9FormsController>(window, dialogs, folder));
    window.show();
    splash.reset();
    return app.exec();
}
