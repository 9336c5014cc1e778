/*
 * Drives the main window for the device: it builds the setting and history pages, opens a serial
 * or modem link, identifies the device on it and wires page buttons to device commands. Connecting
 * runs DoConnect, then ConnectTo, then MakeLink, OpenLink, optional dialling and AttachDevice,
 * which keeps the link in m_link and hands the controller to the base class only after
 * identification succeeds. SetConnected then fits the tree, pages and menus to the firmware. Most
 * device commands check DeviceController() and Busy() first and bracket their work with BusyScope
 * or BeginOperation/EndOperation; a TCommException is logged against the device and followed by
 * Disconnect.
 */
#include "q9/shell/VQ9FormsController.h"

#include "common/AppPaths.h"
#include "common/IniFile.h"
#include "common/MsgFile.h"
#include "common/ProgramDefaults.h"
#include "q9/forms/Dialogs.h"
#include "q9/forms/fWaiting.h"
#include "q9/history/HistorySequences.h"
#include "q9/history/fATests.h"
#include "q9/history/fHistory.h"
#include "q9/link/ComPortWorker.h"
#include "q9/link/Exceptions.h"
#include "q9/link/ModemWorker.h"
#include "q9/pages/fCommon.h"
#include "q9/pages/fEnNumber.h"
#include "q9/pages/fGPRS.h"
#include "q9/pages/fLoops.h"
#include "q9/pages/fWays.h"
#include "q9/shell/fDial.h"
#include "q9/shell/fMain.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QGroupBox>
#include <QPushButton>
#include <QRadioButton>
#include <QTreeWidget>

namespace {

const QString kCannotEraseHistory =
    QStringLiteral("Эта версия прошивки не умеет стирать историю: история осталась на месте.");
// PollConnection sends CheckAlive once Tick() minus LastSendTick() exceeds this value.
constexpr quint32 kKeepAliveIdleMs = 20000;
} // namespace

TVQ9FormsController::TVQ9FormsController(TFormMain& window, TUserDialogs& dialogs,
                                         const QString& programFolder,
                                         TFormConnect::Environment environment)
    : TFormAppMainController(window, window, dialogs), m_main(window),
      m_programFolder(programFolder), m_environment(std::move(environment)) {
    // The file name is appended straight to m_programFolder, so the folder string must end with a
    // separator.
    Start(*window.tv1, m_programFolder + QStringLiteral("current.ini"));
    window.FitPageTree(); // every page is in the tree now; later changes only remove some
    // Starts with the connection-only menus and page actions turned off.
    SetConnected(false);
}

TVQ9FormsController::~TVQ9FormsController() {
    // The device controller holds the link: it goes first.
    TFormAppMainController::ReleaseDevice();
    m_link.reset();
    // The window drops its pointer to the message file before m_msgFile is destroyed with this
    // controller.
    m_main.SetMsgFile(nullptr);
}

void TVQ9FormsController::CreatePages() {
    m_modemConnection = false;
    m_msgFile = std::make_unique<TMsgFile>();
    const QString messages = apppaths::DataFile(QStringLiteral("Messages.txt"));
    try {
        // On failure m_msgFile stays empty but is still handed to the window and the pages.
        m_msgFile->LoadFromFile(messages);
    } catch (const std::exception& e) {
        // The program works without event texts; the user learns why they are missing.
        Dialogs().Warning(&m_main, QStringLiteral("Файл сообщений не загружен, тексты событий "
                                                  "недоступны.\n") +
                                       QString::fromUtf8(e.what()));
    }
    m_main.SetMsgFile(m_msgFile.get());

    QWidget* host = &PageHost();
    auto* common = new TFormCommon(host);
    RegisterCommonPage(PageOperations());
    // The page is the context object, so these connections end when the page is destroyed.
    QObject::connect(common, &TFormCommon::SyncRequested, common, [this] { SyncTime(); });
    QObject::connect(common, &TFormCommon::RebootRequested, common, [this] { Reboot(); });
    QObject::connect(common, &TFormCommon::OutputsOnRequested, common, [this] { TestOutputsOn(); });
    QObject::connect(common, &TFormCommon::OutputsOffRequested, common,
                     [this] { TestOutputsOff(); });
    new TformATests(m_msgFile.get(), host);
    RegisterATestsPage(PageOperations());
    CreateGprsAndWaysPages(host);
    new TFormLoops(m_msgFile.get(), host);
    RegisterLoopsPage(PageOperations());
    new TFormEnNumber(host);
    RegisterEnNumberPage(PageOperations());
    CreateHistoryPage(host);
}

