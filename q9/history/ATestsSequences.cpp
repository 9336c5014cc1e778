// The system events page's read and write sequences: the full set of extended
// firmware and the old set of compact build 41.

#include "q9/history/fATests.h"
#include "q9/protocol/DeviceController.h"
#include "q9/protocol/InputEventValue.h"
#include "q9/forms/Controls.h"

#include <QCheckBox>
#include <QComboBox>
#include <QRegularExpression>
#include <QSpinBox>

namespace {

// Progress step counts: the full set takes four steps, or five when the firmware has the
// additional auto-test; the old set takes two.
constexpr int kRangeBeforeExtra = 4;
constexpr int kRangeWithExtra = 5;
constexpr int kOldRange = 2;
constexpr int kSecondsPerUnit = 15; // the device keeps the mains delay in 15 s units
constexpr int kMinutesPerDay = 24 * 60;
constexpr int kExtraSteps = 12; // five-minute steps of the additional auto-test hour
// Index of the input event that is read and written as the auto-test event type.
constexpr int kAutoTestEventIndex = 4;
const QString kOff = QStringLiteral("FF");
const QString kNoTime = QStringLiteral("FFFF");

const QString kSystemEvents = QStringLiteral("Системные события");
const QString kBatteryLogic = QStringLiteral("Логика работы по аккумуляторной батарее");
const QString kThresholds = QStringLiteral("Пороги генерирования событий по АКБ");
const QString kEventType = QStringLiteral("Тип событий автотестов");
const QString kExtra = QStringLiteral("Дополнительный автотест");
const QString kOldTimes = QStringLiteral("Автотесты");
const QString kOldEvents = QStringLiteral("Генерация событий");

// Battery settings need V > 3 with B > 159, or V > 4; the event type uses the same rule with B >
// 197; the additional auto-test depends only on B > 323, whatever V is.
bool HasBattery(const Firmware& f) {
    return (f.V > 3 && f.B > 159) || f.V > 4;
}
bool HasEventType(const Firmware& f) {
    return (f.V > 3 && f.B > 197) || f.V > 4;
}
bool HasExtra(const Firmware& f) {
    return f.B > 323;
}

TformATests& Page(QObject& page) {
    // The page is registered under TformATests' class name, so the object passed in is cast
    // without a check.
    return static_cast<TformATests&>(page);
}

// Whole hex digit pairs only; nothing when the text is not that.
std::optional<std::vector<int>> HexPairs(const QString& text, int pairs) {
    // Only the first pairs*2 characters are checked and anything after them is ignored: "0A1B"
    // with pairs 2 gives 10 and 27, and shorter text gives nothing.
    static const QRegularExpression hex(QStringLiteral("^[0-9A-Fa-f]+$"));
    const QString head = text.left(pairs * 2);
    if (head.size() != pairs * 2 || !hex.match(head).hasMatch())
        return std::nullopt;
    std::vector<int> out;
    for (int i = 0; i < pairs; ++i)
        out.push_back(head.mid(i * 2, 2).toInt(nullptr, 16));
    return out;
}

std::optional<int> HexWord(const QString& text) {
    const auto pairs = HexPairs(text, 2);
    if (!pairs)
        return std::nullopt;
    // High byte first: "0A1B" gives 10 * 256 + 27 = 2587.
    return (*pairs)[0] * 256 + (*pairs)[1];
}

QString Padded(int value, int digits) {
    // Zero-padded decimal: Padded(5, 2) is "05", and a wider value keeps all its digits.
    return QStringLiteral("%1").arg(value, digits, 10, QLatin1Char('0'));
}

void SetTime(const std::pair<QComboBox*, QComboBox*>& time, int hour, int minute) {
    time.first->setCurrentIndex(hour);
    time.second->setCurrentIndex(minute);
}

bool SameTime(const std::pair<QComboBox*, QComboBox*>& a,
              const std::pair<QComboBox*, QComboBox*>& b) {
    return a.first->currentIndex() == b.first->currentIndex() &&
           a.second->currentIndex() == b.second->currentIndex();
}

// Times beyond the count are cleared; equal times collapse into one.
void NormaliseTimes(TformATests& p) {
    const auto t = p.Times();
    // With three tests where slot 0 equals slot 1, slot 2 moves into slot 1 and the count drops to
    // two; where slot 0 equals slot 2, slot 2 is dropped. A count of two with equal slots 0 and 1
    // then drops to one.
    if (p.ComboBox1->currentIndex() == 3) {
        if (SameTime(t[0], t[1])) {
            p.ComboBox1->setCurrentIndex(2);
            SetTime(t[1], t[2].first->currentIndex(), t[2].second->currentIndex());
        } else if (SameTime(t[0], t[2])) {
            p.ComboBox1->setCurrentIndex(2);
            SetTime(t[2], 0, 0);
        }
    }
    if (p.ComboBox1->currentIndex() == 2 && SameTime(t[0], t[1])) {
        p.ComboBox1->setCurrentIndex(1);
        SetTime(t[1], 0, 0);
    }
    // A combo with no selection (-1) counts as zero tests.
    const int count = std::max(0, p.ComboBox1->currentIndex());
    for (int k = count; k < TformATests::kTests; ++k)
        SetTime(t[k], 0, 0);
}

// ---- Full set

bool ReadSystemEvents(TDeviceController& c, TformATests& p) {
    QString v;
    if (!c.Device().ReadSystemEvents(v))
        return false;
    // The nine bytes are the mains delay at P[0], a byte not read here at P[1], the reload flag at
    // P[2], then an hour and a minute byte per test slot from P[3]; WriteFull fills P[1] with the
    // delay too.
    const auto b = HexPairs(v, 9);
    if (!b)
        return false;
    const std::vector<int>& P = *b;
    // 0xFF at P[0] means mains restoring is off.
    const bool mains = P[0] != 0xFF;
    p.vosst->setChecked(mains);
    p.ApplyMainsRule();
    p.ApplyBatteryRules();
    p.zadav->setEnabled(mains);
    if (mains)
        p.zadav->setText(Padded(P[0] * kSecondsPerUnit / 60, 2));
    p.reload->setChecked(P[2] != 0xFF);
    int count = 0;
    const auto t = p.Times();
    for (int k = 0; k < TformATests::kTests; ++k) {
        const int hour = P[3 + 2 * k], minute = P[4 + 2 * k];
        // A slot is in use when its hour is; a time the lists lack counts as none.
        if (hour != 0xFF && hour < 24 && minute < 60) {
            SetTime(t[k], hour, minute);
            ++count;
        } else {
            SetTime(t[k], 0, 0);
        }
    }
    // The count is the number of slots that held a valid time, wherever they sat.
    p.ComboBox1->setCurrentIndex(count);
    return true;
}

void ReadBattery(TDeviceController& c, TformATests& p) {
    c.ReadStep(kBatteryLogic, [&] {
        QString v;
        if (!c.Device().ReadBatteryLogic(v))
            return false;
        const auto a = HexPairs(v, 2);
        if (!a)
            return false;
        // A first byte of 0x00 turns the low-voltage logic on. In the second byte both 0x00 and
        // 0xFF mean off, and any other value shows as three digits.
        p.cbAKBlogR->setChecked((*a)[0] == 0x00);
        const int time = (*a)[1];
        p.cbAKBlogN->setChecked(time != 0x00 && time != 0xFF);
        if (p.cbAKBlogN->isChecked())
            p.etAKBlogTime->setText(Padded(time, 3));
        return true;
    });
    c.ReadStep(kThresholds, [&] {
        QString v;
        if (!c.Device().ReadBatteryThresholds(v))
            return false;
        // Two high-first words in hundredths: the low threshold in the first four characters and
        // the fault threshold in the next four.
        const auto low = HexWord(v), fault = HexWord(v.mid(4));
        if (!low || !fault || *low > 9999 || *fault > 9999)
            return false;
        auto text = [](int hundredths) {
            const QString d = Padded(hundredths, 4);
            // 1150 becomes "11,50" and 950 becomes "09,50"; values above 9999 were rejected, as
            // they need more than four digits.
            return d.left(2) + QLatin1Char(',') + d.mid(2);
        };
        p.meAKBTreshR->setText(text(*low));
        p.meAKBtreshN->setText(text(*fault));
        return true;
    });
}

void ReadEventType(TDeviceController& c, TformATests& p) {
    c.ReadStep(kEventType, [&] {
        QString v;
        if (!c.Device().ReadInputEvent(kAutoTestEventIndex, v))
            return false;
        const std::optional<InputEventValue> event = InputEventValue::Parse(v);
        if (!event)
            return false;
        // Selects the item whose text matches the event's text from the messages list; findText
        // gives -1, no selection, when none matches.
        p.cbASt->setCurrentIndex(p.cbASt->findText(event->ItemText(p.Messages())));
        p.etPartAS->setValue(event->partition);
        p.etLoopAS->setValue(event->zone);
        p.ApplyCountRule();
        return true;
    });
}

void ReadExtra(TDeviceController& c, TformATests& p) {
    c.ReadStep(kExtra, [&] {
        QString v;
        std::optional<int> value;
        if (c.Device().ReadAdditionalAutoTest(v))
            value = HexWord(v);
        // 0xFFFF means off: it shows 00:00 and the step succeeds. A failed read or an out-of-range
        // value also shows 00:00 but fails the step.
        const bool off = value && *value == 0xFFFF;
        const bool valid = value && (off || *value <= 24 * kExtraSteps);
        if (!valid || off) {
            p.ExATestH->setCurrentIndex(0);
            p.ExATestM->setCurrentIndex(0);
            return valid;
        }
        // Hour index and five-minute index: a value of 27 gives hour 2 and minute item 3.
        p.ExATestH->setCurrentIndex(*value / kExtraSteps);
        p.ExATestM->setCurrentIndex(*value % kExtraSteps);
        return true;
    });
}

void ReadFull(TDeviceController& c, TformATests& p) {
    const Firmware& fw = c.GetFirmware();
    // The firmware test runs here too, so the bar's range counts only the steps this firmware
    // gets.
    c.ProgressStart(HasExtra(fw) ? kRangeWithExtra : kRangeBeforeExtra);
    c.ReadStep(kSystemEvents, [&] { return ReadSystemEvents(c, p); });
    if (HasBattery(fw))
        ReadBattery(c, p);
    if (HasEventType(fw))
        ReadEventType(c, p);
    if (HasExtra(fw))
        ReadExtra(c, p);
}

QString TimeHex(const std::pair<QComboBox*, QComboBox*>& t) {
    // Each time is its hour and minute list indices, each passed through Hex2.
    return TDevVelkorQ9::Hex2(t.first->currentIndex()) +
           TDevVelkorQ9::Hex2(t.second->currentIndex());
}

void WriteFull(TDeviceController& c, TformATests& p) {
    TDevVelkorQ9& d = c.Device();
    const Firmware& fw = c.GetFirmware();
    c.ProgressStart(HasExtra(fw) ? kRangeWithExtra : kRangeBeforeExtra);
    // Times are normalised before any step, so the count and times written agree with what the
    // page then shows.
    NormaliseTimes(p);

    c.WriteStep(kSystemEvents, [&](QString&) {
        QString delay = kOff;
        if (p.vosst->isChecked())
            delay = TDevVelkorQ9::Hex2(std::max(0, TformATests::Number(p.zadav)) * 60 /
                                       kSecondsPerUnit);
        // The delay goes in twice, filling the two bytes ReadSystemEvents reads P[0] from. Then
        // comes "00" for reload on or FF for off, then per slot a time, or FFFF beyond the count.
        QString value = delay + delay + (p.reload->isChecked() ? QStringLiteral("00") : kOff);
        const auto t = p.Times();
        for (int k = 0; k < TformATests::kTests; ++k)
            value += k < p.ComboBox1->currentIndex() ? TimeHex(t[k]) : kNoTime;
        return d.WriteSystemEvents(value);
    });
    if (HasBattery(fw)) {
        // Without the measuring board the options the firmware knows stay off.
        const bool noBoard = p.ExtendedFlag() && p.BatteryMode() == 0;
        const bool low = p.cbAKBlogR->isChecked() && !noBoard;
        const bool fault = p.cbAKBlogN->isChecked() && !noBoard;
        c.WriteStep(kBatteryLogic, [&](QString&) {
            const int time = std::max(0, TformATests::Number(p.etAKBlogTime));
            // Low on writes "00", off writes FF. The fault time goes in only when fault is on,
            // otherwise "00", which ReadBattery reads as off. FFFF closes the value.
            return d.WriteBatteryLogic((low ? QStringLiteral("00") : kOff) +
                                       (fault ? TDevVelkorQ9::Hex2(time) : QStringLiteral("00")) +
                                       kNoTime);
        });
        c.WriteStep(kThresholds, [&](QString&) {
            // Thresholds go out as two four-digit words of hundredths, the reverse of the "11,50"
            // form the read produces.
            return d.WriteBatteryThresholds(
                TDevVelkorQ9::Hex4(TformATests::Hundredths(p.meAKBTreshR)) +
                TDevVelkorQ9::Hex4(TformATests::Hundredths(p.meAKBtreshN)));
        });
    }
    if (HasEventType(fw)) {
        c.WriteStep(kEventType, [&](QString& reason) {
            if (p.cbASt->currentIndex() < 0) {
                // The reason text is what the step reports when it returns false.
                reason = QStringLiteral("не выбран код события");
                return false;
            }
            const QString value = InputEventValue::Encode(p.cbASt->currentText(),
                                                          p.etPartAS->value(), p.etLoopAS->value());
            if (value.isEmpty()) {
                reason = QStringLiteral("код события не из файла сообщений");
                return false;
            }
            return d.WriteInputEvent(kAutoTestEventIndex, value);
        });
    }
    if (HasExtra(fw)) {
        c.WriteStep(kExtra, [&](QString&) {
            const int value = p.ExATestH->currentIndex() * kExtraSteps + p.ExATestM->currentIndex();
            // 00:00 cannot be stored as a time: a value of 0 is written as 0xFFFF, which ReadExtra
            // shows as off.
            return d.WriteAdditionalAutoTest(value == 0 ? 0xFFFF : value);
        });
    }
}

// ---- Old set (build 41)

void ReadOld(TDeviceController& c, TformATests& p) {
    TDevVelkorQ9& d = c.Device();
    c.ProgressStart(kOldRange);
    c.ReadStep(kOldTimes, [&] {
        const auto t = p.Times();
        // Slots are cleared first, so a failed read leaves every slot at 00:00.
        for (const auto& time : t)
            SetTime(time, 0, 0);
        QString v;
        if (!d.ReadAutoTests(v))
            return false;
        std::array<int, TformATests::kTests> minutes{};
        for (int k = 0; k < TformATests::kTests; ++k) {
            // One high-first word of minutes since midnight per slot, four characters each.
            const std::optional<int> m = HexWord(v.mid(4 * k));
            if (!m)
                return false;
            minutes[k] = *m;
        }
        // Anything from 1440 minutes up, FFFF included, counts as unused.
        auto valid = [&](int k) { return minutes[k] < kMinutesPerDay; };
        int count = 0;
        // 810 minutes show as 13:30.
        auto show = [&](int k) { SetTime(t[k], minutes[k] / 60, minutes[k] % 60); };
        if (valid(0)) {
            show(0);
            count = 1;
        }
        if (valid(1) && count == 1) {
            show(1);
            count = 2;
        }
        if (valid(2) && count != 1) {
            show(2);
            ++count;
        }
        p.ComboBox1->setCurrentIndex(count);
        return true;
    });
    c.ReadStep(kOldEvents, [&] {
        QString v;
        if (!d.ReadEventGeneration(v))
            return false;
        const auto b = HexPairs(v, 1);
        if (!b)
            return false;
        // Bit 0 of the byte is the reload flag and bit 1 the mains restore.
        p.reload->setChecked((*b)[0] & 1);
        p.vosst->setChecked((*b)[0] & 2);
        return true;
    });
}

void WriteOld(TDeviceController& c, TformATests& p) {
    TDevVelkorQ9& d = c.Device();
    c.ProgressStart(kOldRange);
    c.WriteStep(kOldTimes, [&](QString&) {
        QString value;
        const auto t = p.Times();
        for (int k = 0; k < TformATests::kTests; ++k)
            value += k < p.ComboBox1->currentIndex()
                         ? TDevVelkorQ9::Hex4(t[k].first->currentIndex() * 60 +
                                              t[k].second->currentIndex())
                         : kNoTime;
        return d.WriteAutoTests(value);
    });
    c.WriteStep(kOldEvents, [&](QString&) {
        const int bits = (p.reload->isChecked() ? 1 : 0) | (p.vosst->isChecked() ? 6 : 0);
        return d.WriteEventGeneration(TDevVelkorQ9::Hex2(bits));
    });
}

} // namespace

// Registers both sequence pairs under the page's class name. The full set needs V > 2 with B > 99,
// or V > 4. The old set needs V 2 and build 41. No firmware meets both predicates, since V 2 fails
// both parts of the first.
void RegisterATestsPage(TPageOperations& operations) {
    const QString cls = QString::fromLatin1(TformATests::staticMetaObject.className());
    operations.Add(
        cls, [](const Firmware& f) { return (f.V > 2 && f.B > 99) || f.V > 4; },
        [](TDeviceController& c, QObject& page) { ReadFull(c, Page(page)); },
        [](TDeviceController& c, QObject& page) { WriteFull(c, Page(page)); });
    operations.Add(
        cls, [](const Firmware& f) { return f.V == 2 && f.B == 41; },
        [](TDeviceController& c, QObject& page) { ReadOld(c, Page(page)); },
        [](TDeviceController& c, QObject& page) { WriteOld(c, Page(page)); });
}
