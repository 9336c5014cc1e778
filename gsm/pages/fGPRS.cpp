/*
 * Builds the GPRS page from three tables of edit rows, one group box per table, plus one check box
 * per SIM for a permanent GPRS connection. A guard keeps the server attempt count at two or more
 * as the user types. ClearPage empties every named edit and unchecks every box on the page.
 */
#include "gsm/pages/fGPRS.h"

#include "gsm/forms/GsmControls.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

namespace gsm {

namespace {

// The device retries the server at least twice.
constexpr int kMinServerTries = 2;

// One labelled edit: its object name, then the length, hint and keys passed to NewEdit, then the
// caption. Its label is named "lb" plus the object name.
struct EditRow {
    const char* name;
    int maxLength;
    const char* hint;
    const char* keys;
    const char* caption;
};

// Defaults for secrets and addresses are samples the user replaces.
constexpr EditRow kServerRows[] = {
    {"etPswd", 16, "password", "", "Пароль для идентификации через GPRS"},
    {"etIP", 16, "192.168.0.1", "", "IP адрес сервера для TCP/IP соединения"},
    {"etPort", 7, "3057", "0-9", "Порт сервера для TCP/IP соединения"},
    {"etTryesGPRS", 3, "10", "0-9", "Число попыток соединения по GPRS?"},
    {"etTryesServer", 3, "9", "0-9", "Число попыток соединения с сервером?"},
    {"etPauseGPRS", 0, "300", "0-9", "Пауза между попытками соединения по GPRS(сек.)"},
    {"etPauseServer", 0, "12", "0-9", "Пауза между попытками соединения с сервером(сек.)"},
};

constexpr EditRow kSim1Rows[] = {
    {"etSIM1Phone", 8, "*99#", "0-9+*#pP", "Номер телефона GPRS"},
    {"etSIM1ADDR", 32, "internet.sim1", "", "Точка доступа GPRS"},
    {"etSIM1LOGIN", 16, "gdata", "", "Имя пользователя GPRS"},
    {"etSIM1PSWD", 16, "gdata", "", "Пароль пользователя GPRS"},
};

constexpr EditRow kSim2Rows[] = {
    {"etSIM2Phone", 8, "*99#", "0-9+*#pP", "Номер телефона GPRS"},
    {"etSIM2Addr", 32, "internet.sim2", "", "Точка доступа GPRS"},
    {"etSIM2Login", 16, "gdata", "", "Имя пользователя GPRS"},
    {"etSIM2Pswd", 16, "gdata", "", "Пароль пользователя GPRS"},
};

// The array is taken by reference so its size is deduced. Its rows are laid out in table order,
// each as a label beside its edit.
template <std::size_t N> QGroupBox* Group(const QString& title, const EditRow (&rows)[N]) {
    QGroupBox* group = NewGroup(title);
    auto* grid = new QGridLayout(group);
    for (const EditRow& row : rows) {
        const QString name = QLatin1String(row.name);
        AddRow(grid, NewLabel(QStringLiteral("lb") + name, QString::fromUtf8(row.caption)),
               NewEdit(name, row.maxLength, QLatin1String(row.hint), QLatin1String(row.keys)));
    }
    return group;
}

} // namespace

TformGPRS::TformGPRS(TGsmHost& host, QWidget* parent)
    : TGsmForm(QStringLiteral("formGPRS"), QStringLiteral("GPRS"), host, parent) {
    auto* page = new QVBoxLayout(Body());
    page->addWidget(Group(QStringLiteral("GPRS"), kServerRows));
    page->addWidget(Group(QStringLiteral("SIM 1"), kSim1Rows));
    page->addWidget(Group(QStringLiteral("SIM 2"), kSim2Rows));

    QGroupBox* internet = NewGroup(QStringLiteral("Internet"));
    auto* grid = new QGridLayout(internet);
    for (int sim = 1; sim <= 2; ++sim) {
        // Gives the names "cb11" for SIM 1 and "cb12" for SIM 2.
        const QString name = QStringLiteral("cb1%1").arg(sim);
        AddRow(
            grid, NewCheck(name, {}, QStringLiteral("false")),
            NewLabel(
                QStringLiteral("lb") + name,
                QStringLiteral("Постоянное подключение по GPRS (TCP/IP) через SIM %1").arg(sim)));
    }
    page->addWidget(internet);
    page->addStretch();

    auto* serverTries = findChild<QLineEdit*>(QStringLiteral("etTryesServer"));
    connect(serverTries, &QLineEdit::textChanged, this, [serverTries](const QString& text) {
        bool ok = false;
        // Example: "1" or "0" becomes "2", while empty or non-numeric text and values of two or
        // more are left alone. Setting "2" fires textChanged again, but that text passes the
        // check, so the handler stops there.
        const int n = text.trimmed().toInt(&ok);
        if (ok && n < kMinServerTries)
            serverTries->setText(QString::number(kMinServerTries));
    });
}

void TformGPRS::ClearPage() {
    // findChildren searches the whole page recursively; edits without an object name are skipped.
    for (QLineEdit* edit : findChildren<QLineEdit*>())
        if (!edit->objectName().isEmpty())
            edit->clear();
    for (QCheckBox* box : findChildren<QCheckBox*>())
        box->setChecked(false);
}

} // namespace gsm
