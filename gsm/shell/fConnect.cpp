/*
 * Builds the two connection dialogs. TdlgConnect collects the port, phone, password and
 * registration choice. Its port list is refilled from a PortLister when it is built and each time
 * TPortCombo drops down. The refilled list merges names the user typed and, when a demo is
 * offered, puts the demo entry last. OK records a new phone at the top of a list capped at kPhones
 * before it accepts. TdlgSplash shows one bold status line, which Reset clears before each
 * connection.
 */
#include "gsm/shell/fConnect.h"

#include "common/ProgramDefaults.h"
#include "serial/SerialPort.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

namespace gsm {

// Shown and compared like a port name. It is added to the list only when the dialog offers the
// demo.
const QString TdlgConnect::kDemoPort = QStringLiteral("Демо-устройство");

// Refills the list before the popup opens, so the user chooses from the ports present at that
// moment.
void TPortCombo::showPopup() {
    if (onDropDown)
        onDropDown();
    QComboBox::showPopup();
}

// An empty PortLister falls back to SystemSerialPorts, so callers without a lister still see the
// system's ports.
TdlgConnect::TdlgConnect(QWidget* parent, PortLister listPorts, bool offerDemo)
    : QDialog(parent),
      m_listPorts(listPorts ? std::move(listPorts) : PortLister(&SystemSerialPorts)),
      m_offerDemo(offerDemo), m_ports(new TPortCombo(this)), m_phones(new QComboBox(this)),
      m_password(new QLineEdit(this)),
      m_registration(new QCheckBox(QStringLiteral("Ждать регистрации в сети GSM?"), this)) {
    setObjectName(QStringLiteral("dlgConnect"));
    setWindowTitle(QStringLiteral("Соединение"));
    setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);

    m_ports->setObjectName(QStringLiteral("ComPorts"));
    // Editable so that a port missing from the system list can be typed; typed names are inserted
    // in alphabetical order.
    m_ports->setEditable(true);
    m_ports->setInsertPolicy(QComboBox::InsertAlphabetically);
    m_ports->setMinimumContentsLength(24);
    m_ports->onDropDown = [this] { ComPortsDropDown(); };
    m_phones->setObjectName(QStringLiteral("Phones"));
    m_phones->setEditable(true);
    m_phones->setInsertPolicy(QComboBox::NoInsert);
    m_password->setObjectName(QStringLiteral("etPswd"));
    m_password->setEchoMode(QLineEdit::Password);
    // The password field starts with the program's default master key, so an unchanged dialog
    // sends that.
    m_password->setText(QString::fromLatin1(defaults::kMasterKey));
    m_registration->setObjectName(QStringLiteral("cbRegGSM"));
    m_registration->setChecked(true);

    auto* form = new QFormLayout;
    form->addRow(QStringLiteral("Подключиться через"), m_ports);
    form->addRow(QStringLiteral("Телефон"), m_phones);
    form->addRow(QStringLiteral("Пароль"), m_password);
    form->addRow(m_registration);

    auto* ok = new QPushButton(QStringLiteral("OK"), this);
    ok->setObjectName(QStringLiteral("OKBtn"));
    ok->setDefault(true);
    auto* cancel = new QPushButton(QStringLiteral("Cancel"), this);
    cancel->setObjectName(QStringLiteral("CancelBtn"));
    connect(ok, &QPushButton::clicked, this, [this] { OKBtnClick(); });
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(ok);
    buttons->addWidget(cancel);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addLayout(buttons);
    layout->setSizeConstraint(QLayout::SetFixedSize);
    // Fills the list once now, so the first port is already selected before any drop-down.
    ComPortsDropDown();
}

QString TdlgConnect::Port() const {
    return m_ports->currentText().trimmed();
}

// An empty name changes nothing. A name not in the list is added and remembered in m_typedPorts,
// so later refills keep it. Without the demo offer the demo name is not added: findText then gives
// -1 and the name stays only as edit text.
void TdlgConnect::SetPort(const QString& port) {
    if (port.isEmpty())
        return;
    if (m_ports->findText(port) < 0) {
        if (port != kDemoPort || m_offerDemo) {
            m_typedPorts << port;
            m_ports->addItem(port);
        }
    }
    m_ports->setCurrentIndex(m_ports->findText(port));
    if (m_ports->currentIndex() < 0)
        m_ports->setEditText(port);
}

