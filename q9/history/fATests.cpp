/*
 * Builds the "Системные события" settings page: the auto-test count and three test times, the
 * auto-test event with its partition and zone, an extra test time, the generated system events and
 * two battery groups, laid out in two columns of one grid. Widgets are created through the base
 * class's Group, List, Label, Check and Add helpers under object names. Signal handlers keep the
 * enable rules and value limits in step as the user edits. SetDefaults and LoadFromIni reapply the
 * three rules after values change, in the order count, mains, battery, because the mains rule
 * disables the battery value edits that the battery rule then enables again from their checkboxes.
 */
#include "q9/history/fATests.h"

#include "common/MsgFile.h"
#include "q9/forms/ComboLoadGuard.h"
#include "q9/forms/Controls.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QSpinBox>
#include <QVBoxLayout>

namespace {

// Upper bounds of the partition and zone spin boxes; both ranges start at 0.
constexpr int kMaxPartition = 99;
constexpr int kMaxZone = 999;
// Limits of the delay edit in minutes, enforced by ClampNumber on every text change.
constexpr int kMinDelay = 1, kMaxDelay = 63;
constexpr int kMinBatteryTime = 1, kMaxBatteryTime = 254;
// From 9.50 V to 12.00 V; Hundredths clamps every threshold into this range, so an unreadable
// entry ends up showing as 09,50.
constexpr int kMinThreshold = 950, kMaxThreshold = 1200; // hundredths of a volt
// Index of the last item of the extra-test hour list; at this hour the minute is forced back to
// the first item.
constexpr int kLastExtraHour = 24;
// Passed as the step to Numbers for the extra-test minute list, which ends at 55.
constexpr int kExtraMinuteStep = 5;

// Zero-padded decimal text: Padded(5, 2) gives "05" and Padded(10, 3) gives "010".
QString Padded(int value, int digits) {
    return QStringLiteral("%1").arg(value, digits, 10, QLatin1Char('0'));
}

// Formats hundredths of a volt as the mask's "99,99" text: 1100 gives "11,00" and 950 gives
// "09,50".
QString ThresholdText(int hundredths) {
    return Padded(hundredths / 100, 2) + QLatin1Char(',') + Padded(hundredths % 100, 2);
}

} // namespace

// SetDefaults searches the event list for this text; when the message file has no such item,
// findText gives -1 and the list is left with no selection.
const QString TformATests::kDefaultEvent = QStringLiteral("6021: Автоматический тест");

