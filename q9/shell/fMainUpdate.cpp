/*
 * The main window's firmware-update side. CreateUpdateWindows makes the update window once and
 * gives it hooks back into this window. ConnectCommand connects, then OfferUpdate shows the update
 * when the window judges a carried image right for the device's processor, flash, version and ADC.
 * A busy scope is held from then until the leave hook releases it. The controller's UpdateFromFile
 * reads a hex file and reports a damaged one. It then writes the rows with the status bar as
 * progress, pausing the poll meanwhile.
 */
#include "q9/shell/fMain.h"

#include "common/Exception.h"
#include "q9/forms/Dialogs.h"
#include "q9/shell/VQ9FormsController.h"
#include "q9/update/fUpdateIns.h"

#include <QProgressBar>

void TFormMain::CreateUpdateWindows(Clock& clock) {
    if (m_updateIns)
        return;
    m_updateIns = std::make_unique<TformUpdateIns>(this, clock);
    // The update window may add to the title.
    setWindowTitle(windowTitle() + m_updateIns->CaptionAddition());
    TUpdateHooks hooks;
    hooks.setPollTimer = [this](bool on) { SetPollTimer(on); };
    hooks.setVersionPanel = [this](const QString& v) { SetStatusPanelText(VersionPanel, v); };
    // Called when the update window closes: frees the device for other commands and re-enables
    // this window.
    hooks.leave = [this] {
        m_updateBusy.reset();
        setEnabled(true);
    };
    hooks.disconnect = [this] {
        if (m_controller)
            m_controller->Disconnect();
    };
    hooks.information = [this](const QString& text) { m_dialogs.Information(this, text); };
    hooks.reconnect = [this] { ConnectCommand(); };
    m_updateIns->SetHooks(std::move(hooks));
}

bool TFormMain::UpdateReconnectRequested() const {
    return m_updateIns && m_updateIns->ReconnectRequested();
}

void TFormMain::ConnectCommand() {
    TVQ9FormsController* c = m_controller.get();
    if (!c || c->Busy())
        return;
    // OfferUpdate reads this panel, so it is cleared first so no earlier device's version can
    // carry over.
    SetStatusPanelText(VersionPanel, QString());
    c->Connect();
    // The reset comes after Connect, so a reconnect request from the update window covers only
    // this one connect.
    if (m_updateIns)
        m_updateIns->ResetRequest();
    OfferUpdate();
}

void TFormMain::OfferUpdate() {
    TVQ9FormsController* c = m_controller.get();
    TDeviceController* device = c ? c->DeviceController() : nullptr;
    if (!device || !m_updateIns)
        return;
    const QString version = StatusPanelText(VersionPanel);
    if (!m_updateIns->UpdateApplies(device->ProcessorKind(), device->FlashKind(), version,
                                    device->HasAdc()))
        return;
    // Held until the leave hook, so neither the poll nor menu commands reach the device during the
    // update.
    m_updateBusy.emplace(*c);
    m_updateIns->ShowUpdate(*device, version);
}

namespace {

// The status bar's bar, as the update from a file steps it.
class StatusBarProgress final : public TFileUpdateProgress {
public:
    explicit StatusBarProgress(QProgressBar& bar) : m_bar(bar) {}
    void SetTotal(int parts) override {
        m_bar.setRange(0, parts);
        m_bar.setValue(0);
    }
    // Steps stop at the maximum: after SetTotal(10), twelve steps leave the bar at 10.
    void Step() override { m_bar.setValue(std::min(m_bar.value() + 1, m_bar.maximum())); }
    void Fill() override { m_bar.setValue(m_bar.maximum()); }

private:
    QProgressBar& m_bar;
};

} // namespace

void TVQ9FormsController::UpdateFromFile() {
    if (!DeviceController() || Busy())
        return;
    TformUpdateInsertion dialog(&m_main);
    if (Dialogs().Exec(dialog) != QDialog::Accepted || dialog.Path().isEmpty())
        return;
    // The path may have been typed rather than browsed: read what it names now.
    const firmware::HexRows file = firmware::ReadHexFile(dialog.Path());
    // A damaged file is reported with the line where reading stopped and why, and nothing is
    // written.
    if (file.damaged) {
        Log()->AddError(QStringLiteral("ОШИБКА! Прошивка не обновлена! Файл повреждён, строка %1: %2")
                            .arg(file.stopLine)
                            .arg(file.stopReason));
        return;
    }
    StatusBarProgress progress(*m_main.progressBar);
    UpdateFromRows(file.rows, progress);
}

LoaderResult TVQ9FormsController::UpdateFromRows(const std::vector<firmware::HexRow>& rows,
                                                 TFileUpdateProgress& progress) {
    if (!DeviceController() || Busy())
        return LoaderResult::Stopped;
    if (rows.empty()) {
        Log()->AddError(
            QStringLiteral("ОШИБКА! Прошивка не обновлена! В файле нет строк прошивки."));
        return LoaderResult::Stopped;
    }
    // The poll stays off for the whole write and comes back on whatever the result.
    m_main.SetPollTimer(false);
    // Starting from LinkLost makes a thrown TException end in Disconnect below.
    LoaderResult result = LoaderResult::LinkLost;
    {
        // The tree, tool bar and menus stay off while the device is written.
        BeginOperation();
        try {
            result = ::UpdateFromRows(*DeviceController(), rows, progress, GetClock());
        } catch (const TException& e) {
            Log()->AddError(e.Message());
        }
        EndOperation();
    }
    m_main.SetPollTimer(true);
    if (result == LoaderResult::LinkLost)
        Disconnect();
    return result;
}