TformIncl* TVQ9FormsController::Page(PageIndex index) const {
    // An index outside Pages() gives nullptr rather than reading past the end.
    return index >= 0 && index < int(Pages().size()) ? Pages()[index] : nullptr;
}

void TVQ9FormsController::SetConnected(bool connected) {
    TFormAppMainController::SetConnected(connected);
    m_main.mnuReboot->setEnabled(connected);
    m_main.mnuCompare->setEnabled(connected);
    m_main.tbCompare->setEnabled(connected);
    auto* common = static_cast<TFormCommon*>(Page(Common));
    common->SetActionsEnabled(connected);
    SetUpHistory(connected);
    // Without a device controller only the menus, page actions and history link state change;
    // firmware set-up is skipped.
    if (!DeviceController())
        return;
    const Firmware& fw = DeviceController()->GetFirmware();
    // The tree and the reboot menu are adjusted only for compact or extended firmware, and reboot
    // is visible only on extended.
    if (connected && (fw.IsCompact() || fw.IsExtended())) {
        SetUpTree(fw);
        m_main.mnuReboot->setVisible(fw.IsExtended());
        m_main.sepReboot->setVisible(fw.IsExtended());
    }
    if (connected) {
        common->SetUpForFirmware(fw);
        SetUpEventPages(fw, Pages());
    }
    // GPRS and ways pages are set up on disconnect too, with connected false.
    SetUpGprsAndWays(fw, connected);
}

void TVQ9FormsController::SetUpEventPages(const Firmware& fw,
                                          const std::vector<TformIncl*>& pages) {
    // Example: V=3, B=190 gives batteryOptions true (3>2, 190>184), hides gbASt (190 is not above
    // 197) and hides gbExATest (V below 4); V=5 shows gbASt for any B.
    const int V = fw.V, B = fw.B;
    auto* atests = static_cast<TformATests*>(pages[ATests]);
    auto* loops = static_cast<TFormLoops*>(pages[Loops]);
    auto* numbers = static_cast<TFormEnNumber*>(pages[EnNumber]);
    // These settings run first, so the battery check below can show GroupBox2 and GroupBox5 again,
    // even on compact firmware.
    if (fw.IsCompact()) {
        atests->gbZadav->setVisible(false);
        atests->GroupBox2->setVisible(false);
        atests->GroupBox5->setVisible(false);
        atests->gbASt->setVisible(false);
        numbers->SetCompactLayout();
        loops->SetSmsVisible(true);
    } else if (fw.IsExtended()) {
        atests->gbZadav->setVisible(true);
        numbers->SetExtendedLayout();
        loops->SetSmsVisible(false);
    }
    const bool batteryOptions = (V > 2 && B > 184) || V > 4;
    atests->SetExtendedFlag(batteryOptions);
    if (batteryOptions) {
        // Only the value 1 counts as having an ADC; any other value hides both groups.
        const bool adc = DeviceController()->HasAdc() == 1;
        atests->GroupBox2->setVisible(adc);
        atests->GroupBox5->setVisible(adc);
    }
    atests->gbASt->setVisible((V > 2 && B > 197) || V > 4);
    atests->gbExATest->setVisible(V >= 4 && B >= 324);
}

// ---- GPRS and communication ways pages

