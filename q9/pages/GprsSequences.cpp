// The GPRS page's read and write sequences for both firmware generations.

#include "q9/pages/PageSupport.h"
#include "q9/pages/fGPRS.h"
#include "q9/protocol/DeviceController.h"
#include "q9/forms/Controls.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>

namespace {

// The combo box items run from index 0 to 3; ReadTries rejects any index outside that.
constexpr int kTriesCount = 4; // "2" to "5"

const QString kRetryPause = QStringLiteral("Время между попытками установление GPRS-соединения");
const QString kServer = QStringLiteral("Адрес сервера");
const QString kPort = QStringLiteral("Порт сервера");
const QString kServer2 = QStringLiteral("Адрес сервера 2");
const QString kPort2 = QStringLiteral("Порт сервера 2");
const QString kPassword = QStringLiteral("Пароль для подключения к серверу");
// The roaming step is labelled differently for reading and for writing.
const QString kRoamingRead = QStringLiteral("Разрешение передачи в роуминге");
const QString kRoamingWrite = QStringLiteral("Разрешение передачи истории в роуминге");
const QString kSimLink = QStringLiteral("Привязка SIM-карты к адресу");
const QString kGprsTries = QStringLiteral("Число попыток соединения по GPRS");
const QString kServerTries = QStringLiteral("Число попыток соединения с сервером");
const QString kGprsPause = QStringLiteral("Пауза между попытками соединения по GPRS");
const QString kServerPause = QStringLiteral("Пауза между попытками соединения с сервером");

// The backup server needs a version above 2 with a build above 174, or any version above 4:
// version 3 build 175 has it, and version 5 has it at any build.
bool HasBackupServer(const Firmware& f) {
    return (f.V > 2 && f.B > 174) || f.V > 4;
}
// Roaming and the SIM link are judged by build alone, whatever the version.
bool HasRoaming(const Firmware& f) {
    return f.B > 310;
}
bool HasSimLink(const Firmware& f) {
    return f.B > 326;
}

int ExtendedRange(const Firmware& f) {
    // The range is 13 steps up to build 310, 14 with roaming, and 15 with roaming and the SIM
    // link. The SIM link's build above 326 always implies roaming.
    return f.B <= 310 ? 13 : f.B <= 326 ? 14 : 15;
}

// The four GPRS access fields of one SIM card, in the order the device takes them.
struct SimFields {
    QLineEdit* phone;
    QLineEdit* apn;
    QLineEdit* login;
    QLineEdit* password;
};

// SIM 0 is the first card; any other number gives the second.
SimFields Sim(TformGPRS& p, int sim) {
    if (sim == 0)
        return {p.etSIM1Phone, p.etSIM1ADDR, p.etSIM1LOGIN, p.etSIM1PSWD};
    return {p.etSIM2Phone, p.etSIM2Addr, p.etSIM2Login, p.etSIM2Pswd};
}

// A read of a text parameter straight into an edit box.
std::function<bool()> IntoEdit(QLineEdit* edit, const std::function<bool(QString&)>& read) {
    // The closure holds copies of edit and read; whatever read captured by reference must still
    // exist when the closure runs.
    return [edit, read] {
        QString v;
        if (!read(v))
            return false;
        ShowUncut(edit, v);
        return true;
    };
}

QString OrHint(QLineEdit* edit) {
    // An empty field sends what TformIncl::Hint gives for it rather than an empty text.
    return edit->text().isEmpty() ? TformIncl::Hint(edit) : edit->text();
}

// ---- Extended firmware

void ReadExtended(TDeviceController& c, TformGPRS& p) {
    TDevVelkorQ9& d = c.Device();
    const Firmware& fw = c.GetFirmware();
    const Gen gen = Gen::Extended;
    c.ProgressStart(ExtendedRange(fw));
    // On older builds no step below sets the SIM-link box, so it is cleared first.
    if (!HasSimLink(fw))
        p.CheckSIMLink->setChecked(false);

    c.ReadStep(kRetryPause, [&] {
        int minutes = 0, seconds = 0;
        // The minutes must select an existing item, from 1 to the item count; 3 minutes selects
        // index 2. The seconds are read but not shown.
        if (!d.ReadGprsRetryPause(minutes, seconds) || minutes < 1 || minutes > p.cbZTime->count())
            return false;
        p.cbZTime->setCurrentIndex(minutes - 1);
        return true;
    });
    c.ReadStep(kServer,
               IntoEdit(p.etSIM1IP, [&](QString& v) { return d.ReadServerAddress(gen, v); }));
    c.ReadStep(kPort, IntoEdit(p.etSIM1Port, [&](QString& v) { return d.ReadServerPort(gen, v); }));
    if (HasBackupServer(fw)) {
        // These two do not count on the progress bar.
        const std::pair<const QString*, std::function<bool()>> backup[] = {
            {&kServer2,
             IntoEdit(p.etSIM1IP2, [&](QString& v) { return d.ReadBackupServerAddress(v); })},
            {&kPort2,
             IntoEdit(p.etSIM1PORT2, [&](QString& v) { return d.ReadBackupServerPort(v); })}};
        // Each pair is logged, and its failure recorded, by hand under the name the pair points
        // to.
        for (const auto& [name, exchange] : backup) {
            c.LogReading(*name);
            if (!exchange())
                c.AddReadError(*name);
        }
    }
    c.ReadStep(kPassword,
               IntoEdit(p.etSIM1SPSWD, [&](QString& v) { return d.ReadServerPassword(gen, v); }));
    for (int sim = 0; sim < 2; ++sim) {
        const SimFields f = Sim(p, sim);
        const QString n = QString::number(sim + 1);
        // The access point's error line names the SIM without a blank.
        c.LogReading(QStringLiteral("Адрес APN SIM ") + n);
        // This read is not a ReadStep because the logged name and the error name differ. Progress
        // advances whether or not the read succeeded.
        if (!IntoEdit(f.apn, [&](QString& v) { return d.ReadSimApn(gen, sim, v); })())
            c.AddReadError(QStringLiteral("Адрес APN SIM") + n);
        c.ProgressStep();
        c.ReadStep(QStringLiteral("Логин для APN SIM ") + n,
                   IntoEdit(f.login, [&](QString& v) { return d.ReadSimLogin(gen, sim, v); }));
        c.ReadStep(QStringLiteral("Пароль для APN SIM ") + n, IntoEdit(f.password, [&](QString& v) {
                       return d.ReadSimPassword(gen, sim, v);
                   }));
        c.ReadStep(QStringLiteral("Номер для выхода в GPRS SIM ") + n,
                   IntoEdit(f.phone, [&](QString& v) { return d.ReadSimDialNumber(gen, sim, v); }));
    }
    // The last two steps have no log line.
    if (HasRoaming(fw)) {
        bool on = false;
        // A failed read leaves the box unchanged and records an error.
        if (d.ReadRoaming(on))
            p.RoumCheck->setChecked(on);
        else
            c.AddReadError(kRoamingRead);
        c.ProgressStep();
    }
    if (HasSimLink(fw)) {
        bool on = false;
        if (d.ReadSimAddressLink(on))
            p.CheckSIMLink->setChecked(on);
        else
            c.AddReadError(kSimLink);
        c.ProgressStep();
    }
}

// An empty backup field takes the main one's value, or its own default when
// both are empty.
void FillBackup(QLineEdit* main, QLineEdit* backup) {
    if (!backup->text().isEmpty())
        return;
    // The filled value is written into the backup edit, so the page shows what the device gets:
    // with the main port "5000" and the backup empty, both go out as 5000.
    ShowUncut(backup, main->text().isEmpty() ? TformIncl::Hint(backup) : main->text());
}

void WriteExtended(TDeviceController& c, TformGPRS& p) {
    TDevVelkorQ9& d = c.Device();
    const Firmware& fw = c.GetFirmware();
    const Gen gen = Gen::Extended;
    c.ProgressStart(ExtendedRange(fw));

    c.WriteStep(kRetryPause, [&](QString&) {
        const int index = p.cbZTime->currentIndex();
        // Item i sends i + 1 minutes and no seconds; no selection (-1) sends 1 minute.
        return d.WriteGprsRetryPause(index < 0 ? 1 : index + 1, 0);
    });
    // The SIM fields go before the server, the reverse of the read. The step names carry no SIM
    // number, so both cards log the same names.
    for (int sim = 0; sim < 2; ++sim) {
        const SimFields f = Sim(p, sim);
        c.WriteStep(QStringLiteral("Номер для выхода в GPRS"),
                    [&](QString&) { return d.WriteSimDialNumber(gen, sim, f.phone->text()); });
        c.WriteStep(QStringLiteral("Адрес APN"),
                    [&](QString&) { return d.WriteSimApn(gen, sim, f.apn->text()); });
        c.WriteStep(QStringLiteral("Логин для APN"),
                    [&](QString&) { return d.WriteSimLogin(gen, sim, f.login->text()); });
        c.WriteStep(QStringLiteral("Пароль для APN"),
                    [&](QString&) { return d.WriteSimPassword(gen, sim, f.password->text()); });
    }
    // An empty server address or port is replaced by the field's hint.
    c.WriteStep(kServer, [&](QString&) { return d.WriteServerAddress(gen, OrHint(p.etSIM1IP)); });
    c.WriteStep(kPort, [&](QString&) { return d.WriteServerPort(gen, OrHint(p.etSIM1Port)); });
    c.WriteStep(kPassword,
                [&](QString&) { return d.WriteServerPassword(gen, p.etSIM1SPSWD->text()); });
    if (HasBackupServer(fw)) {
        // The backup fields are filled before writing, so the device and the page get the same
        // values.
        FillBackup(p.etSIM1IP, p.etSIM1IP2);
        FillBackup(p.etSIM1Port, p.etSIM1PORT2);
        c.LogWriting(kServer2);
        if (!d.WriteBackupServerAddress(p.etSIM1IP2->text()))
            c.AddWriteError(kServer2);
        c.LogWriting(kPort2);
        if (!d.WriteBackupServerPort(p.etSIM1PORT2->text()))
            c.AddWriteError(kPort2);
    }
    // Roaming and the SIM link are written without WriteStep: a failure adds the error, and
    // progress still advances.
    if (HasRoaming(fw)) {
        if (!d.WriteRoaming(p.RoumCheck->isChecked()))
            c.AddWriteError(kRoamingWrite);
        c.ProgressStep();
    }
    if (HasSimLink(fw)) {
        if (!d.WriteSimAddressLink(p.CheckSIMLink->isChecked()))
            c.AddWriteError(kSimLink);
        c.ProgressStep();
    }
}

// ---- Compact firmware

// A tries value that is no hex number ends the sequence; one outside the
// list is a failed read of that step only.
enum class Tries { Done, Failed, Fatal };

// A reply of " 03 " trims to "03" and parses as 3, giving index 3 - kTriesOffset. A reply like
// "zz" is Fatal, while a hex value whose index falls outside 0 to 3 fails only this step.
Tries ReadTries(const std::function<bool(QString&)>& read, QComboBox* list) {
    QString v;
    if (!read(v))
        return Tries::Failed;
    bool ok = false;
    const int tries = v.trimmed().toInt(&ok, 16);
    if (!ok)
        return Tries::Fatal;
    const int index = tries - TformGPRS::kTriesOffset;
    if (index < 0 || index >= kTriesCount)
        return Tries::Failed;
    list->setCurrentIndex(index);
    return Tries::Done;
}

void ReadCompact(TDeviceController& c, TformGPRS& p) {
    TDevVelkorQ9& d = c.Device();
    const Gen gen = Gen::Compact;
    c.ProgressStart(15);

    c.ReadStep(kServer,
               IntoEdit(p.etSIM1IP, [&](QString& v) { return d.ReadServerAddress(gen, v); }));
    c.ReadStep(kPort, IntoEdit(p.etSIM1Port, [&](QString& v) { return d.ReadServerPort(gen, v); }));
    c.ReadStep(kPassword,
               IntoEdit(p.etSIM1SPSWD, [&](QString& v) { return d.ReadServerPassword(gen, v); }));
    // Each entry pairs a label with its reader and the combo box it fills.
    const std::pair<const QString*, std::pair<std::function<bool(QString&)>, QComboBox*>> tries[] =
        {{&kGprsTries, {[&](QString& v) { return d.ReadGprsTries(v); }, p.etTryesGPRS}},
         {&kServerTries, {[&](QString& v) { return d.ReadServerTries(v); }, p.etTryesServer}}};
    for (const auto& [name, how] : tries) {
        c.LogReading(*name);
        const Tries result = ReadTries(how.first, how.second);
        if (result == Tries::Fatal) {
            // The conversion fault ends the read; the user learns where.
            c.AddReadError(*name);
            // Returning here skips the pause and SIM steps as well.
            return;
        }
        if (result == Tries::Failed)
            c.AddReadError(*name);
        c.ProgressStep();
    }
    c.ReadStep(kGprsPause, [&] {
        int seconds = 0;
        if (!d.ReadGprsPause(seconds))
            return false;
        ShowUncut(p.etPauseGPRS, QString::number(seconds));
        return true;
    });
    c.ReadStep(kServerPause, [&] {
        int seconds = 0;
        if (!d.ReadServerPause(seconds))
            return false;
        ShowUncut(p.etPauseServer, QString::number(seconds));
        return true;
    });
    // Runs once both pause fields have been filled, or left as they were by failed reads.
    p.ClampPauses();
    for (int sim = 0; sim < 2; ++sim) {
        const SimFields f = Sim(p, sim);
        const QString n = QString::number(sim + 1);
        c.ReadStep(QStringLiteral("Номер для выхода в GPRS SIM") + n,
                   IntoEdit(f.phone, [&](QString& v) { return d.ReadSimDialNumber(gen, sim, v); }));
        c.ReadStep(QStringLiteral("Адрес APN SIM") + n,
                   IntoEdit(f.apn, [&](QString& v) { return d.ReadSimApn(gen, sim, v); }));
        c.ReadStep(QStringLiteral("Логин для APN SIM") + n,
                   IntoEdit(f.login, [&](QString& v) { return d.ReadSimLogin(gen, sim, v); }));
        c.ReadStep(QStringLiteral("Пароль для APN SIM") + n, IntoEdit(f.password, [&](QString& v) {
                       return d.ReadSimPassword(gen, sim, v);
                   }));
    }
}

void WriteCompact(TDeviceController& c, TformGPRS& p) {
    TDevVelkorQ9& d = c.Device();
    const Gen gen = Gen::Compact;
    c.ProgressStart(16);

    auto tries = [](QComboBox* list) {
        // No selection (-1) counts as the first item, so the smallest tries count is sent.
        return qMax(list->currentIndex(), 0) + TformGPRS::kTriesOffset;
    };
    c.WriteStep(kGprsTries, [&](QString&) { return d.WriteGprsTries(tries(p.etTryesGPRS)); });
    c.WriteStep(kServerTries, [&](QString&) { return d.WriteServerTries(tries(p.etTryesServer)); });
    // The pauses go out within the limits the fields keep.
    p.etPauseGPRSChange();
    p.etPauseServerChange();
    // The toInt call gives 0 for text that is no number.
    c.WriteStep(kGprsPause,
                [&](QString&) { return d.WriteGprsPause(p.etPauseGPRS->text().toInt()); });
    c.WriteStep(kServerPause,
                [&](QString&) { return d.WriteServerPause(p.etPauseServer->text().toInt()); });
    for (int sim = 0; sim < 2; ++sim) {
        const SimFields f = Sim(p, sim);
        const QString n = QString::number(sim + 1);
        c.WriteStep(QStringLiteral("Номер для выхода в GPRS SIM") + n,
                    [&](QString&) { return d.WriteSimDialNumber(gen, sim, f.phone->text()); });
        c.WriteStep(QStringLiteral("Адрес APN SIM") + n,
                    [&](QString&) { return d.WriteSimApn(gen, sim, f.apn->text()); });
        c.WriteStep(QStringLiteral("Логин для APN SIM") + n,
                    [&](QString&) { return d.WriteSimLogin(gen, sim, f.login->text()); });
        c.WriteStep(QStringLiteral("Пароль для APN SIM") + n,
                    [&](QString&) { return d.WriteSimPassword(gen, sim, f.password->text()); });
    }
    // Compact firmware gets the server fields last, after both SIMs.
    c.WriteStep(kServer, [&](QString&) { return d.WriteServerAddress(gen, OrHint(p.etSIM1IP)); });
    c.WriteStep(kPort, [&](QString&) { return d.WriteServerPort(gen, OrHint(p.etSIM1Port)); });
    c.WriteStep(kPassword,
                [&](QString&) { return d.WriteServerPassword(gen, p.etSIM1SPSWD->text()); });
}

} // namespace

void RegisterGprsPage(TPageOperations& operations) {
    // AddByGeneration is handed both pairs of functions, the extended pair first.
    AddByGeneration<TformGPRS>(operations, ReadExtended, WriteExtended, ReadCompact, WriteCompact);
}
