// The loops page's read and write sequences, extended and compact.

#include "q9/forms/Controls.h"
#include "q9/pages/fLoops.h"
#include "q9/protocol/DeviceController.h"
#include "q9/protocol/InputEventValue.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QRegularExpression>
#include <QSpinBox>

namespace {

// Progress totals indexed by the compact flag, so false picks the first entry and true the second;
// the compact read and write each add one step for the SMS number.
constexpr int kReadRange[] = {6, 7}; // extended, compact
constexpr int kWriteRange[] = {5, 6};

// Bits of the input reaction byte.
constexpr int kInput1Used = 0x10;
constexpr int kInput2Used = 0x20;
constexpr int kAlwaysSet = 0x40;
constexpr int kSms = 0x80;
// Equals kSms | kAlwaysSet | kInput2Used, so extended firmware gets these bits whatever the page
// shows, and only bits 0 to 3 vary.
constexpr int kExtendedFixed = 0xE0; // bits 7-5 set, bit 4 clear

const QString kReaction = QStringLiteral("Параметры реакции на дискретные входы");
const QString kSmsStep = QStringLiteral("Параметры SMS");
// The device's own spelling of the read names, kept as it is.
const QString kReadNames[] = {QStringLiteral("Параметры при срабытывании входа 1"),
                              QStringLiteral("Параметры при восстановлении входа 1"),
                              QStringLiteral("Параметры при срабытывании входа 2"),
                              QStringLiteral("Параметры при восстановлении входа 2")};
// Write steps carry their own labels, spelled differently from kReadNames, so the read step and
// the write step of one row have different names.
const QString kWriteNames[] = {QStringLiteral("Параметры при срабатывании входа 1"),
                               QStringLiteral("Параметры при восстановлении входа 1"),
                               QStringLiteral("Параметры при срабатывании входа 2"),
                               QStringLiteral("Параметры при восстановлении входа 2")};
// Sent in place of an empty SMS number, so the write step never passes an empty string to
// WriteSmsNumber.
const QString kEmptySms = QStringLiteral("  ");

// Unchecked cast: callers must pass a TFormLoops, which the registration below keys by that
// class's name.
TFormLoops& Page(QObject& page) {
    return static_cast<TFormLoops&>(page);
}

// Value of the reply's first two characters when both are hex digits, else -1; anything after them
// is ignored. Example: "E9..." gives 233, while "9" or "G1" gives -1.
int HexByte(const QString& reply) {
    static const QRegularExpression hex(QStringLiteral("^[0-9A-Fa-f]{2}"));
    return hex.match(reply).hasMatch() ? reply.left(2).toInt(nullptr, 16) : -1;
}

// Bit k is set for each checked row k; rows 0 and 2 checked give 0b101 = 5.
int EnableBits(const TFormLoops& p) {
    int bits = 0;
    for (int k = 0; k < TFormLoops::kRows; ++k)
        if (p.Rows()[k].enable->isChecked())
            bits |= 1 << k;
    return bits;
}

// Worked example with rows 0 and 3 checked and SMS off: bits = 0x09, so extended returns 0xE9;
// compact gives 0x09 | 0x40, plus 0x10 for row 0 and 0x20 for row 3, so 0x79. Only compact takes
// kSms from the checkbox.
int ReactionByte(const TFormLoops& p, bool compact) {
    const int bits = EnableBits(p);
    if (!compact)
        return kExtendedFixed | bits;
    int byte = bits | kAlwaysSet;
    if (bits & 0x3)
        byte |= kInput1Used;
    if (bits & 0xC)
        byte |= kInput2Used;
    if (p.cbSMS->isChecked())
        byte |= kSms;
    return byte;
}

void Read(TDeviceController& c, TFormLoops& p, bool compact) {
    TDevVelkorQ9& d = c.Device();
    c.ProgressStart(kReadRange[compact]);
    c.ReadStep(kReaction, [&] {
        QString v;
        if (!d.ReadInputReaction(v))
            return false;
        // A reply that does not open with a hex byte fails the step before any checkbox changes;
        // otherwise the low bits map back to rows as EnableBits builds them, and bit 7 maps to the
        // SMS box on compact only.
        const int byte = HexByte(v);
        if (byte < 0)
            return false;
        for (int k = 0; k < TFormLoops::kRows; ++k)
            p.Rows()[k].enable->setChecked(byte & (1 << k));
        if (compact)
            p.cbSMS->setChecked(byte & kSms);
        return true;
    });
    if (compact) {
        c.ReadStep(kSmsStep, [&] {
            QString v;
            const bool ok = d.ReadSmsNumber(v);
            if (ok)
                ShowUncut(p.etSMS, v);
            return ok;
        });
    }
    for (int k = 0; k < TFormLoops::kRows; ++k) {
        c.ReadStep(kReadNames[k], [&] {
            QString v;
            if (!d.ReadInputEvent(k, v))
                return false;
            // A malformed event reply fails the step and leaves the row's controls as they were.
            const std::optional<InputEventValue> event = InputEventValue::Parse(v);
            if (!event)
                return false;
            const TFormLoops::Row& row = p.Rows()[k];
            // A key the message file lacks leaves the list without a selection.
            row.code->setCurrentIndex(row.code->findText(event->ItemText(p.Messages())));
            // QSpinBox::setValue clamps values outside the box's range, so an out-of-range
            // partition or zone shows as the nearest limit.
            row.partition->setValue(event->partition);
            row.zone->setValue(event->zone);
            return true;
        });
    }
}

void Write(TDeviceController& c, TFormLoops& p, bool compact) {
    TDevVelkorQ9& d = c.Device();
    c.ProgressStart(kWriteRange[compact]);
    c.WriteStep(kReaction,
                [&](QString&) { return d.WriteInputReaction(ReactionByte(p, compact)); });
    if (compact) {
        c.WriteStep(kSmsStep, [&](QString& reason) {
            const QString number = p.etSMS->text();
            // The edit filters keys, but a settings file can hold anything.
            static const QRegularExpression phone(QStringLiteral("^[0-9+]{0,12}$"));
            // Accepts zero to twelve digits or plus signs in any order: an empty field and
            // "+79123" pass, while "8-912" fails with a reason and nothing is written.
            if (!phone.match(number).hasMatch()) {
                reason = QStringLiteral("номер может содержать только цифры и \"+\"");
                return false;
            }
            return d.WriteSmsNumber(number.isEmpty() ? kEmptySms : number);
        });
    }
    for (int k = 0; k < TFormLoops::kRows; ++k) {
        // Rows that are switched off are written all the same.
        c.WriteStep(kWriteNames[k], [&](QString& reason) {
            const TFormLoops::Row& row = p.Rows()[k];
            // An index of -1 is what a read with an unknown key leaves through findText, so such a
            // row cannot be written until a code is chosen.
            if (row.code->currentIndex() < 0) {
                reason = QStringLiteral("не выбран код события");
                return false;
            }
            const QString value = InputEventValue::Encode(
                row.code->currentText(), row.partition->value(), row.zone->value());
            // Encode yields an empty string when the selected text does not map to a code, which
            // fails the step with its own reason.
            if (value.isEmpty()) {
                reason = QStringLiteral("код события не из файла сообщений");
                return false;
            }
            return d.WriteInputEvent(k, value);
        });
    }
}

} // namespace

void RegisterLoopsPage(TPageOperations& operations) {
    operations.AddPerGeneration(
        QString::fromLatin1(TFormLoops::staticMetaObject.className()),
        [](TDeviceController& c, QObject& page, Gen gen) {
            // Gen::Compact selects the compact variant; every other generation value goes through
            // the extended sequence.
            Read(c, Page(page), gen == Gen::Compact);
        },
        [](TDeviceController& c, QObject& page, Gen gen) {
            Write(c, Page(page), gen == Gen::Compact);
        });
}