void TVQ9FormsController::CreateGprsAndWaysPages(QWidget* host) {
    new TformGPRS(host);
    RegisterGprsPage(PageOperations());
    auto* ways = new TformWays(host);
    ways->SetDialogs(&Dialogs());
    RegisterWaysPage(PageOperations());
    RegisterChannelsForHistory(PageOperations(), *ways);
}

void TVQ9FormsController::SetUpGprsAndWays(const Firmware& fw, bool connected) {
    static_cast<TformGPRS*>(Page(Gprs))->SetUpForFirmware(fw, connected);
    static_cast<TformWays*>(Page(Ways))->SetUpForFirmware(fw, connected);
}

void TVQ9FormsController::SetUpTree(const Firmware& fw) {
    QTreeWidget& tree = *Tree();
    const int nodes = tree.topLevelItemCount();
    // Each branch starts only from the tree size the other one leaves, so connecting again to the
    // same firmware changes nothing.
    if (fw.IsCompact() && fw.B == 35 && nodes == PageCount) {
        delete tree.takeTopLevelItem(ATests);
    } else if ((fw.IsExtended() || fw.B == 41) && nodes == PageCount - 1) {
        // Build 41 has the system events page again: rebuild the head of the tree.
        delete tree.takeTopLevelItem(0);
        tree.insertTopLevelItem(0, NewNode(Pages()[ATests], ATests));
        tree.insertTopLevelItem(0, NewNode(Pages()[Common], Common));
    }
}

bool TVQ9FormsController::DoConnect() {
    // The battery mode is reset for every attempt; ConnectTo sets 1 only when an ADC board is
    // chosen.
    m_main.SetBatteryMode(0);
    TFormConnect dialog(&m_main, Dialogs(), QString::fromLatin1(defaults::kMasterKey),
                        m_environment);
    LoadConnectSettings(dialog);
    // After a firmware update the connection is made again as it was.
    const bool ok =
        m_main.UpdateReconnectRequested() || Dialogs().Exec(dialog) == QDialog::Accepted;
    // The typed number is kept whatever the answer.
    dialog.RememberPhone();
    // Settings are saved even when the user cancels.
    SaveConnectSettings(dialog);
    if (!ok)
        return false;

    ConnectionRequest request;
    request.port = dialog.PortName();
    request.modem = dialog.ModemChosen();
    request.phone = dialog.Phone();
    request.masterKey = dialog.MasterKey();
    request.adcBoard = dialog.AdcBoardChosen();
    return ConnectTo(request);
}

bool TVQ9FormsController::ConnectTo(const ConnectionRequest& request) {
    if (request.adcBoard)
        m_main.SetBatteryMode(1);
    std::unique_ptr<TComPortWorker> link = MakeLink(request.modem);
    if (!OpenLink(link, request.port))
        return false;
    // A modem with an empty phone number is used as it is, without dialling.
    const bool dialled = request.modem && !request.phone.isEmpty();
    if (dialled) {
        auto& modem = static_cast<TModemWorker&>(*link);
        // dialWindow chooses between the TFormDial window and a direct dial whose status lines go
        // to the log.
        const bool up = request.dialWindow
                            ? Dial(modem, request.phone)
                            : modem.Dial(request.phone, Log(),
                                         [this](const QString& status) { Log()->AddInfo(status); });
        if (!up)
            return false;
    }
    // A failed attach also clears the modem flag, so polling ignores this link.
    if (!AttachDevice(std::move(link), request.masterKey, request.adcBoard)) {
        m_modemConnection = false;
        return false;
    }
    if (dialled) {
        // Only dialled links start the poll timer; PollConnection does nothing unless
        // m_modemConnection is set.
        m_modemConnection = true;
        m_main.SetPollTimer(true);
    }
    return true;
}

std::unique_ptr<TComPortWorker> TVQ9FormsController::MakeLink(bool modem) {
    // Every link gets a fresh port from openPort and shares the environment's clock.
    Clock& clock = *m_environment.clock;
    if (modem)
        return std::make_unique<TModemWorker>(m_environment.openPort(), clock);
    return std::make_unique<TComPortWorker>(true, m_environment.openPort(), clock);
}