// Builds every child and wires its handlers, then applies the three rules once for the starting
// values; messages may be null.
TformATests::TformATests(const TMsgFile* messages, QWidget* parent)
    : TformIncl(QStringLiteral("formATests"), QStringLiteral("Системные события"), parent),
      m_messages(messages) {
    auto* grid = new QGridLayout(this);
    // Makes a masked edit whose starting text and hint are the same default, so an untouched edit
    // already holds a valid value.
    auto mask = [this](QWidget* owner, const QString& name, const QString& inputMask,
                       const QString& hint) {
        auto* e = Add(new TMaskEdit(inputMask, owner), name);
        e->setText(hint);
        SetHint(e, hint);
        return e;
    };

    // Auto-tests
    auto* gCount = Group(QStringLiteral("gbATest"), QStringLiteral("Автотест"));
    auto* lCount = new QHBoxLayout(gCount);
    lCount->addWidget(Label(gCount, QStringLiteral("lbComboBox1"), QStringLiteral("Количество")));
    ComboBox1 = List(gCount, QStringLiteral("ComboBox1"),
                     {QStringLiteral("Нет"), QStringLiteral("Один"), QStringLiteral("Два"),
                      QStringLiteral("Три")});
    lCount->addWidget(ComboBox1);

    auto* gTimes = Group(QStringLiteral("gbTimes"), QStringLiteral("Время автотестов"));
    auto* lTimes = new QGridLayout(gTimes);
    // Pointers to the member fields, so the loop can assign the k-th hour and minute list, named
    // cbH1 to cbH3 and cbM1 to cbM3.
    QComboBox** hours[] = {&cbH1, &cbH2, &cbH3};
    QComboBox** minutes[] = {&cbM1, &cbM2, &cbM3};
    for (int k = 0; k < kTests; ++k) {
        const QString n = QString::number(k + 1);
        lTimes->addWidget(new QLabel(QStringLiteral("Автотест ") + n, gTimes), k, 0);
        *hours[k] = List(gTimes, QStringLiteral("cbH") + n, Numbers(0, 23));
        lTimes->addWidget(*hours[k], k, 1);
        lTimes->addWidget(new QLabel(QStringLiteral(":"), gTimes), k, 2);
        *minutes[k] = List(gTimes, QStringLiteral("cbM") + n, Numbers(0, 59));
        lTimes->addWidget(*minutes[k], k, 3);
    }

    // The auto-test's event
    gbASt = Group(QStringLiteral("gbASt"), QStringLiteral("Код события автотеста"));
    auto* lASt = new QGridLayout(gbASt);
    lbcbASt = Label(gbASt, QStringLiteral("lbcbASt"), QStringLiteral("Код"));
    lASt->addWidget(lbcbASt, 0, 0);
    cbASt = Add(new QComboBox(gbASt), QStringLiteral("cbASt"));
    // Without a message file the event list stays empty.
    if (messages)
        cbASt->addItems(messages->PickItems());
    cbASt->setMaxVisibleItems(10);
    lASt->addWidget(cbASt, 0, 1, 1, 3);
    lbetPartAS = Label(gbASt, QStringLiteral("lbetPartAS"), QStringLiteral("Номер раздела"));
    lASt->addWidget(lbetPartAS, 1, 0);
    etPartAS = Add(new QSpinBox(gbASt), QStringLiteral("etPartAS"));
    etPartAS->setRange(0, kMaxPartition);
    SetHint(etPartAS, QStringLiteral("0"));
    lASt->addWidget(etPartAS, 1, 1);
    lbetLoopAS = Label(gbASt, QStringLiteral("lbetLoopAS"), QStringLiteral("Номер Шлейфа"));
    lASt->addWidget(lbetLoopAS, 1, 2);
    etLoopAS = Add(new QSpinBox(gbASt), QStringLiteral("etLoopAS"));
    etLoopAS->setRange(0, kMaxZone);
    SetHint(etLoopAS, QStringLiteral("0"));
    lASt->addWidget(etLoopAS, 1, 3);

    gbExATest = Group(QStringLiteral("gbExATest"), QStringLiteral("Дополнительный автотест"));
    auto* lEx = new QHBoxLayout(gbExATest);
    ExATestH = List(gbExATest, QStringLiteral("ExATestH"), Numbers(0, kLastExtraHour));
    lEx->addWidget(ExATestH);
    lEx->addWidget(new QLabel(QStringLiteral(":"), gbExATest));
    // Combined with the two handlers below, hour 24 only allows the first minute item.
    ExATestM = List(gbExATest, QStringLiteral("ExATestM"), Numbers(0, 55, kExtraMinuteStep));
    lEx->addWidget(ExATestM);

    // System events
    auto* gEvents = Group(QStringLiteral("gbEvents"), QStringLiteral("Генерация событий"));
    auto* lEvents = new QVBoxLayout(gEvents);
    reload = Check(gEvents, QStringLiteral("reload"), QStringLiteral("Перезагрузка"));
    vosst = Check(gEvents, QStringLiteral("vosst"),
                  QStringLiteral("Восстановление 220 V и Исчезновение 220 V"));
    lEvents->addWidget(reload);
    lEvents->addWidget(vosst);

    gbZadav = Group(QStringLiteral("gbZadav"), QStringLiteral("Задержка"));
    auto* lZadav = new QHBoxLayout(gbZadav);
    // Delay in minutes: two digits, starting at 15 and clamped to 1..63 as the user types.
    zadav = mask(gbZadav, QStringLiteral("zadav"), QStringLiteral("99"), QStringLiteral("15"));
    lZadav->addWidget(zadav);
    lbzadav = Label(gbZadav, QStringLiteral("lbzadav"), QStringLiteral("мин."));
    lZadav->addWidget(lbzadav);

    // Battery
    GroupBox2 =
        Group(QStringLiteral("GroupBox2"), QStringLiteral("Неисправность аккумуляторной батареи"));
    auto* lFault = new QGridLayout(GroupBox2);
    cbAKBlogN = Check(GroupBox2, QStringLiteral("cbAKBlogN"), QStringLiteral("Включить"));
    lFault->addWidget(cbAKBlogN, 0, 0, 1, 2);
    lbmeAKBtreshN = Label(GroupBox2, QStringLiteral("lbmeAKBtreshN"), QStringLiteral("Порог, В"));
    lFault->addWidget(lbmeAKBtreshN, 1, 0);
    meAKBtreshN = mask(GroupBox2, QStringLiteral("meAKBtreshN"), QStringLiteral("99,99"),
                       QStringLiteral("11,00"));
    lFault->addWidget(meAKBtreshN, 1, 1);
    lbetAKBlogTime =
        Label(GroupBox2, QStringLiteral("lbetAKBlogTime"), QStringLiteral("Время, мин."));
    lFault->addWidget(lbetAKBlogTime, 2, 0);
    // Battery fault time: three digits, starting at 010 and clamped to 1..254.
    etAKBlogTime = mask(GroupBox2, QStringLiteral("etAKBlogTime"), QStringLiteral("999"),
                        QStringLiteral("010"));
    lFault->addWidget(etAKBlogTime, 2, 1);

    GroupBox5 = Group(QStringLiteral("GroupBox5"), QStringLiteral("Разряд аккумуляторной батареи"));
    auto* lLow = new QGridLayout(GroupBox5);
    cbAKBlogR = Check(GroupBox5, QStringLiteral("cbAKBlogR"), QStringLiteral("Включить"));
    lLow->addWidget(cbAKBlogR, 0, 0, 1, 2);
    lbmeAKBTreshR = Label(GroupBox5, QStringLiteral("lbmeAKBTreshR"), QStringLiteral("Порог, В"));
    lLow->addWidget(lbmeAKBTreshR, 1, 0);
    meAKBTreshR = mask(GroupBox5, QStringLiteral("meAKBTreshR"), QStringLiteral("99,99"),
                       QStringLiteral("10,00"));
    lLow->addWidget(meAKBTreshR, 1, 1);

    // The left column holds the auto-test groups and the right column the event and battery
    // groups; the stretch row below keeps them at the top.
    grid->addWidget(gCount, 0, 0);
    grid->addWidget(gTimes, 1, 0);
    grid->addWidget(gbASt, 2, 0);
    grid->addWidget(gbExATest, 3, 0);
    grid->addWidget(gEvents, 0, 1);
    grid->addWidget(gbZadav, 1, 1);
    grid->addWidget(GroupBox2, 2, 1);
    grid->addWidget(GroupBox5, 3, 1);
    grid->setRowStretch(4, 1);

    // Each rule runs again on every user change of its control.
    connect(ComboBox1, &QComboBox::currentIndexChanged, this, [this] { ApplyCountRule(); });
    // Mains first, battery second: the mains rule disables all three battery value edits, and the
    // battery rule enables the ones whose checkbox is set.
    connect(vosst, &QCheckBox::toggled, this, [this] {
        ApplyMainsRule();
        ApplyBatteryRules();
    });
    connect(cbAKBlogN, &QCheckBox::toggled, this, [this] { ApplyBatteryRules(); });
    connect(cbAKBlogR, &QCheckBox::toggled, this, [this] { ApplyBatteryRules(); });
    // The handler receives the new index; index 24 is the last hour, where only the first minute
    // item is allowed.
    connect(ExATestH, &QComboBox::currentIndexChanged, this, [this](int hour) {
        if (hour == kLastExtraHour)
            ExATestM->setCurrentIndex(0);
    });
    // Guards the other direction: picking a nonzero minute while hour 24 is set snaps back to the
    // first item, which re-enters this handler once with 0 and stops.
    connect(ExATestM, &QComboBox::currentIndexChanged, this, [this](int minute) {
        if (ExATestH->currentIndex() == kLastExtraHour && minute != 0)
            ExATestM->setCurrentIndex(0);
    });
    // Each clamp sets text only when it differs, so the textChanged it triggers re-enters once,
    // finds the text already clamped and ends there.
    connect(zadav, &QLineEdit::textChanged, this,
            [this] { ClampNumber(zadav, kMinDelay, kMaxDelay, 2); });
    connect(etAKBlogTime, &QLineEdit::textChanged, this,
            [this] { ClampNumber(etAKBlogTime, kMinBatteryTime, kMaxBatteryTime, 3); });
    connect(meAKBtreshN, &QLineEdit::textChanged, this, [this] { ClampThreshold(meAKBtreshN); });
    connect(meAKBTreshR, &QLineEdit::textChanged, this, [this] { ClampThreshold(meAKBTreshR); });

    ApplyCountRule();
    ApplyMainsRule();
    ApplyBatteryRules();
}

