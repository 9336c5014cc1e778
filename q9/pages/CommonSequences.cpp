// The common settings page's read and write sequences, one per firmware:
// 1 (builds 100 to 125), L (compact), 2 (builds 126 to 133), 3 (current).

#include "common/ProgramDefaults.h"
#include "q9/forms/Controls.h"
#include "q9/pages/fCommon.h"
#include "q9/protocol/DeviceController.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QRadioButton>
#include <QSpinBox>

#include <optional>

namespace {

// The order indexes the progress range tables in Read and Write, so each table holds one entry per
// member in this order.
enum class Seq { One, Compact, Two, Three };

constexpr int kUnavailable = 99;  // the modem reports no level
constexpr int kCompactUnit = 10;  // compact firmware counts handshake times in 10 ms

// Step labels handed to the controller with each step, for the log and the error lists.
const QString kObject = QStringLiteral("№ объекта");
const QString kClock = QStringLiteral("Время");
const QString kHandshake = QStringLiteral("Параметры Handshake");
const QString kSignal = QStringLiteral("Сигнал");
const QString kDelays = QStringLiteral("Задержки Handshake");
// The read and write labels of the slow Contact ID step differ by one blank, so each side uses its
// own.
const QString kSlowCidRead = QStringLiteral("Параметры голосового Contact ID");
const QString kSlowCidWrite = QStringLiteral("Параметры голосового ContactID");
const QString kPrehs = QStringLiteral("Пауза перед Handshake в эмуляторе");
const QString kChecksum = QStringLiteral("Принимать по эмулятору посылки с неправильной КС");
const QString kMasterKey = QStringLiteral("Мастер-ключ");

// Only builds 156 to 159 of version 4 or later have the checksum step. The master key starts at
// build 313, so no firmware has both the checksum step and the master key.
bool HasChecksumStep(const Firmware& f) { return f.V >= 4 && f.B >= 156 && f.B <= 159; }
bool HasMasterKey(const Firmware& f) { return f.V >= 4 && f.B >= 313; }
bool HasImeiIdent(const Firmware& f) { return f.V >= 4 && f.B >= 334; }

Gen GenOf(Seq s) { return s == Seq::Compact ? Gen::Compact : Gen::Extended; }

// Hex bytes run together ("64C864"), blanks tolerated; empty when not that.
std::vector<int> HexBytes(const QString& reply, int count) {
    // Blanks are removed first, so "64 C8 64" and "64C864" both give 100, 200, 100 for count 3.
    // Characters past the first count pairs are ignored, and a pair that is not hex empties the
    // whole result.
    const QString digits = QString(reply).remove(QLatin1Char(' '));
    if (digits.size() < count * 2)
        return {};
    std::vector<int> bytes;
    for (int i = 0; i < count; ++i) {
        bool ok = false;
        const int b = digits.mid(i * 2, 2).toInt(&ok, 16);
        if (!ok)
            return {};
        bytes.push_back(b);
    }
    return bytes;
}

bool IsHex(const QString& text) {
    bool ok = false;
    text.toUInt(&ok, 16);
    // Empty text fails the conversion. Text holding an x is refused, so a prefixed form such as
    // "0x1F" never passes.
    return ok && !text.contains(QLatin1Char('x'), Qt::CaseInsensitive);
}

// "FF" checks the first of a radio pair, "00" the second; anything else is no value.
bool CheckPair(const QString& value, QRadioButton* ff, QRadioButton* zero) {
    if (value == QLatin1String("FF"))
        ff->setChecked(true);
    else if (value == QLatin1String("00"))
        zero->setChecked(true);
    else
        return false;
    return true;
}

// The operations are registered under TFormCommon's class name, so the page is taken to be one
// without a check.
TFormCommon& Page(QObject& page) { return static_cast<TFormCommon&>(page); }

// ---- Read

void Read(TDeviceController& c, TFormCommon& p, Seq seq) {
    TDevVelkorQ9& d = c.Device();
    const Firmware& fw = c.GetFirmware();
    const Gen gen = GenOf(seq);
    // Steps per sequence in Seq order; Three counts one more when the firmware has the master key.
    const int range[] = {4, 5, 5, HasMasterKey(fw) ? 8 : 7};
    c.ProgressStart(range[int(seq)]);
    if (seq == Seq::Two || seq == Seq::Three)
        p.etO->setFocus();

    // Each step's lambda reports success to the controller. A field is filled only on a successful
    // read, so a failed step leaves the previous value on the page.
    c.ReadStep(kObject, [&] {
        QString v;
        const bool ok = d.ReadObjectNumber(gen, v);
        if (ok)
            ShowUncut(p.etO, v);
        return ok;
    });
    c.ReadStep(kClock, [&] {
        QString v;
        const bool ok = d.ReadDeviceClock(gen, v);
        if (ok)
            p.etTime->setText(TDevVelkorQ9::ClockForDisplay(gen, v));
        return ok;
    });
    c.ReadStep(kHandshake, [&] {
        QString v;
        if (!d.ReadHandshakeParams(gen, v))
            return false;
        // Three bytes: 1400 Hz length, pause, 2300 Hz length. Compact firmware counts in 10 ms, so
        // "0A1E0A" shows 100, 300 and 100 there and 10, 30 and 10 elsewhere.
        const std::vector<int> b = HexBytes(v, 3);
        if (b.empty())
            return false;
        const int unit = seq == Seq::Compact ? kCompactUnit : 1;
        p.etDlit1400->setValue(b[0] * unit);
        p.etPause->setValue(b[1] * unit);
        p.etDlit2300->setValue(b[2] * unit);
        return true;
    });
    c.ReadStep(kSignal, [&] {
        QString v;
        // An empty reply counts as a failed read as well.
        if (!d.ReadGsmSignal(v) || v.isEmpty())
            return false;
        const std::vector<int> b = HexBytes(v, 2);
        if (b.empty())
            return false;
        // Byte one is the signal level, byte two the error figure. Outside compact firmware, a
        // signal of 99 still shows as text but lights no bar, and errors of 99 are replaced by the
        // indicator's segment count in both text and bar. Compact firmware shows both bytes as
        // they come.
        int signal = b[0], signalBar = b[0], error = b[1];
        if (seq != Seq::Compact) {
            if (signal == kUnavailable)
                signalBar = 0;
            if (error == kUnavailable)
                error = p.PEr->Segments();
        }
        p.etSignal->setText(QString::number(signal));
        p.PSignal->SetLit(signalBar);
        p.etError->setText(QString::number(error));
        p.PEr->SetLit(error);
        return true;
    });
    if (seq == Seq::Compact) {
        c.ReadStep(kDelays, [&] {
            QString v;
            if (!d.ReadHandshakeDelays(v))
                return false;
            // Two bytes, GSM delay then wired-line delay, shown without any unit scaling.
            const std::vector<int> b = HexBytes(v, 2);
            if (b.empty())
                return false;
            p.etHSGSM->setValue(b[0]);
            p.etHSLan->setValue(b[1]);
            return true;
        });
    }
    if (seq == Seq::Two || seq == Seq::Three) {
        c.ReadStep(kSlowCidRead, [&] {
            QString v;
            if (!d.ReadSlowContactId(v))
                return false;
            // A value other than "FF" or "00" fails the step and leaves both buttons as they were.
            return CheckPair(v, p.rbSlowCID1, p.rbSlowCID2);
        });
    }
    // The remaining steps exist only in the current sequence.
    if (seq != Seq::Three)
        return;
    c.ReadStep(kPrehs, [&] {
        QString v;
        if (!d.ReadPreHandshakePause(v) || !IsHex(v))
            return false;
        // The hex value n selects item n - 1: "01" is the first item, "0A" the tenth. A value of 0
        // gives index -1, which leaves the combo box with no item selected.
        p.cbPrehstime->setCurrentIndex(int(v.toUInt(nullptr, 16)) - 1);
        return true;
    });
    if (HasChecksumStep(fw)) {
        c.ReadStep(kChecksum, [&] {
            QString v;
            if (!d.ReadBadChecksumAccept(v))
                return false;
            return CheckPair(v, p.rbCS1, p.rbCS2);
        });
    }
    if (HasMasterKey(fw)) {
        // Read without ReadStep: the key is shown on success, and otherwise an error is added
        // under kMasterKey by hand.
        QString v;
        if (d.ReadMasterKey(v))
            ShowUncut(p.MKEdit, v);
        else
            c.AddReadError(kMasterKey);
    }
    if (HasImeiIdent(fw)) {
        bool on = false;
        // The box is ticked only when the read succeeds and reports on; a failed read unticks it
        // and records no error.
        p.IMEIidentCHB->setChecked(d.ReadImeiIdent(on) && on);
    }
}

// ---- Write

struct NumberField {
    // The spin box whose text is parsed, and the message added when that text holds no number in
    // range.
    const QSpinBox* box;
    const char* notANumber;
};

// The fields' values in units as hex bytes. A field the user emptied still
// holds its previous value, so its text decides: every field whose text is no
// number adds its reason, and then nothing is sent.
std::optional<QString> NumberBytes(std::initializer_list<NumberField> fields, int unit,
                                   QString& reason) {
    QString bytes;
    QStringList reasons;
    for (const NumberField& f : fields) {
        bool number = false;
        // The cleanText is parsed rather than the spin box's value, and the box's own minimum and
        // maximum bound it. Each value is divided by unit with integer division before Hex2, so
        // 305 with unit 10 becomes 30.
        const int value = f.box->cleanText().toInt(&number);
        if (!number || value < f.box->minimum() || value > f.box->maximum())
            reasons << QString::fromUtf8(f.notANumber);
        else
            bytes += TDevVelkorQ9::Hex2(value / unit);
    }
    if (!reasons.isEmpty()) {
        // All reasons are joined with blanks, so two bad fields give both messages in one line.
        reason = reasons.join(QLatin1Char(' '));
        return std::nullopt;
    }
    return bytes;
}

void Write(TDeviceController& c, TFormCommon& p, Seq seq) {
    TDevVelkorQ9& d = c.Device();
    const Firmware& fw = c.GetFirmware();
    const Gen gen = GenOf(seq);
    // Steps per sequence in Seq order; Three counts one more when the firmware has IMEI
    // identification.
    const int range[] = {5, 5, 6, HasImeiIdent(fw) ? 10 : 9};
    c.ProgressStart(range[int(seq)]);

    c.WriteStep(kObject, [&](QString& reason) {
        // The current sequence turns "0000" into "0050" before checking, as the prepare-write hook
        // in RegisterCommonPage also does for every firmware.
        if (seq == Seq::Three && p.etO->text() == QLatin1String("0000"))
            p.etO->setText(QStringLiteral("0050"));
        const QString number = p.etO->text();
        // Any length other than exactly four characters fails the step with the reason, and
        // nothing is sent.
        if (number.size() != 4) {
            reason = QStringLiteral("Длина номера меньше 4-х символов!");
            return false;
        }
        // Only the current sequence demands hex digits: "12G4" fails here but reaches the device
        // in the older sequences.
        if (seq == Seq::Three && !IsHex(number)) {
            reason = QStringLiteral("Номер объекта не является 16-ричным числом!");
            return false;
        }
        return d.WriteObjectNumber(gen, number);
    });
    c.WriteStep(kClock, [&](QString&) {
        QString reply;
        // The time sent comes from the controller's clock, not from the page's time field.
        return d.SetClock(gen, c.GetClock().Now(), reply);
    });
    c.WriteStep(kHandshake, [&](QString& reason) {
        // The read uses the same unit, so the value round-trips: a shown 100 goes out as 10 on
        // compact firmware.
        const int unit = seq == Seq::Compact ? kCompactUnit : 1;
        const std::optional<QString> bytes =
            NumberBytes({{p.etDlit1400, "Длительность сигнала 1400 Гц не число!"},
                         {p.etPause, "Пауза не число!"},
                         {p.etDlit2300, "Длительность сигнала 2300 Гц не число!"}},
                        unit, reason);
        // No bytes means a reason was set, and the device is not written.
        return bytes && d.WriteHandshakeParams(gen, *bytes);
    });
    if (seq == Seq::Compact) {
        c.WriteStep(kDelays, [&](QString& reason) {
            const std::optional<QString> bytes =
                NumberBytes({{p.etHSGSM, "Задержка GSM не число!"},
                             {p.etHSLan, "Задержка по проводной линии не число!"}},
                            1, reason);
            return bytes && d.WriteHandshakeDelays(*bytes);
        });
    }
    if (seq == Seq::Two || seq == Seq::Three) {
        c.WriteStep(kSlowCidWrite, [&](QString&) {
            // The flag sent is the inverse of the first button's state.
            return d.WriteSlowContactId(TDevVelkorQ9::Flag(!p.rbSlowCID1->isChecked()));
        });
    }
    if (seq != Seq::Three)
        return;
    c.WriteStep(kPrehs, [&](QString&) {
        // Mirrors the read: item i is sent as i + 1, and no selection (-1) sends 0.
        return d.WritePreHandshakePause(TDevVelkorQ9::Hex2(p.cbPrehstime->currentIndex() + 1));
    });
    if (HasChecksumStep(fw)) {
        // Messages with a wrong checksum are never accepted, whatever the page says.
        c.WriteStep(kChecksum, [&](QString&) { return d.WriteBadChecksumAccept(QStringLiteral("FF")); });
    }
    if (HasMasterKey(fw)) {
        bool numeric = false;
        // Empty text, letters or a digit string too long for int all fail toInt. The default key
        // then replaces them on the page before it is written.
        p.MKEdit->text().toInt(&numeric);
        if (!numeric)
            p.MKEdit->setText(QString::fromLatin1(defaults::kMasterKey));
        if (!d.WriteMasterKey(p.MKEdit->text()))
            c.AddWriteError(kMasterKey);
        // The progress bar advances whether or not the write succeeded.
        c.ProgressStep();
    }
    if (HasImeiIdent(fw)) {
        // Progress advances after this write whatever it returns.
        d.WriteImeiIdent(p.IMEIidentCHB->isChecked());
        c.ProgressStep();
    }
}

} // namespace

