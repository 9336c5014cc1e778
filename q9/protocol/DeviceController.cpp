/*
 * Does one connection's device work. Identification reads the version text, parses V and B, picks
 * the word set and, for some builds, checks the master key and decodes the panel type byte. Page
 * reads and writes are looked up in TPageOperations by the page object's Qt class name and the
 * current Firmware, then run under a progress window held in m_progress. ReadStep and WriteStep
 * log, add failures to m_errors and step that window, and a cancel raises TStopException at that
 * step. Device-wide commands turn the host's poll timer off through a scoped guard while they run.
 */
#include "q9/protocol/DeviceController.h"

#include "q9/link/Exceptions.h"
#include "q9/link/ReplyWords.h"

#include <bitset>

namespace {

// Identification returns this text and CheckAlive throws it, so both paths report the same
// message.
const QString kBadVersion = QStringLiteral("Неверная версия прошивки");
const QString kEepromStepName = QStringLiteral("Сохранение параметров EEPROM");

// Switches the main window's poll off for the life of a device-wide command,
// also when the command raises.
class PollTimerOff {
public:
    explicit PollTimerOff(TControllerHost& host) : m_host(host) { m_host.SetPollTimer(false); }
    ~PollTimerOff() { m_host.SetPollTimer(true); }
    // Copying is deleted so that each constructor that turned the poll off is matched by exactly
    // one destructor that turns it back on.
    PollTimerOff(const PollTimerOff&) = delete;
    PollTimerOff& operator=(const PollTimerOff&) = delete;

private:
    TControllerHost& m_host;
};

// Shows the host's busy cursor until the enclosing scope ends, also when an exception leaves that
// scope.
class BusyCursor {
public:
    explicit BusyCursor(TControllerHost& host) : m_host(host) { m_host.SetBusyCursor(true); }
    ~BusyCursor() { m_host.SetBusyCursor(false); }
    BusyCursor(const BusyCursor&) = delete;
    BusyCursor& operator=(const BusyCursor&) = delete;

private:
    TControllerHost& m_host;
};

QString Quoted(const QString& name) { return QLatin1Char('"') + name + QLatin1Char('"'); }

// The whole text as a decimal number, or the conversion failure message.
bool ToInt(const QString& text, int& value, QString& failure) {
    bool ok = false;
    // On failure the value is 0, so callers must test the returned flag rather than the value.
    value = text.toInt(&ok, 10);
    if (!ok)
        failure = QStringLiteral("'%1' is not a valid integer value").arg(text);
    return ok;
}

} // namespace

TDeviceController::TDeviceController(TCommunication& link, TLogWriter* log, TControllerHost& host,
                                     const TPageOperations& pages, Clock& clock)
    : m_link(link), m_host(host), m_pages(pages), m_clock(clock),
      m_device(std::make_unique<TDevVelkorQ9>(link, log)) {
    // The device calls this on each send it makes, and it reaches the open progress window.
    // Between operations m_progress is null, so the callback does nothing.
    m_device->SetOnSent([this] {
        if (m_progress)
            m_progress->Idle();
    });
}

TDeviceController::~TDeviceController() = default;

bool TDeviceController::IdentifyDevice(const QString& masterKey) {
    QString failure;
    {
        // The poll stays off only inside this block, so it is back on before the status panels are
        // updated below.
        PollTimerOff timer(m_host);
        m_device->LogText(QStringLiteral("Читаем версию"));
        QString text;
        if (!m_device->Execute(QStringLiteral("v"), text, kVersionWaitMs, true))
            failure = QStringLiteral("Не смогли прочесть версию");
        else if (!m_device->IsOwnImage(text))
            failure = kBadVersion;
        else
            failure = IdentifyVersion(text, masterKey);
        // A failure at any step stops the later steps. Its message is both logged and turned into
        // the false return.
        if (!failure.isEmpty())
            m_device->LogError(failure);
    }
    // This runs whether identification worked or not. When the version read itself failed, the
    // kinds set by an earlier identification are shown unchanged.
    m_host.SetBatteryMode(m_device->HasAdc == 1 ? 1 : 0);
    m_host.SetStatusText(TControllerHost::HardwarePanel, HardwareText());
    return failure.isEmpty();
}

