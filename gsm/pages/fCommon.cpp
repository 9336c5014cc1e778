/*
 * Builds the general-settings page from group boxes of named controls: device readouts, the object
 * number and a hidden master key, clock synchronisation, handshake spins and hidden delay spins,
 * signal bars, three auto-test times and event check boxes. Both four-character edits pad
 * themselves with zeros when an edit is finished. While the host is connected, the sync button
 * stores the computer's time as a device clock text, shows it and asks the host for request 7.
 * ClearPage empties only the time, version and object-number edits.
 */
#include "gsm/pages/fCommon.h"

#include "common/ProgramDefaults.h"
#include "gsm/protocol/DevReplies.h"
#include "gsm/forms/GsmControls.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

namespace gsm {

namespace {

// The length of the object-number and master-key edits, and also the width PadObjectNumber pads
// to.
constexpr int kObjectDigits = 4;
// The top of both signal bars' range, which runs from 0 to 32.
constexpr int kSignalMax = 32;
const QString kHexKeys = QStringLiteral("0-9A-F");

// An edit that only displays, used for the version, time, signal and error values.
QLineEdit* ReadOnly(const QString& name) {
    QLineEdit* edit = NewEdit(name);
    edit->setReadOnly(true);
    return edit;
}

// A bar from 0 to kSignalMax with its text hidden. The palette's Highlight role sets the chunk
// colour: green for the level, red for the errors.
QProgressBar* Bar(const QString& name, const QColor& colour) {
    auto* bar = new QProgressBar;
    bar->setObjectName(name);
    bar->setRange(0, kSignalMax);
    bar->setValue(0);
    bar->setTextVisible(false);
    QPalette p = bar->palette();
    p.setColor(QPalette::Highlight, colour);
    bar->setPalette(p);
    return bar;
}

// The items run from "0" to count - 1, so an item's index equals its number: 24 gives hours 0 to
// 23, and 60 gives minutes 0 to 59.
QComboBox* Numbers(const QString& name, int count) {
    auto* combo = new QComboBox;
    combo->setObjectName(name);
    for (int i = 0; i < count; ++i)
        combo->addItem(QString::number(i));
    combo->setCurrentIndex(0);
    return combo;
}

} // namespace

TformCommon::TformCommon(TGsmHost& host, QWidget* parent)
    : TGsmForm(QStringLiteral("formCommon"), QStringLiteral("Общие установки"), host, parent) {
    Build();
}

void TformCommon::Build() {
    auto* page = new QVBoxLayout(Body());

    QGroupBox* common = NewGroup(QStringLiteral("Общие"));
    auto* g = new QGridLayout(common);
    AddRow(g, NewLabel(QStringLiteral("lbetVer"), QStringLiteral("Версия прошивки")),
           ReadOnly(QStringLiteral("etVer")));
    QLineEdit* objNum =
        NewEdit(QStringLiteral("etObjNum"), kObjectDigits, QStringLiteral("0050"), kHexKeys);
    AddRow(g, NewLabel(QStringLiteral("lbetObjNum"), QStringLiteral("Номер VelkorGSM-Q9")), objNum);
    QLineEdit* masterKey = NewEdit(QStringLiteral("etMKey"), kObjectDigits,
                                   QString::fromLatin1(defaults::kMasterKey), kHexKeys);
    QLabel* masterLabel = NewLabel(QStringLiteral("lbMKey"), QStringLiteral("Мастер-ключ"));
    AddRow(g, masterLabel, masterKey);
    // The main window shows the master key for firmware that has one.
    masterKey->hide();
    masterLabel->hide();
    // Both edits pad on editingFinished, which fires on Enter or loss of focus, not on each
    // keystroke.
    for (QLineEdit* edit : {objNum, masterKey})
        connect(edit, &QLineEdit::editingFinished, this, [this, edit] { PadObjectNumber(edit); });
    page->addWidget(common);

    QGroupBox* clock = NewGroup(QStringLiteral("Дата и Время"));
    auto* c = new QGridLayout(clock);
    AddRow(c, NewLabel(QStringLiteral("lbetTime"), QStringLiteral("Время на устройстве")),
           ReadOnly(QStringLiteral("etTime")));
    QPushButton* sync = NewButton(QStringLiteral("btnSync"), QStringLiteral("Синхронизировать"));
    sync->setEnabled(false); // the main window enables it while connected
    connect(sync, &QPushButton::clicked, this, [this] { SyncClick(); });
    AddRow(c, nullptr, sync);
    page->addWidget(clock);

    QGroupBox* handshake = NewGroup(QStringLiteral("Параметры Handshake"));
    auto* h = new QGridLayout(handshake);
    // Each row also makes a label named "lb" plus the spin's name, so "se1400" gets "lbse1400".
    const struct {
        const char* name;
        const char* caption;
    } kHandshake[] = {
        {"se1400", "Длительность 1400Гц"}, {"sePause", "Пауза"}, {"se2300", "Длительность 2300Гц"}};
    for (const auto& row : kHandshake)
        AddRow(h,
               NewLabel(QStringLiteral("lb") + QLatin1String(row.name),
                        QString::fromUtf8(row.caption)),
               NewClampSpin(QLatin1String(row.name), 10, 200, 10, QStringLiteral("100")));
    page->addWidget(handshake);

    QGroupBox* delays =
        NewGroup(QStringLiteral("Параметры передачи данных"), QStringLiteral("GroupBox4"));
    auto* d = new QGridLayout(delays);
    AddRow(d,
           NewLabel(QStringLiteral("lbseGSM"),
                    QStringLiteral("Задержка передачи данных после Handshake по GSM")),
           NewClampSpin(QStringLiteral("seGSM"), 10, 255, 1, QStringLiteral("10")));
    AddRow(d,
           NewLabel(QStringLiteral("lbseLine"),
                    QStringLiteral("Задержка передачи данных после Handshake по проводной линии")),
           NewClampSpin(QStringLiteral("seLine"), 10, 255, 1, QStringLiteral("10")));
    delays->hide(); // shown by the main window for firmware that has it
    page->addWidget(delays);

    QGroupBox* signal = NewGroup(QStringLiteral("Сигнал"));
    auto* s = new QGridLayout(signal);
    s->addWidget(NewLabel(QStringLiteral("lbSig"), QStringLiteral("Уровень")), 0, 0);
    s->addWidget(Bar(QStringLiteral("pbSig"), QColor(0, 255, 0)), 0, 1);
    s->addWidget(ReadOnly(QStringLiteral("etSig")), 0, 2);
    s->addWidget(NewLabel(QStringLiteral("lbErr"), QStringLiteral("Ошибки связи")), 1, 0);
    s->addWidget(Bar(QStringLiteral("pbErr"), QColor(255, 0, 0)), 1, 1);
    s->addWidget(ReadOnly(QStringLiteral("etErr")), 1, 2);
    page->addWidget(signal);

    QGroupBox* tests = NewGroup(QStringLiteral(" Автотесты "));
    auto* t = new QGridLayout(tests);
    auto* count = new QComboBox;
    count->setObjectName(QStringLiteral("ComboBox1"));
    count->addItems({QStringLiteral("Нет"), QStringLiteral("Один"), QStringLiteral("Два"),
                     QStringLiteral("Три")});
    SetDefault(count, QStringLiteral("0"));
    t->addWidget(NewLabel(QStringLiteral("lbATests"), QStringLiteral("Автотесты")), 0, 0);
    t->addWidget(count, 0, 1);
    // Rows 1 to 3 hold the auto-test times, cbH1 and cbM1 on row 1 through cbH3 and cbM3 on row 3,
    // below the count combo on row 0.
    for (int i = 1; i <= 3; ++i) {
        t->addWidget(Numbers(QStringLiteral("cbH%1").arg(i), 24), i, 1);
        t->addWidget(new QLabel(QStringLiteral("часов")), i, 2);
        t->addWidget(Numbers(QStringLiteral("cbM%1").arg(i), 60), i, 3);
        t->addWidget(new QLabel(QStringLiteral("минут")), i, 4);
    }
    page->addWidget(tests);

    QGroupBox* events = NewGroup(QStringLiteral("Генерировать события на  "));
    auto* e = new QGridLayout(events);
    const struct {
        const char* box;
        const char* label;
        const char* caption;
    } kEvents[] = {{"cbRst", "lbRST", "Перезагрузку"},
                   {"cbV220", "lbV220", "Восстановление 220 V"},
                   {"cbA220", "lba220", "Авария 220 V"}};
    for (const auto& row : kEvents) {
        // Each event row goes below the rows already in the grid, with the check box in column 0
        // and its caption in column 1.
        const int r = e->rowCount();
        e->addWidget(NewCheck(QLatin1String(row.box)), r, 0);
        e->addWidget(NewLabel(QLatin1String(row.label), QString::fromUtf8(row.caption)), r, 1);
    }
    page->addWidget(events);
    page->addStretch();
}

void TformCommon::PadObjectNumber(QLineEdit* edit) {
    const QString text = edit->text();
    // Shorter texts are padded on the left with zeros, so "50" becomes "0050". Four or more
    // characters stay as typed, because rightJustified does not truncate by default.
    if (text.size() < kObjectDigits)
        edit->setText(text.rightJustified(kObjectDigits, QLatin1Char('0')));
}

QString TformCommon::SyncText(const QDateTime& moment) {
    // A two-digit year, month and day joined by slashes, then a comma, then the 24-hour time with
    // seconds.
    return moment.toString(QStringLiteral("yy/MM/dd")) + QLatin1Char(',') +
           moment.toString(QStringLiteral("hh:mm:ss"));
}

void TformCommon::SyncClick() {
    // A click while disconnected does nothing.
    if (!Host().Connected())
        return;
    const QString text = SyncText(QDateTime::currentDateTime());
    // The text is stored under "formCommon/SyncText" before request 7 is made. The time readout
    // shows it in display form through devreplies::DisplayTime.
    Host().SetValue(QStringLiteral("formCommon/SyncText"), text);
    findChild<QLineEdit*>(QStringLiteral("etTime"))->setText(devreplies::DisplayTime(text));
    Host().Request(7);
}

void TformCommon::ClearPage() {
    // The settings controls keep their values; only the readouts and the object number are
    // emptied.
    for (const char* name : {"etTime", "etVer", "etObjNum"})
        findChild<QLineEdit*>(QLatin1String(name))->clear();
}

} // namespace gsm