bool TVQ9FormsController::OpenLink(std::unique_ptr<TComPortWorker>& link, const QString& portName) {
    try {
        QString systemName = portName;
        // When startDemo is unset or returns an empty name, the exception carries its error text,
        // or the default one if it left error alone.
        if (portName == kDemoPortName) {
            QString error = QStringLiteral("демо-устройство недоступно");
            systemName = m_environment.startDemo ? m_environment.startDemo(&error) : QString();
            if (systemName.isEmpty())
                throw TException(error);
        }
        link->OpenPort(systemName);
        m_main.SetStatusText(TControllerHost::PortPanel, portName);
        return true;
    } catch (const std::exception& e) {
        // On failure the caller's link is null, and the error is shown.
        link.reset();
        Dialogs().Error(&m_main,
                        QStringLiteral("Ошибка подключения: ") + QString::fromUtf8(e.what()));
        return false;
    }
}

bool TVQ9FormsController::Dial(TModemWorker& link, const QString& number) {
    TFormDial dial(&m_main, number, link, Log());
    return Dialogs().Exec(dial) == QDialog::Accepted;
}

void TVQ9FormsController::LoadConnectSettings(TFormConnect& dialog) {
    dialog.LoadFromIni(IniFile(SettingsFile()));
    if (!m_preferredPort.isEmpty()) {
        // A port that is not in the list gives findText -1, which leaves the combo box with no
        // current item.
        dialog.ComPorts->setCurrentIndex(dialog.ComPorts->findText(m_preferredPort));
        dialog.rb1->setChecked(true);
    }
}

void TVQ9FormsController::SaveConnectSettings(const TFormConnect& dialog) {
    IniFile ini(SettingsFile());
    dialog.SaveToIni(ini);
    SaveOrReport(ini);
}

bool TVQ9FormsController::AttachDevice(std::unique_ptr<TComPortWorker> link,
                                       const QString& masterKey, bool adcBoard) {
    // The controller refers to *link, so the link must outlive it; that is why the device is reset
    // before the port closes here and in the destructor.
    auto device = std::make_unique<TDeviceController>(*link, Log(), Host(), PageOperations(),
                                                      *m_environment.clock);
    device->SetAdcBoardChosen(adcBoard);
    bool identified = false;
    try {
        identified = device->IdentifyDevice(masterKey);
    } catch (const TException& e) {
        // The line failed under the identification: the connection is not made.
        Log()->AddError(e.Message());
    }
    if (!identified) {
        device.reset();
        link->ClosePort();
        return false;
    }
    // The link is kept only after successful identification; on failure it is closed and destroyed
    // with this function.
    m_link = std::move(link);
    SetDeviceController(std::move(device));
    return true;
}

void TVQ9FormsController::ReleaseDevice() {
    TFormAppMainController::ReleaseDevice();
    try {
        // CloseLink can throw from the modem hang-up; the error is dropped because the link is
        // already gone from m_link.
        CloseLink();
    } catch (...) {
        // The port is going away anyway.
    }
}

void TVQ9FormsController::CloseLink() {
    if (!m_link)
        return;
    // m_link is emptied first, so it is null even if the hang-up throws.
    std::unique_ptr<TComPortWorker> link = std::move(m_link);
    m_modemConnection = false;
    try {
        if (auto* modem = dynamic_cast<TModemWorker*>(link.get())) {
            Log()->AddText(QStringLiteral("+++"));
            modem->Escape();
            Log()->AddText(QStringLiteral("ATH"));
            modem->SendHangUp();
        }
    } catch (...) {
        // The port closes on both paths, then the error goes on to the caller.
        link->ClosePort();
        throw;
    }
    link->ClosePort();
}

void TVQ9FormsController::BeforeDisconnect() {
    // A device on the cable restarts before the port closes, so it leaves
    // programming mode.
    if (m_link && !dynamic_cast<TModemWorker*>(m_link.get()) && DeviceController()) {
        try {
            DeviceController()->RebootPanel();
        } catch (...) {
            // Disconnecting goes on whatever the line does now.
        }
    }
}