// Pairs are in test order, so element k holds the hour and minute lists of test k+1.
std::array<std::pair<QComboBox*, QComboBox*>, TformATests::kTests> TformATests::Times() const {
    return {{{cbH1, cbM1}, {cbH2, cbM2}, {cbH3, cbM3}}};
}

// Blanks of the mask are read as zeros: a displayed "1 " becomes "10" and gives 10; text that
// still fails to parse, such as an empty display, gives -1.
int TformATests::Number(const TMaskEdit* edit) {
    bool ok = false;
    const int v = edit->displayText().replace(QLatin1Char(' '), QLatin1Char('0')).toInt(&ok);
    return ok ? v : -1;
}

// Needs exactly one comma with two digits after it; anything else counts as 0 and is then clamped.
// " 9,50" becomes "09,50" and gives 950; "12,75" gives 1275, clamped to 1200.
int TformATests::Hundredths(const TMaskEdit* edit) {
    const QStringList parts =
        edit->displayText().replace(QLatin1Char(' '), QLatin1Char('0')).split(QLatin1Char(','));
    int volts = 0, rest = 0;
    bool ok = parts.size() == 2;
    if (ok) {
        bool a = false, b = false;
        volts = parts[0].toInt(&a);
        rest = parts[1].toInt(&b);
        ok = a && b && parts[1].size() == 2;
    }
    const int value = ok ? volts * 100 + rest : 0;
    return std::clamp(value, kMinThreshold, kMaxThreshold);
}

