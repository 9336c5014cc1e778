/*
 * Builds the loops page. For each of the device's two inputs there is an alarm row and a restore
 * row, each with an enable checkbox, an event code list, a partition number and a zone number, and
 * below them sits a hidden SMS group. The four rows are kept in m_rows as input 1 alarm, input 1
 * restore, input 2 alarm, input 2 restore. ApplyRowRule keeps a row's code, partition and zone
 * enabled only while its checkbox is checked. LoadFromIni wraps the base load with a
 * TComboLoadGuard and applies the rules again afterwards.
 */
#include "q9/pages/fLoops.h"

#include "common/MsgFile.h"
#include "q9/forms/ComboLoadGuard.h"
#include "q9/forms/InputController.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QSpinBox>
#include <QVBoxLayout>

namespace {
// The code lists show ten items at once, partitions span 0 to 99, zones 0 to 999, and the SMS edit
// takes 12 characters.
constexpr int kVisibleItems = 10;
constexpr int kMaxPartition = 99;
constexpr int kMaxZone = 999;
constexpr int kSmsLength = 12;
} // namespace

TFormLoops::TFormLoops(const TMsgFile* messages, QWidget* parent)
    : TformIncl(QStringLiteral("FormLoops"), QStringLiteral("Шлейфы"), parent),
      m_messages(messages) {
    auto* page = new QVBoxLayout(this);
    auto* gLoops = new QGroupBox(QStringLiteral("Настройка шлейфов"), this);
    gLoops->setObjectName(QStringLiteral("gbLoops"));
    auto* lLoops = new QVBoxLayout(gLoops);
    // The code items are read once and copied into all four lists, and with no messages every list
    // is empty.
    const QStringList items = messages ? messages->PickItems() : QStringList();

    // One row of controls; names are "<prefix><role><n>".
    auto makeRow = [&](QGroupBox* owner, QGridLayout* grid, int line, const QString& checkName,
                       const QString& caption, const QString& codeName, const QString& partName,
                       const QString& zoneName, const char* codeHint) {
        // The caption label is not registered with Add, unlike the row's other labels.
        auto* title = new QLabel(caption, owner);
        grid->addWidget(title, line, 0);
        // Zero-initialised, then every pointer is filled below before the Row is returned by
        // value.
        Row r{};
        r.enable = Add(new QCheckBox(QStringLiteral("Включить"), owner), checkName);
        SetHint(r.enable, QStringLiteral("false"));
        grid->addWidget(r.enable, line, 1);
        r.codeLabel =
            Add(new QLabel(QStringLiteral("Код"), owner), QStringLiteral("lb") + codeName);
        grid->addWidget(r.codeLabel, line, 2);
        r.code = Add(new QComboBox(owner), codeName);
        r.code->addItems(items);
        r.code->setMaxVisibleItems(kVisibleItems);
        // Code lists start disabled, and the rule applied at the end of the constructor sets their
        // real state.
        r.code->setEnabled(false);
        SetHint(r.code, QString::fromLatin1(codeHint));
        grid->addWidget(r.code, line, 3);
        r.partitionLabel = Add(new QLabel(QStringLiteral("Номер раздела"), owner),
                               QStringLiteral("lb") + partName);
        grid->addWidget(r.partitionLabel, line, 4);
        r.partition = Add(new QSpinBox(owner), partName);
        r.partition->setRange(0, kMaxPartition);
        SetHint(r.partition, QStringLiteral("0"));
        grid->addWidget(r.partition, line, 5);
        r.zoneLabel =
            Add(new QLabel(QStringLiteral("Номер Шлейфа"), owner), QStringLiteral("lb") + zoneName);
        grid->addWidget(r.zoneLabel, line, 6);
        r.zone = Add(new QSpinBox(owner), zoneName);
        r.zone->setRange(0, kMaxZone);
        SetHint(r.zone, QStringLiteral("0"));
        grid->addWidget(r.zone, line, 7);
        return r;
    };

    for (int input = 1; input <= 2; ++input) {
        const QString n = QString::number(input);
        auto* g = new QGroupBox(QStringLiteral("Шлейф ") + n, gLoops);
        g->setObjectName(QStringLiteral("gbLoop") + n);
        auto* grid = new QGridLayout(g);
        const Row alarm =
            makeRow(g, grid, 0, QStringLiteral("cbResponce") + n, QStringLiteral("Срабатывание"),
                    QStringLiteral("cbRes") + n, QStringLiteral("etPartRes") + n,
                    QStringLiteral("etLoopRes") + n, "24");
        const Row restore =
            makeRow(g, grid, 1, QStringLiteral("cbRecovery") + n, QStringLiteral("Восстановление"),
                    QStringLiteral("cbRec") + n, QStringLiteral("etPartRec") + n,
                    QStringLiteral("etLoopRec") + n, "25");
        // Input 1 fills slots 0 and 1 and input 2 fills slots 2 and 3, giving the device order.
        m_rows[(input - 1) * 2] = alarm;
        m_rows[(input - 1) * 2 + 1] = restore;
        lLoops->addWidget(g);
    }
    // The named members alias the controls held in m_rows, so either route reaches the same
    // widgets.
    cbResponce1 = m_rows[0].enable, cbRes1 = m_rows[0].code;
    etPartRes1 = m_rows[0].partition, etLoopRes1 = m_rows[0].zone;
    cbRecovery1 = m_rows[1].enable, cbRec1 = m_rows[1].code;
    etPartRec1 = m_rows[1].partition, etLoopRec1 = m_rows[1].zone;
    cbResponce2 = m_rows[2].enable, cbRes2 = m_rows[2].code;
    etPartRes2 = m_rows[2].partition, etLoopRes2 = m_rows[2].zone;
    cbRecovery2 = m_rows[3].enable, cbRec2 = m_rows[3].code;
    etPartRec2 = m_rows[3].partition, etLoopRec2 = m_rows[3].zone;

    gbSMS = new QGroupBox(QStringLiteral("SMS"), this);
    gbSMS->setObjectName(QStringLiteral("gbSMS"));
    auto* lSms = new QGridLayout(gbSMS);
    cbSMS = Add(new QCheckBox(QStringLiteral("Включить"), gbSMS), QStringLiteral("cbSMS"));
    SetHint(cbSMS, QStringLiteral("false"));
    lSms->addWidget(cbSMS, 0, 0);
    etSMS = Add(new QLineEdit(gbSMS), QStringLiteral("etSMS"));
    etSMS->setMaxLength(kSmsLength);
    // The SMS number takes phone characters only, and the group stays hidden until SetSmsVisible
    // shows it.
    TInputController::Attach(etSMS, TInputController::FilterPhone);
    lSms->addWidget(etSMS, 0, 1);
    gbSMS->setVisible(false);

    page->addWidget(gLoops);
    page->addWidget(gbSMS);
    page->addStretch(1);

    for (const Row& r : m_rows) {
        // Each handler captures its Row by value, so it holds the widget pointers rather than a
        // reference into m_rows. The immediate call disables the fields of every row that starts
        // unchecked.
        connect(r.enable, &QCheckBox::toggled, this, [this, r] { ApplyRowRule(r); });
        ApplyRowRule(r);
    }
}

void TFormLoops::ApplyRowRule(const Row& row) {
    const bool on = row.enable->isChecked();
    // Labels stay enabled, and only code, partition and zone follow the checkbox.
    for (QWidget* w : {static_cast<QWidget*>(row.code), static_cast<QWidget*>(row.partition),
                       static_cast<QWidget*>(row.zone)})
        w->setEnabled(on);
}

void TFormLoops::LoadFromIni(const IniFile& ini) {
    // The guard is built over the page's controls before the base load, and its Restore is called
    // with the same file and this page's object name after that load.
    const TComboLoadGuard guard(Controls());
    TformIncl::LoadFromIni(ini);
    guard.Restore(ini, objectName());
    // Rules are applied again so the enabled fields match each loaded checkbox.
    for (const Row& r : m_rows)
        ApplyRowRule(r);
}

void TFormLoops::SetSmsVisible(bool visible) {
    // Only the group's visibility changes, and the SMS checkbox and number keep their values.
    gbSMS->setVisible(visible);
}