void RegisterCommonPage(TPageOperations& operations) {
    // Every sequence of this page is registered under the form's class name. A prepare-write hook
    // beside them turns the object number "0000" into "0050".
    const QString cls = QString::fromLatin1(TFormCommon::staticMetaObject.className());
    operations.SetPrepareWrite(cls, [](QObject& page) {
        QLineEdit* etO = Page(page).etO;
        if (etO->text() == QLatin1String("0000"))
            etO->setText(QStringLiteral("0050"));
    });
    // Each sequence comes with its firmware test: version 4 build 130 passes Two's test, and
    // version 4 build 140 passes Three's.
    const std::pair<Seq, TPageOperations::Applies> sequences[] = {
        {Seq::One, [](const Firmware& f) { return f.V >= 3 && f.B >= 100 && f.B <= 125; }},
        {Seq::Compact, [](const Firmware& f) { return f.IsCompact(); }},
        {Seq::Two, [](const Firmware& f) { return f.V >= 4 && f.B >= 126 && f.B <= 133; }},
        {Seq::Three, [](const Firmware& f) { return (f.V >= 4 && f.B >= 134) || f.V >= 5; }},
    };
    // The closures capture seq by value because they outlive this loop and the local array.
    for (const auto& [seq, applies] : sequences) {
        operations.Add(
            cls, applies, [seq](TDeviceController& c, QObject& page) { Read(c, Page(page), seq); },
            [seq](TDeviceController& c, QObject& page) { Write(c, Page(page), seq); });
    }
}
