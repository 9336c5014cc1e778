#include "common/IniFile.h"
#include "q9/forms/Dialogs.h"
#include "q9/history/fATests.h"
#include "q9/link/Exceptions.h"
#include "q9/pages/fCommon.h"
#include "q9/pages/fEnNumber.h"
#include "q9/pages/fGPRS.h"
#include "q9/pages/fLoops.h"
#include "q9/pages/fWays.h"
#include "serial/CommException.h"
#include "q9/shell/SettingsCompare.h"
#include "q9/shell/VQ9FormsController.h"
#include "q9/shell/fMain.h"

#include <QApplication>
#include <QFileInfo>
#include <QShowEvent>

std::optional<std::vector<SettingsDifference>>
TVQ9FormsController::CompareWithFile(const QString& fileName) {
    if (!DeviceController() || Busy())
        return std::nullopt;
    // Scratch pages, hidden, set up as the user's pages are for this firmware.
    QWidget host;
    std::vector<TformIncl*> scratch(PageCount, nullptr);
    scratch[Common] = new TFormCommon(&host);
    scratch[ATests] = new TformATests(m_msgFile.get(), &host);
    scratch[Gprs] = new TformGPRS(&host);
    auto* ways = new TformWays(&host);
    ways->SetDialogs(&Dialogs());
    scratch[Ways] = ways;
    scratch[Loops] = new TFormLoops(m_msgFile.get(), &host);
    scratch[EnNumber] = new TFormEnNumber(&host);
    auto* atests = static_cast<TformATests*>(scratch[ATests]);
    atests->SetBatteryMode(static_cast<TformATests*>(Page(ATests))->BatteryMode());
    const Firmware& fw = DeviceController()->GetFirmware();
    static_cast<TFormCommon*>(scratch[Common])->SetUpForFirmware(fw);
    SetUpEventPages(fw, scratch);
    static_cast<TformGPRS*>(scratch[Gprs])->SetUpForFirmware(fw, true);
    ways->SetUpForFirmware(fw, true);

    // A file of some other kind would show every value as a difference.
    const IniFile file(fileName);
    bool hasPage = false;
    for (TformIncl* page : scratch)
        hasPage = hasPage || (page && file.SectionExists(page->objectName()));
    if (!QFileInfo(fileName).isFile() || !file.LoadError().isEmpty() || !hasPage) {
        Dialogs().Error(
            &m_main,
            QStringLiteral("Нет настроек страниц в файле ") + fileName +
                (file.LoadError().isEmpty() ? QString() : QStringLiteral(": ") + file.LoadError()));
        return std::nullopt;
    }

    ClearErrorList();
    BeginOperation();
    bool linkFailed = false;
    bool stopped = false;
    try {
        for (TformIncl* page : scratch)
            if (page) {
                // Cleared as a read clears the user's page, so both hold the same
                // where the device leaves a field alone.
                page->ClearPage();
                DeviceController()->ReadPage(*page);
            }
    } catch (const TCommException&) {
        linkFailed = true;
    } catch (...) {
        stopped = true; // "Отмена"
    }
    EndOperation();
    if (linkFailed) {
        Disconnect();
        return std::nullopt;
    }
    // A value the device did not give would show as a difference it is not.
    if (!DeviceController()->Errors().isEmpty()) {
        ShowErrorList();
        return std::nullopt;
    }
    if (stopped)
        return std::nullopt;
    // The ways page writes pauses as the user sees them, which it does once shown.
    QShowEvent shown;
    QApplication::sendEvent(ways, &shown);
    try {
        return CompareSettings(scratch, file);
    } catch (const std::exception& e) {
        Dialogs().Error(&m_main, fileName + QStringLiteral(": ") + QString::fromUtf8(e.what()));
        return std::nullopt;
    }
}

void TVQ9FormsController::CompareWithFileCommand() {
    if (!DeviceController() || Busy())
        return;
    const QString fileName = Dialogs().OpenFileName(&m_main);
    if (fileName.isEmpty())
        return;
    const auto differences = CompareWithFile(fileName);
    if (!differences)
        return;
    TFormCompare dialog(*differences, &m_main);
    if (Dialogs().Exec(dialog) != QDialog::Accepted || !DeviceController())
        return;
    const std::vector<int> chosen = dialog.CheckedPages();
    if (chosen.empty())
        return;
    const IniFile file(fileName);
    for (int index : chosen) {
        try {
            Pages()[index]->LoadFromIni(file);
        } catch (const std::exception& e) {
            Dialogs().Error(&m_main, Pages()[index]->objectName() + QStringLiteral(": ") +
                                         QString::fromUtf8(e.what()));
            return;
        }
    }
    WritePages(chosen);
}