QString TdlgConnect::Phone() const {
    return m_phones->currentText().trimmed();
}

void TdlgConnect::SetPhone(const QString& phone) {
    m_phones->setEditText(phone);
}

QStringList TdlgConnect::Phones() const {
    QStringList phones;
    for (int i = 0; i < m_phones->count(); ++i)
        phones << m_phones->itemText(i);
    return phones;
}

void TdlgConnect::AddPhone(const QString& phone) {
    // Loading a file twice must not list its numbers twice.
    if (m_phones->findText(phone) >= 0)
        return;
    // When the list was empty, adding selects the new item; putting the earlier text back keeps
    // the field as the user left it.
    const QString text = m_phones->currentText();
    m_phones->addItem(phone);
    m_phones->setEditText(text);
}

QString TdlgConnect::Password() const {
    return m_password->text();
}

bool TdlgConnect::WaitForRegistration() const {
    return m_registration->isChecked();
}

void TdlgConnect::SetWaitForRegistration(bool on) {
    m_registration->setChecked(on);
}

void TdlgConnect::ComPortsDropDown() {
    // The text in the edit box is kept as a typed port unless it is empty, already listed, or the
    // demo name.
    const QString typed = m_ports->currentText().trimmed();
    if (!typed.isEmpty() && m_ports->findText(typed) < 0 && typed != kDemoPort)
        m_typedPorts << typed;
    // System names come first, then typed names not among them, then the whole list is sorted. For
    // example, system {COM3, COM1} and typed {COM9} give COM1, COM3, COM9.
    QStringList names = m_listPorts();
    for (const QString& name : std::as_const(m_typedPorts))
        if (!names.contains(name))
            names << name;
    names.sort();
    // After the real ports: the first of those stays the one a plain OK takes.
    if (m_offerDemo)
        names.append(kDemoPort);
    // Clearing also drops the edit text. The first entry becomes current, so earlier typed text
    // stays in the list but is no longer selected.
    m_ports->clear();
    m_ports->addItems(names);
    if (m_ports->count() > 0)
        m_ports->setCurrentIndex(0);
}

void TdlgConnect::OKBtnClick() {
    const QString phone = Phone();
    // Only a non-empty number not yet listed is recorded; a listed number keeps its place.
    if (!phone.isEmpty() && m_phones->findText(phone) < 0) {
        // With kPhones (5) entries already present, the last one is dropped before inserting, so
        // the list never passes 5.
        if (m_phones->count() > kPhones - 1)
            m_phones->removeItem(m_phones->count() - 1);
        m_phones->insertItem(0, phone);
        m_phones->setCurrentIndex(0);
    }
    accept();
}

// The done button and the progress bar are created hidden. Cancel rejects, and only the done
// button accepts.
TdlgSplash::TdlgSplash(QWidget* parent) : QDialog(parent), m_status(new QLabel(this)) {
    setObjectName(QStringLiteral("dlgSplash"));
    setWindowTitle(QStringLiteral("Подключение"));
    setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);

    auto* heading = new QLabel(QStringLiteral("Состояние подключения"), this);
    heading->setObjectName(QStringLiteral("Panel1"));
    heading->setAlignment(Qt::AlignCenter);
    m_status->setObjectName(QStringLiteral("Panel2"));
    m_status->setAlignment(Qt::AlignCenter);
    m_status->setMinimumWidth(360);
    QFont bold = m_status->font();
    bold.setBold(true);
    m_status->setFont(bold);

    auto* done = new QPushButton(this);
    done->setObjectName(QStringLiteral("Button1"));
    done->hide();
    connect(done, &QPushButton::clicked, this, &QDialog::accept);
    auto* cancel = new QPushButton(QStringLiteral("Отмена"), this);
    cancel->setObjectName(QStringLiteral("CancelBtn"));
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    auto* bar = new QProgressBar(this);
    bar->setObjectName(QStringLiteral("ProgressBar1"));
    bar->hide();

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(heading);
    layout->addWidget(m_status);
    layout->addWidget(bar);
    layout->addWidget(cancel, 0, Qt::AlignHCenter);
    layout->setSizeConstraint(QLayout::SetFixedSize);
}

QString TdlgSplash::Status() const {
    return m_status->text();
}

// Clears the text and restores the default palette, so no colour from an earlier attempt carries
// over.
void TdlgSplash::Reset() {
    m_status->clear();
    m_status->setPalette(QPalette());
}

} // namespace gsm