QString TDeviceController::IdentifyVersion(const QString& text, const QString& masterKey) {
    // Texts that contain neither fragment end identification with kBadVersion before any device
    // field changes.
    if (!text.contains(QLatin1String("11.004.")) && !text.contains(QLatin1String("11.002.0")))
        return kBadVersion;

    // These are defaults that DecodePanelType may overwrite. Without a readable panel type, the
    // processor and flash stay kind 1 and the ADC follows the board chosen in the connection
    // dialog.
    m_device->ProcessorKind = 1;
    m_device->FlashKind = 1;
    m_device->HasAdc = m_adcBoardChosen ? 1 : 0;

    // V is the three characters before the last dot, B the last three.
    const qsizetype n = text.size();
    QString failure;
    int v = 0, b = 0;
    // The length test guards mid(n - 7). B is parsed first, and whichever conversion fails
    // supplies its own message. For a text ending in "004.320", mid gives "004", so V is 4, and
    // right gives "320", so B is 320.
    if (n < 7 || !ToInt(text.right(3), b, failure) || !ToInt(text.mid(n - 7, 3), v, failure))
        return failure.isEmpty() ? kBadVersion : failure;
    m_firmware = Firmware{v, b};
    // Any firmware that is not compact gets the extended word set, even one for which IsExtended
    // is false, such as V 3 with build 50.
    m_device->SetGen(m_firmware.IsCompact() ? Gen::Compact : Gen::Extended);

    m_host.SetStatusText(TControllerHost::VersionPanel, text);
    m_device->LogDetail(QStringLiteral("Прочли версию"), text, logcolor::Black);

    // The master key is checked only for V 4 from build 313; every other firmware skips it.
    if (v == 4 && b >= 313 && !CheckMasterKey(masterKey))
        return QStringLiteral("Неверный мастер-ключ");

    // The panel type is asked for when V is above 4, or V is 4 from build 193, or V 4 is exactly
    // build 170. For build 170 an unanswered or non-hex reply is accepted and the defaults above
    // remain.
    if (v > 4 || (v == 4 && b >= 193) || (v == 4 && b == 170)) {
        QString value;
        bool ok = m_device->QueryPanelType(value);
        if (ok) {
            // This parse only checks that the reply is hexadecimal. Its result is discarded, and
            // DecodePanelType parses the value again.
            value.toUInt(&ok, 16);
            if (ok)
                DecodePanelType(value);
        }
        if (!ok && !(v == 4 && b == 170))
            return QStringLiteral("Не удалось прочитать тип передающей панели");
    }
    return {};
}

void TDeviceController::DecodePanelType(const QString& value) {
    // Only the low byte counts, and to_string writes bit 7 first. For "C7", 0xC7 gives "11000111".
    // The middle three "000" give flash kind 2, the top pair "11" gives processor 1, and the low
    // three "111" match neither ADC pattern, so HasAdc stays as it was.
    const std::string bits = std::bitset<8>(value.toUInt(nullptr, 16) & 0xFF).to_string();
    m_device->FlashKind = bits.substr(2, 3) == "111" ? 1 : 2;
    const std::string processor = bits.substr(0, 2);
    // A top pair of "00" matches no branch and keeps the processor kind set before the call.
    if (processor == "11")
        m_device->ProcessorKind = 1;
    else if (processor == "01")
        m_device->ProcessorKind = 2;
    else if (processor == "10")
        m_device->ProcessorKind = 3;
    const std::string adc = bits.substr(5, 3);
    if (adc == "000")
        m_device->HasAdc = 1;
    else if (adc == "001")
        m_device->HasAdc = 0;
}

bool TDeviceController::CheckAlive() {
    m_host.SetPollTimer(false);
    QString text;
    // An unanswered or foreign reply returns false, but a reply from the device's own image that
    // lacks "11.004." throws. This lets the caller tell a silent line from changed firmware.
    if (!m_device->Execute(QStringLiteral("v"), text, kVersionWaitMs, true))
        return false;
    if (!m_device->IsOwnImage(text))
        return false;
    if (!text.contains(QLatin1String("11.004.")))
        throw TCommException(kBadVersion);
    return true;
}

bool TDeviceController::CheckMasterKey(const QString& key) { return m_device->Identify(key); }

// Kinds outside the tables add nothing. For example, processor 5, flash 2 and hasAdc 1 give
// "M45PE16 with ADC", and any hasAdc other than 1 reads as without ADC.
QString TDeviceController::HardwareText(int processorKind, int flashKind, int hasAdc) {
    static const char* const kProcessors[] = {"Unknown ", "PIC18F6525 ", "PIC18F6527 ",
                                              "PIC18F67K22 "};
    static const char* const kFlashes[] = {"Unknown ", "AT45DB161D ", "M45PE16 "};
    QString text;
    if (processorKind >= 0 && processorKind < 4)
        text += QLatin1String(kProcessors[processorKind]);
    if (flashKind >= 0 && flashKind < 3)
        text += QLatin1String(kFlashes[flashKind]);
    text += hasAdc == 1 ? QLatin1String("with ADC") : QLatin1String("without ADC");
    return text;
}

