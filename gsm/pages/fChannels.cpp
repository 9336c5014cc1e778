/*
 * Builds the delivery-channel page as a grid of eight rows. Each row's widgets are named by a
 * letter prefix and the row number, so they are found by name: "se" is the direction, "a" the
 * telephone, "b" the connection type, "d" the attempts and "e" the pause. Every row's combo box
 * gets the connection-type list. ClearPage puts each row back to empty edits, the first type and
 * the lowest direction.
 */
#include "gsm/pages/fChannels.h"

#include "gsm/forms/GsmControls.h"

#include <QComboBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QSpinBox>
#include <QVBoxLayout>

namespace gsm {

namespace {

// Sample default; a real number is the monitoring station's.
const QString kPhone = QStringLiteral("84950000000");

// Copies the item texts in index order; an empty combo box gives an empty list.
QStringList ItemsOf(const QComboBox* combo) {
    QStringList items;
    for (int i = 0; i < combo->count(); ++i)
        items << combo->itemText(i);
    return items;
}

} // namespace

QStringList TformChannels::ConnectionTypes() {
    QStringList items = {QStringLiteral("Не используется"),
                         QStringLiteral("ContactID через цифровой канал SIM 1"),
                         QStringLiteral("ContactID через цифровой канал SIM 2"),
                         QStringLiteral("ContactID через голосовой канал SIM 1"),
                         QStringLiteral("ContactID через голосовой канал SIM 2"),
                         QStringLiteral("ContactID по проводной линии импульсный набор"),
                         QStringLiteral("ContactID по проводной линии тоновый набор"),
                         QStringLiteral("NG через цифровой канал SIM 1"),
                         QStringLiteral("NG через цифровой канал SIM 2"),
                         QStringLiteral("GPRS - SIM 1"),
                         QStringLiteral("GPRS - SIM 2")};
    // Codes 11 to 15 have no name and show as their number. The eleven named items fill indexes 0
    // to 10, so the index still equals the code: "GPRS - SIM 2" is 10, and "13" is 13.
    for (int code = 11; code <= 15; ++code)
        items << QString::number(code);
    return items;
}

TformChannels::TformChannels(TGsmHost& host, QWidget* parent)
    : TGsmForm(QStringLiteral("formChannels"), QStringLiteral("Каналы связи"), host, parent) {
    auto* page = new QVBoxLayout(Body());
    // Marked by the write's reading of the GPRS flags the page keeps as they are.
    page->addWidget(NewLabel(QStringLiteral("lbHeader"),
                             QStringLiteral("№/№ направления/Телефон / Тип извещения / "
                                            "Количество попыток / "
                                            "Задержка между сериями попыток (сек.)")));
    auto* grid = new QGridLayout;
    QComboBox* first = nullptr;
    // Grid rows start at 1, matching n. Column 0 holds the row's label, 1 the direction, 2 the
    // telephone, 3 the type, 4 the attempts and 5 the pause.
    for (int n = 1; n <= kRows; ++n) {
        const QString num = QString::number(n);
        auto* way = new QSpinBox;
        way->setObjectName(QStringLiteral("se") + num);
        // Directions run from 1 to 8. This spin box and the attempts and pause edits are created
        // disabled.
        way->setRange(1, 8);
        way->setEnabled(false);
        SetDefault(way, QStringLiteral("1"));
        auto* type = new QComboBox;
        type->setObjectName(QStringLiteral("b") + num);
        // Rows 2 to 8 take the first row's items.
        type->addItems(first ? ItemsOf(first) : ConnectionTypes());
        if (!first)
            first = type;
        SetDefault(type, QStringLiteral("Не используется"));
        QLineEdit* tries =
            NewEdit(QStringLiteral("d") + num, 0, QStringLiteral("5"), QStringLiteral("0-9"));
        QLineEdit* pause =
            NewEdit(QStringLiteral("e") + num, 0, QStringLiteral("6"), QStringLiteral("0-9"));
        tries->setEnabled(false);
        pause->setEnabled(false);
        grid->addWidget(NewLabel(QStringLiteral("lb") + num, num), n, 0);
        grid->addWidget(way, n, 1);
        grid->addWidget(NewEdit(QStringLiteral("a") + num, 0, kPhone, QStringLiteral("0-9+,;")), n,
                        2);
        grid->addWidget(type, n, 3);
        grid->addWidget(tries, n, 4);
        grid->addWidget(pause, n, 5);
    }
    page->addLayout(grid);
    page->addStretch();
}

void TformChannels::ClearPage() {
    for (int n = 1; n <= kRows; ++n) {
        const QString num = QString::number(n);
        for (const char* edit : {"a", "d", "e"})
            findChild<QLineEdit*>(QLatin1String(edit) + num)->clear();
        // Index 0 is "Не используется". ClearPage relies on each name the constructor created.
        findChild<QComboBox*>(QStringLiteral("b") + num)->setCurrentIndex(0);
        auto* way = findChild<QSpinBox*>(QStringLiteral("se") + num);
        way->setValue(way->minimum());
    }
}

} // namespace gsm