void TVQ9FormsController::ReportLinkFailure(const QString& message) {
    if (DeviceController())
        DeviceController()->Device().LogError(message);
}

void TVQ9FormsController::DropConnection() {
    // SetConnected runs while the controller still exists, then the controller is released before
    // the port it uses is closed.
    SetConnected(false);
    TFormAppMainController::ReleaseDevice();
    if (m_link)
        m_link->ClosePort();
    m_link.reset();
    m_modemConnection = false;
}

void TVQ9FormsController::PollConnection() {
    // BusyScope marks the controller busy, so page commands that check Busy() return at once
    // during a poll.
    BusyScope busy(*this);
    try {
        if (m_modemConnection && m_link && DeviceController()) {
            if (!m_link->Connected()) {
                DropConnection();
            } else if (DeviceController()->GetClock().Tick() - m_link->LastSendTick() >
                       kKeepAliveIdleMs) {
                bool alive = false;
                try {
                    alive = DeviceController()->CheckAlive();
                } catch (...) {
                }
                if (!alive)
                    DropConnection();
            }
        }
        // Every poll that does not throw re-enables the window and restarts the timer.
        m_main.setEnabled(true);
        m_main.SetPollTimer(true);
    } catch (...) {
        // On any other failure the timer still restarts, and the connection is fully disconnected.
        m_main.SetPollTimer(true);
        Disconnect();
        m_modemConnection = false;
    }
}

void TVQ9FormsController::RunDeviceCommand(const std::function<void(TDeviceController&)>& command) {
    // A page's buttons stay clickable while another command waits; one at a time.
    if (!DeviceController() || Busy())
        return;
    BusyScope busy(*this);
    try {
        command(*DeviceController());
    } catch (const TCommException& e) {
        ReportLinkFailure(e.Message());
        Disconnect();
    } catch (...) {
    }
}

void TVQ9FormsController::Reboot() {
    RunDeviceCommand([](TDeviceController& c) { c.RebootPanel(); });
}

void TVQ9FormsController::DeleteHistory() {
    RunDeviceCommand([](TDeviceController& c) { c.DeleteHistory(); });
}

void TVQ9FormsController::SyncTime() {
    RunDeviceCommand([](TDeviceController& c) { c.SyncTime(); });
}

void TVQ9FormsController::TestOutputsOn() {
    RunDeviceCommand([](TDeviceController& c) { c.TestOutputsOn(); });
}

void TVQ9FormsController::TestOutputsOff() {
    RunDeviceCommand([](TDeviceController& c) { c.TestOutputsOff(); });
}

// ---- history page

void TVQ9FormsController::CreateHistoryPage(QWidget* host) {
    auto* page = new TFormHistory(m_msgFile.get(), host);
    history::RegisterHistoryPage(PageOperations());
    QObject::connect(page, &TFormHistory::OlderRequested, page, [this] { HistoryPage(true); });
    QObject::connect(page, &TFormHistory::NewerRequested, page, [this] { HistoryPage(false); });
    QObject::connect(page, &TFormHistory::EraseRequested, page,
                     [this] { EraseHistoryWithWaiting(); });
    QObject::connect(page, &TFormHistory::DumpStartRequested, page, [this] { DumpHistory(); });
    QObject::connect(page, &TFormHistory::DumpStopRequested, page, [this] { StopHistory(); });
}

void TVQ9FormsController::SetUpHistory(bool connected) {
    auto* page = static_cast<TFormHistory*>(Page(History));
    page->SetLinkState(connected);
    if (!connected || !DeviceController())
        return;
    const Firmware& fw = DeviceController()->GetFirmware();
    if (fw.IsCompact())
        page->SetCompactLayout(true);
    else if (fw.IsExtended())
        page->SetCompactLayout(false);
}