QString TDeviceController::HardwareText() const {
    return HardwareText(m_device->ProcessorKind, m_device->FlashKind, m_device->HasAdc);
}

void TDeviceController::ReadPage(QObject& page) { RunPage(page, PageDirection::Read); }

void TDeviceController::WritePage(QObject& page) { RunPage(page, PageDirection::Write); }

void TDeviceController::RunPage(QObject& page, PageDirection direction) {
    PollTimerOff timer(m_host);
    const QString pageClass = QString::fromLatin1(page.metaObject()->className());
    // Write preparation runs before the variant lookup and before the progress window exists, so
    // it runs even when no variant applies.
    if (direction == PageDirection::Write)
        m_pages.PrepareWrite(pageClass, page);
    const TPageOperations::Variant* variant = m_pages.Find(pageClass, m_firmware);
    // The window is created even when no variant applies. The guard below frees it and nulls
    // m_progress on every exit, including a TStopException from ProgressStep. Being declared after
    // the poll guard, it is destroyed before the poll resumes.
    m_progress = m_host.CreateProgress();
    struct FreeProgress {
        std::unique_ptr<TProgress>& progress;
        ~FreeProgress() { progress.reset(); }
    } freeProgress{m_progress};
    if (!variant)
        return;
    const auto& operation = direction == PageDirection::Read ? variant->read : variant->write;
    // A variant may leave this direction empty, and then the page is left untouched.
    if (operation)
        operation(*this, page);
}

void TDeviceController::RunOperation(const std::function<void()>& operation) {
    PollTimerOff timer(m_host);
    // The window lives as long as it does for a page operation, so ReadChannelsForHistory called
    // from inside the operation finds m_progress set and borrows it.
    m_progress = m_host.CreateProgress();
    struct FreeProgress {
        std::unique_ptr<TProgress>& progress;
        ~FreeProgress() { progress.reset(); }
    } freeProgress{m_progress};
    operation();
}

bool TDeviceController::ReadChannelsForHistory(ChannelLayout& layout) {
    const TPageOperations::ChannelsReader& reader = m_pages.ChannelsForHistory();
    // Without a registered reader nothing happens, not even the poll switch.
    if (!reader)
        return false;
    PollTimerOff timer(m_host);
    // Inside the history's own operation its progress window is used, and
    // hidden afterwards; alone, a window of its own.
    const bool ownWindow = !m_progress;
    if (ownWindow)
        m_progress = m_host.CreateProgress();
    struct EndProgress {
        std::unique_ptr<TProgress>& progress;
        bool own;
        ~EndProgress() {
            // A borrowed window is only hidden, so the surrounding operation can keep stepping it,
            // and its next ProgressStep shows it again.
            if (own)
                progress.reset();
            else if (progress)
                progress->Hide();
        }
    } endProgress{m_progress, ownWindow};
    layout = reader(*this);
    return true;
}

bool TDeviceController::DeleteHistory() {
    PollTimerOff timer(m_host);
    bool ok = false;
    try {
        m_device->LogText(QStringLiteral("Удаление истории!"));
        const Firmware& fw = m_firmware;
        // Nothing to erase with on other firmware; callers ask ErasesHistory first.
        ok = true;
        // The extended erase is tried before the compact command, and a false from either is
        // logged and returned.
        if (fw.ExtendedErase())
            ok = m_device->EraseHistory();
        else if (fw.IsCompact())
            ok = m_device->EraseHistoryCompact();
        if (!ok)
            m_device->LogError(QStringLiteral("Ошибка при удалении истории!"));
    } catch (const TSerialPortException&) {
        throw; // a lost port: the caller drops the connection
    } catch (...) {
        // Erasing is reported by its log line only.
        ok = false;
    }
    return ok;
}

void TDeviceController::SyncTime() {
    PollTimerOff timer(m_host);
    QString reply;
    // For firmware of neither word set no clock command is sent, and reply stays empty when it
    // reaches the check below.
    if (m_firmware.IsCompact())
        m_device->SetClock(Gen::Compact, m_clock.Now(), reply);
    else if (m_firmware.IsExtended())
        m_device->SetClock(Gen::Extended, m_clock.Now(), reply);
    // A reply containing the refusal word warns even when it also contains the ok word.
    if (replywords::HasWord(reply, replywords::kRefused) || !replywords::HasWord(reply, replywords::kOk))
        m_host.ShowWarning(QStringLiteral("Не смогли \n\rсинхронизировать время!"));
}

