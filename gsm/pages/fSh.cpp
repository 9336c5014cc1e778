/*
 * Builds the loops page. Each of the two loops gets an enable box, a lamp and a label, then alarm
 * and restore groups that each hold an enable box and an event slot; an SMS group sits below. A
 * slot keeps its qualifier and code in hidden edits and shows them as one pick list item. Choosing
 * an item writes the two edits, and a change to either edit selects the matching item. Pick items
 * come from the message file, loaded once in the constructor, and switching a loop off clears its
 * two event boxes and its state display.
 */
#include "gsm/pages/fSh.h"

#include "common/AppPaths.h"
#include "common/Exception.h"
#include "gsm/forms/GsmControls.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

namespace gsm {

namespace {

// Slot edits: name prefix, digits, default; an emptied edit shows its blank value.
struct SlotField {
    const char* prefix;
    int digits;
    const char* hint;
    const char* blank;
};

// Blank differs from hint for partition and zone: an emptied partition shows "0", not "00".
constexpr SlotField kQualifier = {"seSrV", 1, "0", "0"};
constexpr SlotField kCode = {"seCode", 3, "000", "000"};
constexpr SlotField kPartition = {"seRazd", 2, "00", "0"};
constexpr SlotField kZone = {"seSh", 3, "000", "0"};

// Sample default; the owner's own number replaces it.
const QString kSmsPhone = QStringLiteral("+79160000000");

bool Blank(const QString& text) {
    return text.trimmed().isEmpty();
}

} // namespace

TformSh::TformSh(TGsmHost& host, QWidget* parent, const QString& messages)
    : TGsmForm(QStringLiteral("formSh"), QStringLiteral("Шлейфы"), host, parent) {
    Build();
    LoadMessages(messages.isEmpty() ? apppaths::DataFile(QStringLiteral("Messages.txt"))
                                    : messages);
}

void TformSh::Build() {
    auto* page = new QVBoxLayout(Body());
    page->addWidget(BuildLoop(1));
    page->addWidget(BuildLoop(2));

    QGroupBox* sms = NewGroup(QStringLiteral(" SMS "));
    auto* grid = new QGridLayout(sms);
    QCheckBox* smsOn = NewCheck(QStringLiteral("cbSMS"), {}, QStringLiteral("true"));
    grid->addWidget(smsOn, 0, 0);
    grid->addWidget(NewLabel(QStringLiteral("lbcbSMS"), QStringLiteral("Вкл")), 0, 1);
    grid->addWidget(
        NewLabel(QStringLiteral("lbSMS"), QStringLiteral("Номер передачи SMS сообщений")), 1, 0, 1,
        2);
    grid->addWidget(NewEdit(QStringLiteral("etSMS"), 12, kSmsPhone, QStringLiteral("0-9+")), 1, 2);
    // As in the loop 2 rules: any click there re-checks loop 2.
    connect(smsOn, &QCheckBox::clicked, this, [this] { LoopRules(2); });
    page->addWidget(sms);
    page->addStretch();
}

QWidget* TformSh::BuildLoop(int loop) {
    const QString n = QString::number(loop);
    QGroupBox* group = NewGroup(QStringLiteral("Шлейф ") + n, QStringLiteral("gb") + n);
    auto* layout = new QVBoxLayout(group);
    auto* state = new QHBoxLayout;
    QCheckBox* on =
        NewCheck(QStringLiteral("cbsh") + n, QStringLiteral("Включить"), QStringLiteral("true"));
    state->addWidget(on);
    state->addWidget(NewLamp(QStringLiteral("sh") + n));
    state->addWidget(NewLabel(QStringLiteral("lb") + n, QString()));
    state->addStretch();
    layout->addLayout(state);

    // The alarm uses slot 2 * loop - 1 and the restore 2 * loop, so loop 1 gets slots 1 and 2 and
    // loop 2 gets 3 and 4. Box names end in the loop number, as in cbSr2.
    const struct {
        const char* title;
        const char* box;
        int slot;
    } kEvents[] = {{" Срабатывание ", "cbSr", 2 * loop - 1}, {" Восстановление ", "cbV", 2 * loop}};
    QList<QCheckBox*> boxes = {on};
    for (const auto& e : kEvents) {
        QGroupBox* sub = NewGroup(QString::fromUtf8(e.title));
        auto* row = new QHBoxLayout(sub);
        QCheckBox* box =
            NewCheck(QLatin1String(e.box) + n, QStringLiteral("Вкл"), QStringLiteral("true"));
        boxes << box;
        row->addWidget(box);
        row->addWidget(BuildSlot(e.slot), 1);
        layout->addWidget(sub);
    }
    // All three boxes re-run LoopRules, so checking an event box while its loop is off is undone
    // at once; setChecked raises no clicked, so LoopRules does not call itself.
    for (QCheckBox* box : boxes)
        connect(box, &QCheckBox::clicked, this, [this, loop] { LoopRules(loop); });
    return group;
}

QWidget* TformSh::BuildSlot(int slot) {
    // Names end in the slot number, as in "seCode3" and "cb3" for slot 3, and Pick and Edit
    // rebuild these names.
    const QString s = QString::number(slot);
    auto* holder = new QWidget;
    auto* grid = new QGridLayout(holder);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->addWidget(NewLabel(QStringLiteral("lbSob") + s, QStringLiteral("Код / Раздел / Шлейф")),
                    0, 0, 1, 3);
    auto* pick = new QComboBox;
    pick->setObjectName(QStringLiteral("cb") + s);
    grid->addWidget(pick, 1, 0);
    int column = 1;
    for (const SlotField* f : {&kQualifier, &kCode, &kPartition, &kZone}) {
        QLineEdit* edit = NewEdit(QLatin1String(f->prefix) + s, f->digits, QLatin1String(f->hint),
                                  QStringLiteral("0-9"));
        const QString blank = QLatin1String(f->blank);
        // An emptied edit is given its blank value; that setText raises textChanged again with
        // non-blank text, which then goes on to the code check.
        connect(edit, &QLineEdit::textChanged, this, [this, edit, blank, slot, f] {
            if (Blank(edit->text())) {
                edit->setText(blank); // comes back here with the blank value
                return;
            }
            // The pair names one item; the link thread sets the qualifier
            // first, and a code equal to the old one brings no change of its own.
            if (f == &kCode || f == &kQualifier)
                CodeChanged(slot);
        });
        // The qualifier and the code are shown through the pick list only.
        if (f == &kQualifier || f == &kCode) {
            // Parented to the holder without a layout, so they stay hidden yet findChild from the
            // form still finds them by name.
            edit->setParent(holder);
            edit->hide();
        } else {
            grid->addWidget(edit, 1, column++);
        }
    }
    // activated comes only from the user's choice, not from setCurrentIndex, so CodeChanged
    // selecting an item does not write the edits back.
    connect(pick, &QComboBox::activated, this, [this, slot] { SlotPicked(slot); });
    return holder;
}

void TformSh::LoadMessages(const QString& path) {
    try {
        // A failed load is reported, and the pick lists then get whatever items the message object
        // holds.
        m_messages.LoadFromFile(path);
    } catch (const TException& e) {
        Host().ShowError(e.Message());
    }
    const QStringList items = m_messages.PickItems();
    for (int slot = 1; slot <= kSlots; ++slot) {
        Pick(slot)->addItems(items);
        // With no items the pick list stays empty and the edits keep their defaults.
        if (items.isEmpty())
            continue;
        // Each slot starts on the first item, which is written into its edits.
        Pick(slot)->setCurrentIndex(0);
        SlotPicked(slot);
    }
}

void TformSh::SlotPicked(int slot) {
    const QString item = Pick(slot)->currentText();
    // An item begins with three code digits and a qualifier digit. Example: "1301: text" sets
    // qualifier "1", then code "130"; items shorter than four characters are ignored.
    if (item.size() < 4)
        return;
    Edit(kQualifier.prefix, slot)->setText(item.mid(3, 1));
    Edit(kCode.prefix, slot)->setText(item.left(3));
}

void TformSh::CodeChanged(int slot) {
    // The key is the code followed by the qualifier, the order of the pick items; the item must
    // equal "key: text" exactly, and with no match, index -1 leaves nothing selected.
    const QString key = Edit(kCode.prefix, slot)->text() + Edit(kQualifier.prefix, slot)->text();
    QComboBox* pick = Pick(slot);
    const int index = pick->findText(key + QStringLiteral(": ") + m_messages.MessageTextOf(key));
    // Setting the qualifier before the code can bring a call with the old code; the last call
    // decides the selection.
    if (index != pick->currentIndex())
        pick->setCurrentIndex(index);
}

void TformSh::LoopRules(int loop) {
    // A loop that is on keeps its event boxes as they are.
    if (Box("cbsh", loop)->isChecked())
        return;
    Box("cbSr", loop)->setChecked(false);
    Box("cbV", loop)->setChecked(false);
    SetLamp(findChild<QWidget*>(QStringLiteral("sh%1").arg(loop)), kLampUnread);
    findChild<QLabel*>(QStringLiteral("lb%1").arg(loop))->clear();
}

QComboBox* TformSh::Pick(int slot) const {
    // Null when no child has that name.
    return findChild<QComboBox*>(QStringLiteral("cb%1").arg(slot));
}

QLineEdit* TformSh::Edit(const char* field, int slot) const {
    return findChild<QLineEdit*>(QLatin1String(field) + QString::number(slot));
}

QCheckBox* TformSh::Box(const char* name, int loop) const {
    return findChild<QCheckBox*>(QLatin1String(name) + QString::number(loop));
}

} // namespace gsm