// A value that is not a number becomes all zeros of the given width rather than lo; any other
// value is clamped and padded, so "99" in the delay edit becomes "63".
void TformATests::ClampNumber(TMaskEdit* edit, int lo, int hi, int digits) {
    const int v = Number(edit);
    const QString text = v < 0 ? Padded(0, digits) : Padded(std::clamp(v, lo, hi), digits);
    if (edit->displayText() != text)
        edit->setText(text);
}

// Goes through Hundredths, so the edit always ends up showing a value from 09,50 to 12,00.
void TformATests::ClampThreshold(TMaskEdit* edit) {
    const QString text = ThresholdText(Hundredths(edit));
    if (edit->displayText() != text)
        edit->setText(text);
}

// Index 0 of the count list is "Нет"; with no auto-tests the event, partition and zone controls
// and their labels are disabled.
void TformATests::ApplyCountRule() {
    const bool on = ComboBox1->currentIndex() > 0;
    for (QWidget* w : {static_cast<QWidget*>(cbASt), static_cast<QWidget*>(etPartAS),
                       static_cast<QWidget*>(etLoopAS), static_cast<QWidget*>(lbcbASt),
                       static_cast<QWidget*>(lbetPartAS), static_cast<QWidget*>(lbetLoopAS)})
        w->setEnabled(on);
}

// When mains events are off, both battery checkboxes are cleared, which fires their toggled
// handlers; the delay and battery controls follow the mains checkbox.
void TformATests::ApplyMainsRule() {
    const bool on = vosst->isChecked();
    if (!on) {
        cbAKBlogN->setChecked(false);
        cbAKBlogR->setChecked(false);
    }
    for (QWidget* w : {static_cast<QWidget*>(GroupBox2), static_cast<QWidget*>(GroupBox5),
                       static_cast<QWidget*>(lbmeAKBtreshN), static_cast<QWidget*>(lbetAKBlogTime),
                       static_cast<QWidget*>(lbmeAKBTreshR), static_cast<QWidget*>(zadav),
                       static_cast<QWidget*>(lbzadav), static_cast<QWidget*>(cbAKBlogN),
                       static_cast<QWidget*>(cbAKBlogR)})
        w->setEnabled(on);
    // The three value edits are always disabled here; ApplyBatteryRules must run afterwards to
    // enable them from their checkboxes, as every caller in this file does.
    for (QWidget* w : {static_cast<QWidget*>(meAKBtreshN), static_cast<QWidget*>(etAKBlogTime),
                       static_cast<QWidget*>(meAKBTreshR)})
        w->setEnabled(false);
}

// The fault threshold and fault time follow the fault checkbox; the discharge threshold follows
// its own checkbox.
void TformATests::ApplyBatteryRules() {
    meAKBtreshN->setEnabled(cbAKBlogN->isChecked());
    etAKBlogTime->setEnabled(cbAKBlogN->isChecked());
    meAKBTreshR->setEnabled(cbAKBlogR->isChecked());
}

// Only mode 1 shows the two battery groups; any other mode hides them and leaves their values and
// enable states as they were.
void TformATests::SetBatteryMode(int mode) {
    m_batteryMode = mode;
    GroupBox2->setVisible(mode == 1);
    GroupBox5->setVisible(mode == 1);
}

// The base class resets the controls first; the event item and the three rules come afterwards, so
// the enable states match the default values.
void TformATests::SetDefaults() {
    TformIncl::SetDefaults();
    cbASt->setCurrentIndex(cbASt->findText(kDefaultEvent));
    ApplyCountRule();
    ApplyMainsRule();
    ApplyBatteryRules();
}

// The guard is built over the page's controls before the base class loads and is asked to restore
// from the page's section afterwards; the rules are then reapplied in the usual order for the
// loaded values.
void TformATests::LoadFromIni(const IniFile& ini) {
    const TComboLoadGuard guard(Controls());
    TformIncl::LoadFromIni(ini);
    guard.Restore(ini, objectName());
    ApplyCountRule();
    ApplyMainsRule();
    ApplyBatteryRules();
}
