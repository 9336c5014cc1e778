// The engineering numbers page's read and write sequences, extended and compact.

#include "q9/forms/Controls.h"
#include "q9/pages/fEnNumber.h"
#include "q9/protocol/DeviceController.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QRegularExpression>

namespace {

// The extended range counts the flag step on top of the number steps, so it is one more than
// compact.
constexpr int kExtendedRange = 6;
constexpr int kCompactRange = 5;

const QString kFlag = QStringLiteral("Флаг включения инженерных номеров");
// What the device takes for "no number".
const QString kExtendedEmpty = QStringLiteral(" ");
const QString kCompactEmpty = QStringLiteral("   ");

TFormEnNumber& Page(QObject& page) {
    // The operations are registered under TFormEnNumber's class name, so the page is taken to be
    // one without a check.
    return static_cast<TFormEnNumber&>(page);
}

QString StepName(int number) {
    return QStringLiteral("Инженерный номер ") + QString::number(number);
}

void Read(TDeviceController& c, TFormEnNumber& p, bool compact) {
    TDevVelkorQ9& d = c.Device();
    const Gen gen = compact ? Gen::Compact : Gen::Extended;
    c.ProgressStart(compact ? kCompactRange : kExtendedRange);
    if (!compact) {
        c.ReadStep(kFlag, [&] {
            QString v;
            if (!d.ReadEngineeringEnable(v))
                return false;
            // The device's "00" means the numbers are on; any other value unticks the box.
            p.CheckBox1->setChecked(v == QLatin1String("00"));
            return true;
        });
    }
    for (int n = 1; n <= TFormEnNumber::kNumbers; ++n) {
        c.ReadStep(StepName(n), [&] {
            QString v;
            const bool ok = d.ReadEngineeringNumber(gen, n, v);
            // Device numbers start at 1, the page's list at 0.
            if (ok)
                ShowUncut(p.Numbers()[n - 1], v);
            return ok;
        });
    }
}

void Write(TDeviceController& c, TFormEnNumber& p, bool compact) {
    TDevVelkorQ9& d = c.Device();
    const Gen gen = compact ? Gen::Compact : Gen::Extended;
    c.ProgressStart(compact ? kCompactRange : kExtendedRange);
    if (!compact) {
        // When every number field is empty, the flag is cleared before it is written, so an
        // all-empty page always writes the flag off.
        bool allEmpty = true;
        for (const QLineEdit* e : p.Numbers())
            allEmpty = allEmpty && e->text().isEmpty();
        if (allEmpty)
            p.CheckBox1->setChecked(false);
        c.WriteStep(kFlag, [&](QString&) {
            return d.WriteEngineeringEnable(TDevVelkorQ9::Flag(p.CheckBox1->isChecked()));
        });
    }
    // The edits filter keys, but a settings file can hold anything.
    static const QRegularExpression extended(
        QStringLiteral("^[0-9+]{0,%1}$").arg(TFormEnNumber::kExtendedLength));
    // Both patterns accept empty text. Extended numbers may hold "+" and up to kExtendedLength
    // characters, compact ones only digits up to kCompactLength.
    static const QRegularExpression compactNumber(
        QStringLiteral("^[0-9]{0,%1}$").arg(TFormEnNumber::kCompactLength));
    for (int n = 1; n <= TFormEnNumber::kNumbers; ++n) {
        // Written whether the flag is on or off.
        c.WriteStep(StepName(n), [&](QString& reason) {
            const QString number = p.Numbers()[n - 1]->text();
            // A number such as "+7123" passes the extended check but fails the compact one, which
            // fails that step with the reason.
            if (!(compact ? compactNumber : extended).match(number).hasMatch()) {
                reason = compact
                             ? QStringLiteral("номер может содержать только цифры, не больше 10")
                             : QStringLiteral(
                                   "номер может содержать только цифры и \"+\", не больше 30");
                return false;
            }
            const QString empty = compact ? kCompactEmpty : kExtendedEmpty;
            // An empty field goes out as the generation's blank marker: one space for extended,
            // three for compact.
            return d.WriteEngineeringNumber(gen, n, number.isEmpty() ? empty : number);
        });
    }
}

} // namespace

void RegisterEnNumberPage(TPageOperations& operations) {
    // Both generations reach the same Read and Write, told apart only by whether gen is compact.
    operations.AddPerGeneration(
        QString::fromLatin1(TFormEnNumber::staticMetaObject.className()),
        [](TDeviceController& c, QObject& page, Gen gen) {
            Read(c, Page(page), gen == Gen::Compact);
        },
        [](TDeviceController& c, QObject& page, Gen gen) {
            Write(c, Page(page), gen == Gen::Compact);
        });
}
