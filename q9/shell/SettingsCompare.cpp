/*
 * Finds the settings where the device and a file disagree, and shows them in a dialog where whole
 * pages can be picked. CompareSettings passes both sides through the same page code: it saves the
 * page's current values, loads the file into the page, saves again, and then diffs the two saves
 * key by key. ControlCaption turns a key into the text the user sees beside its control.
 * TFormCompare groups the differences under one checkable item per page, and CheckedPages reads
 * back the checked page indexes once the dialog is accepted.
 */
#include "q9/shell/SettingsCompare.h"

#include "common/IniFile.h"
#include "q9/forms/fIncl.h"

#include <QAbstractButton>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {
// A read-only field shows the device's state (its clock, the signal), which no
// write sets: it is no setting to compare.
bool DeviceState(const TformIncl& page, const QString& key) {
    // The first QLineEdit named key decides; other controls with that name are passed over, and if
    // no line edit has the name the result is false.
    for (const QWidget* w : page.Controls())
        if (w->objectName() == key)
            if (const auto* edit = qobject_cast<const QLineEdit*>(w))
                return edit->isReadOnly();
    return false;
}
} // namespace

std::vector<SettingsDifference> CompareSettings(const std::vector<TformIncl*>& pages,
                                                const IniFile& file) {
    std::vector<SettingsDifference> out;
    // i is the position in pages, stored as pageIndex, so a checked group maps back to the same
    // slot of the caller's page vector.
    for (int i = 0; i < int(pages.size()); ++i) {
        TformIncl* page = pages[i];
        if (!page)
            continue;
        IniFile device;
        // The device side must be saved before LoadFromIni overwrites the page with the file's
        // values.
        page->SaveToIni(device);
        page->LoadFromIni(file);
        IniFile stored;
        page->SaveToIni(stored);
        // Only sections the device save holds are walked; within each, keys only the file save has
        // are appended, so a key missing on either side compares as an empty string against a
        // value.
        for (const QString& section : device.Sections()) {
            QStringList keys = device.Keys(section);
            for (const QString& k : stored.Keys(section))
                if (!keys.contains(k))
                    keys << k;
            for (const QString& key : keys) {
                const QString d = device.ReadString(section, key);
                const QString f = stored.ReadString(section, key);
                // Example: a clock field reads "12:00" from the device and "09:30" from the file,
                // but as a read-only line edit it is skipped.
                if (d != f && !DeviceState(*page, key))
                    out.push_back(
                        {i, page->Caption(), section, key, ControlCaption(*page, key), d, f});
            }
        }
    }
    return out;
}

QString ControlCaption(const TformIncl& page, const QString& key) {
    // A label named "lb" plus the key wins; '&' is removed because it marks a keyboard shortcut,
    // so "&Port " becomes "Port".
    if (const auto* label = page.findChild<QLabel*>(QStringLiteral("lb") + key)) {
        const QString text = label->text().remove(QLatin1Char('&')).trimmed();
        if (!text.isEmpty())
            return text;
    }
    // A check box or radio button carries its own caption.
    if (const auto* button = page.findChild<QAbstractButton*>(key)) {
        const QString text = button->text().remove(QLatin1Char('&')).trimmed();
        if (!text.isEmpty())
            return text;
    }
    // With no label or button caption, the raw key is shown.
    return key;
}

TFormCompare::TFormCompare(const std::vector<SettingsDifference>& differences, QWidget* parent)
    : QDialog(parent) {
    setObjectName(QStringLiteral("FormCompare"));
    setWindowTitle(QStringLiteral("Сравнение с файлом"));
    resize(720, 480);
    auto* layout = new QVBoxLayout(this);
    tvDiff = new QTreeWidget(this);
    tvDiff->setObjectName(QStringLiteral("tvDiff"));
    tvDiff->setHeaderLabels(
        {QStringLiteral("Параметр"), QStringLiteral("В приборе"), QStringLiteral("В файле")});
    tvDiff->header()->setSectionResizeMode(0, QHeaderView::Stretch);
    layout->addWidget(tvDiff);
    // With nothing to show, the tree is hidden, a label takes its place and the write button is
    // hidden too.
    if (differences.empty()) {
        tvDiff->setVisible(false);
        auto* none = new QLabel(QStringLiteral("Различий нет."), this);
        none->setObjectName(QStringLiteral("lbNoDifference"));
        layout->addWidget(none);
    }
    QTreeWidgetItem* group = nullptr;
    for (const SettingsDifference& d : differences) {
        // A new group starts whenever pageIndex changes from the previous row; CompareSettings
        // emits pages in order, so each page gets one group.
        if (!group || group->data(0, Qt::UserRole).toInt() != d.pageIndex) {
            group = new QTreeWidgetItem(tvDiff, {d.pageCaption});
            group->setData(0, Qt::UserRole, d.pageIndex);
            // Only group items are checkable, so selection is by whole page, never by single
            // value.
            group->setFlags(group->flags() | Qt::ItemIsUserCheckable);
            group->setCheckState(0, Qt::Unchecked);
        }
        auto* row = new QTreeWidgetItem(group, {d.caption, d.device, d.file});
        row->setToolTip(0, d.section + QLatin1Char('/') + d.key);
    }
    tvDiff->expandAll();

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    btnWrite = new QPushButton(QStringLiteral("Записать выбранные страницы"), this);
    btnWrite->setObjectName(QStringLiteral("btnWrite"));
    // The write button stays off until itemChanged reports a checked group.
    btnWrite->setEnabled(false);
    btnWrite->setVisible(!differences.empty());
    btnClose = new QPushButton(QStringLiteral("Закрыть"), this);
    btnClose->setObjectName(QStringLiteral("btnClose"));
    buttons->addWidget(btnWrite);
    buttons->addWidget(btnClose);
    layout->addLayout(buttons);

    connect(tvDiff, &QTreeWidget::itemChanged, this,
            [this] { btnWrite->setEnabled(!CheckedPages().empty()); });
    // Accepting the dialog means "write"; the caller then reads CheckedPages.
    connect(btnWrite, &QPushButton::clicked, this, &QDialog::accept);
    connect(btnClose, &QPushButton::clicked, this, &QDialog::reject);
}

std::vector<int> TFormCompare::CheckedPages() const {
    std::vector<int> out;
    for (int i = 0; i < tvDiff->topLevelItemCount(); ++i) {
        const QTreeWidgetItem* group = tvDiff->topLevelItem(i);
        if (group->checkState(0) == Qt::Checked)
            out.push_back(group->data(0, Qt::UserRole).toInt());
    }
    return out;
}