void TVQ9FormsController::HistoryPage(bool older) {
    if (!DeviceController() || Busy())
        return;
    auto* page = static_cast<TFormHistory*>(Page(History));
    // Both paging buttons stay off during the read; when the link is lost they remain off.
    page->Button2->setEnabled(false);
    page->btnBackward->setEnabled(false);
    bool lost = false;
    BeginOperation();
    try {
        TDeviceController& c = *DeviceController();
        // RunOperation wraps the whole page read, so a stop or comm error from the history
        // functions arrives here.
        c.RunOperation([&] {
            older ? history::ReadOlderHistoryPage(c, *page)
                  : history::ReadNewerHistoryPage(c, *page);
        });
    } catch (const TCommException& e) {
        ReportLinkFailure(e.Message());
        lost = true;
    } catch (const TStopException&) {
        // "Отмена" ends the paging, a whole "read all" too; the rows read so far stay.
        page->StopFlag = true;
    } catch (...) {
    }
    EndOperation();
    if (lost) {
        Disconnect();
        return;
    }
    page->Button2->setEnabled(true);
    // The compact layout knows whether an older page exists.
    page->btnBackward->setEnabled(!page->CompactShown() || page->Compact.more);
}

bool TVQ9FormsController::EraseHistoryWithWaiting() {
    constexpr int kSlowFlashKind = 2; // M45PE16 goes on erasing after its answer
    constexpr int kSlowFlashWaitMs = 60000;
    if (!DeviceController() || Busy())
        return false;
    if (!DeviceController()->GetFirmware().ErasesHistory()) {
        // Nothing is sent, so the pages keep what they show.
        Dialogs().Warning(&m_main, kCannotEraseHistory);
        return false;
    }
    auto* page = static_cast<TFormHistory*>(Page(History));
    bool lost = false;
    bool erased = false;
    BeginOperation();
    {
        TFormWaiting waiting(&m_main);
        // The waiting form is shown only with a visible window; processEvents lets it paint before
        // the blocking erase.
        if (!m_main.Windowless())
            waiting.show();
        Host().SetBusyCursor(true);
        QApplication::processEvents();
        try {
            TDeviceController& c = *DeviceController();
            erased = c.DeleteHistory();
            // The stored rows and grids are cleared whenever DeleteHistory returns, even with
            // false, but not when it throws.
            page->Store().Clear();
            page->ClearGrids();
            // SleepProcessingEvents keeps the window responsive during the 60000 wait for this
            // flash kind.
            if (c.FlashKind() == kSlowFlashKind)
                m_environment.clock->SleepProcessingEvents(kSlowFlashWaitMs);
        } catch (const TCommException& e) {
            ReportLinkFailure(e.Message());
            lost = true;
        } catch (...) {
        }
        // The cursor is restored before the waiting form is destroyed at the end of the block,
        // which comes before EndOperation.
        Host().SetBusyCursor(false);
    }
    EndOperation();
    QApplication::processEvents();
    if (lost)
        Disconnect();
    // True only if the device reported the erase and the link survived.
    return erased && !lost;
}

void TVQ9FormsController::DumpHistory() {
    if (!DeviceController() || Busy())
        return;
    auto* page = static_cast<TFormHistory*>(Page(History));
    bool lost = false;
    BeginOperation();
    try {
        QString error;
        // An error dialog appears only when the dump fails with a message; a failure with an empty
        // message stays silent.
        if (!history::DumpHistoryToText(*DeviceController(), *page, QStringLiteral("История.txt"),
                                        &error) &&
            !error.isEmpty())
            Dialogs().Error(&m_main, QStringLiteral("История.txt: ") + error);
    } catch (const TCommException& e) {
        ReportLinkFailure(e.Message());
        lost = true;
    } catch (...) {
    }
    EndOperation();
    if (lost)
        Disconnect();
}

void TVQ9FormsController::StopHistory() {
    // This skips the Busy() check so a stop can be sent while a dump holds the controller busy; it
    // only clears KeepReading.
    if (DeviceController())
        DeviceController()->KeepReading = false;
}