void TDeviceController::RebootPanel() {
    PollTimerOff timer(m_host);
    // The cursor guard is declared after the poll guard, so the cursor is restored before the poll
    // resumes.
    BusyCursor cursor(m_host);
    m_device->RebootDevice();
}

void TDeviceController::TestOutputsOn() {
    PollTimerOff timer(m_host);
    m_device->OutputsOn();
}

void TDeviceController::TestOutputsOff() {
    PollTimerOff timer(m_host);
    m_device->OutputsOff();
}

void TDeviceController::SaveToEeprom() {
    PollTimerOff timer(m_host);
    LogWriting(kEepromStepName);
    // Unlike the step helpers, this only adds to the error list and takes no progress step, so a
    // cancel cannot interrupt it here.
    if (!m_device->CommitToEeprom())
        AddWriteError(kEepromStepName);
}

void TDeviceController::LogReading(const QString& name) {
    m_device->LogText(QStringLiteral("Читаю ") + Quoted(name));
}

void TDeviceController::LogWriting(const QString& name) {
    m_device->LogText(QStringLiteral("Пишу ") + Quoted(name));
}

void TDeviceController::AddReadError(const QString& name) {
    // Errors build up across steps and operations until ClearErrors, and repeated names are kept
    // each time.
    m_errors << QStringLiteral("Ошибка при чтении параметра ") + Quoted(name);
}

void TDeviceController::AddWriteError(const QString& name) {
    m_errors << QStringLiteral("Ошибка при записи параметра ") + Quoted(name);
}

void TDeviceController::AddWriteErrorText(const QString& name, const QString& reason) {
    m_errors << QStringLiteral("Ошибка при записи параметра ") + Quoted(name) +
                    QStringLiteral(": ") + reason;
}

void TDeviceController::ReadStep(const QString& name, const std::function<bool()>& exchange) {
    LogReading(name);
    // The error is recorded before ProgressStep, which may throw TStopException, so a failed step
    // stays in the list when the user cancels right after it.
    if (!exchange())
        AddReadError(name);
    ProgressStep();
}

void TDeviceController::WriteStep(const QString& name,
                                  const std::function<bool(QString& reason)>& exchange) {
    LogWriting(name);
    QString reason;
    // A refusal with an empty reason is reported like a failed exchange. In every case the
    // progress step still runs afterwards.
    if (!exchange(reason)) {
        if (reason.isEmpty())
            AddWriteError(name);
        else
            AddWriteErrorText(name, reason);
    }
    ProgressStep();
}

void TDeviceController::CancelOperation() {
    // This only marks the window; the running sequence stops when it next calls ProgressStep.
    if (m_progress)
        m_progress->Cancel();
}

void TDeviceController::ProgressStart(int count) {
    if (m_progress)
        m_progress->Start(count);
}

void TDeviceController::ProgressStep() {
    // With no window, which is the case outside RunPage, RunOperation and ReadChannelsForHistory,
    // steps never stop a sequence.
    if (!m_progress)
        return;
    // Cancelled is checked before and after the step, with events processed in between, so a press
    // during this step stops the sequence now rather than one step later.
    if (!m_progress->Cancelled()) {
        m_progress->ProcessMessages();
        m_progress->Show();
        m_progress->StepIt();
        m_progress->ProcessMessages();
        if (!m_progress->Cancelled())
            return;
    }
    // Both cancel checks lead here. The window is hidden before the exception unwinds to the owner
    // that frees it.
    m_progress->Hide();
    throw TStopException();
}

bool TDeviceController::LoaderExecOnce(const QString& command, QString& reply, bool log,
                                       const TDevice::ReplyWait& wait) {
    // The loader calls go straight to the device, with no poll guard and no progress step, so the
    // caller handles both.
    return m_device->ExecOnce(command, reply, log, wait);
}

bool TDeviceController::LoaderExecLongRetry(const QString& command, QString& reply, bool log,
                                            const TDevice::ReplyWait& wait) {
    return m_device->ExecLongRetry(command, reply, log, wait);
}

bool TDeviceController::LoaderExecLongOnce(const QString& command, QString& reply, bool log,
                                           const TDevice::ReplyWait& wait) {
    return m_device->ExecLongOnce(command, reply, log, wait);
}
