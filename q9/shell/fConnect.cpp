/*
 * Runs the connection dialog. Its port list is made from the environment's ports, the demo entry
 * and ports once typed by hand. The items hold the bare port name while a delegate draws the
 * adapter details beside it, so currentText and findText still work on names. LoadFromIni and
 * SaveToIni carry the controls, the typed ports and the phone list across runs. LoadFromIni must
 * gather the typed ports before it rebuilds the list and then restore the chosen port by name.
 * FindDevice probes each system port in turn through ProbePort. Esc during the search only sets a
 * flag, which keyPressEvent raises and the probe loop checks.
 */
#include "q9/shell/fConnect.h"

#include "common/IniFile.h"
#include "q9/forms/Dialogs.h"
#include "q9/forms/fIncl.h"
#include "q9/forms/fProgress.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QRadioButton>
#include <QStyle>
#include <QStyledItemDelegate>
#include <QVBoxLayout>

// The demo entry is always added to the list. It gets no details, and SaveToIni never stores it as
// a typed port.
const QString kDemoPortName = QStringLiteral("Демо-устройство");

namespace {

const QString kSection = QStringLiteral("FormConnect");
const QString kConnectSection = QStringLiteral("Connect");
// Keys TypedPort1, TypedPort2 and so on share this prefix. LoadFromIni matches any key that starts
// with it, ignoring case.
const QString kTypedPortKey = QStringLiteral("TypedPort");

// A plain drawing of the board; the edition with measurement shows a battery.
QPixmap BoardPicture(bool withBattery) {
    QPixmap pm(120, 70);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    p.setBrush(QColor(0x2E, 0x7D, 0x32));
    p.setPen(Qt::darkGreen);
    p.drawRoundedRect(2, 2, 116, 66, 6, 6);
    p.setBrush(Qt::black);
    p.drawRect(14, 18, 30, 30);
    p.setBrush(QColor(0xC0, 0xC0, 0xC0));
    p.drawRect(56, 14, 20, 12);
    if (withBattery) {
        p.setBrush(QColor(0xFF, 0xC1, 0x07));
        p.drawRect(82, 30, 28, 18);
        p.drawRect(110, 35, 4, 8);
    }
    return pm;
}

// Adapter details are kept under their own role, beside the display text. Because of that, the
// combo's current text stays the bare port name.
constexpr int kDetailsRole = Qt::UserRole + 1;

// A port without details is shown by name alone. Otherwise a dash joins the name and its details,
// for example a port name followed by "  —  " and the adapter text.
QString EntryText(const QModelIndex& index) {
    const QString details = index.data(kDetailsRole).toString();
    const QString name = index.data(Qt::DisplayRole).toString();
    return details.isEmpty() ? name : name + QStringLiteral("  —  ") + details;
}

// Draws the port list with the adapter details while the items keep the bare name.
class PortListDelegate final : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

protected:
    // Only the drawn text is changed. The model's display data, which the combo uses as its text,
    // keeps the bare name.
    void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override {
        QStyledItemDelegate::initStyleOption(option, index);
        option->text = EntryText(index);
    }
};

} // namespace

TFormConnect::TFormConnect(QWidget* parent, TUserDialogs& dialogs, const QString& defaultMasterKey,
                           Environment environment)
    : QDialog(parent), m_dialogs(dialogs), m_env(std::move(environment)) {
    setObjectName(kSection);
    setWindowTitle(QStringLiteral("Подключение к панели"));
    auto* layout = new QGridLayout(this);

    layout->addWidget(new QLabel(QStringLiteral("Com-порт:"), this), 0, 0);
    ComPorts = new QComboBox(this);
    ComPorts->setObjectName(QStringLiteral("ComPorts"));
    ComPorts->setEditable(true);  // a port the list does not know can be typed in
    // NoInsert keeps a typed port out of the item list. SaveToIni records it as a typed port
    // instead, and the next ListComPorts adds it.
    ComPorts->setInsertPolicy(QComboBox::NoInsert);
    ComPorts->setMinimumWidth(200);
    TformIncl::SetHint(ComPorts, QStringLiteral("0"));
    ComPorts->setItemDelegate(new PortListDelegate(ComPorts));
    ComPorts->view()->setTextElideMode(Qt::ElideMiddle);
    layout->addWidget(ComPorts, 0, 1);
    btnRefresh = new QPushButton(style()->standardIcon(QStyle::SP_BrowserReload), QString(), this);
    btnRefresh->setObjectName(QStringLiteral("btnRefresh"));
    layout->addWidget(btnRefresh, 0, 2);
    btnFind = new QPushButton(QStringLiteral("Автоматический поиск"), this);
    btnFind->setObjectName(QStringLiteral("btnFind"));
    layout->addWidget(btnFind, 1, 1, 1, 2);

    layout->addWidget(new QLabel(QStringLiteral("Мастер-ключ:"), this), 2, 0);
    MasterKeyEdit = new QLineEdit(defaultMasterKey, this);
    MasterKeyEdit->setObjectName(QStringLiteral("MasterKeyEdit"));
    // The master key is at most four characters. PasswordEchoOnEdit shows it only while it is
    // being edited.
    MasterKeyEdit->setMaxLength(4);
    MasterKeyEdit->setEchoMode(QLineEdit::PasswordEchoOnEdit);
    TformIncl::SetHint(MasterKeyEdit, defaultMasterKey);
    layout->addWidget(MasterKeyEdit, 2, 1);

    auto* kind = new QGroupBox(QStringLiteral("Тип и параметры подключения:"), this);
    auto* kindLayout = new QGridLayout(kind);
    rb1 = new QRadioButton(QStringLiteral("Кабель программирования"), kind);
    rb1->setObjectName(QStringLiteral("rb1"));
    rb1->setChecked(true);
    rb2 = new QRadioButton(QStringLiteral("GSM-модем"), kind);
    rb2->setObjectName(QStringLiteral("rb2"));
    lbPhones = new QLabel(QStringLiteral("Номер телефона:"), kind);
    cbPhones = new QComboBox(kind);
    cbPhones->setObjectName(QStringLiteral("cbPhones"));
    cbPhones->setEditable(true);
    cbPhones->setInsertPolicy(QComboBox::NoInsert);
    TformIncl::SetHint(cbPhones, QStringLiteral("0"));
    kindLayout->addWidget(rb1, 0, 0, 1, 2);
    kindLayout->addWidget(rb2, 1, 0, 1, 2);
    kindLayout->addWidget(lbPhones, 2, 0);
    kindLayout->addWidget(cbPhones, 2, 1);
    layout->addWidget(kind, 3, 0, 1, 3);

    auto* edition = new QGroupBox(QStringLiteral("Выберите аппаратную редакцию платы"), this);
    auto* editionLayout = new QGridLayout(edition);
    rbWithoutAKB = new QRadioButton(QStringLiteral("без возможности измерения заряда АКБ"), edition);
    rbWithoutAKB->setObjectName(QStringLiteral("rbWithoutAKB"));
    rbWithoutAKB->setChecked(true);
    TformIncl::SetHint(rbWithoutAKB, QStringLiteral("true"));
    rbWithAKB = new QRadioButton(QStringLiteral("с возможностью измерения заряда АКБ"), edition);
    rbWithAKB->setObjectName(QStringLiteral("rbWithAKB"));
    TformIncl::SetHint(rbWithAKB, QStringLiteral("false"));
    imgWithoutAKB = new QLabel(edition);
    imgWithoutAKB->setPixmap(BoardPicture(false));
    imgWithAKB = new QLabel(edition);
    imgWithAKB->setPixmap(BoardPicture(true));
    editionLayout->addWidget(rbWithoutAKB, 0, 0);
    editionLayout->addWidget(rbWithAKB, 1, 0);
    editionLayout->addWidget(imgWithoutAKB, 0, 1, 2, 1);
    // Both images sit in the same cell, so the dialog's fixed size does not change when
    // UpdateEdition swaps them.
    editionLayout->addWidget(imgWithAKB, 0, 1, 2, 1);
    layout->addWidget(edition, 4, 0, 1, 3);

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons, 5, 0, 1, 3);

    // These controls are saved and restored as a group by TformIncl under the FormConnect section.
    m_controls = {ComPorts, MasterKeyEdit, rb1, rb2, cbPhones, rbWithoutAKB, rbWithAKB};

    // Rebuilding the list would otherwise keep the current text. Refresh instead selects the first
    // entry.
    connect(btnRefresh, &QPushButton::clicked, this, [this] {
        ListComPorts();
        if (ComPorts->count() > 0)
            ComPorts->setCurrentIndex(0);
    });
    connect(btnFind, &QPushButton::clicked, this, [this] { FindDevice(); });
    // rb1 and rb2 share a group box, so a change to either one toggles rb1 and reaches
    // UpdateLinkKind.
    connect(rb1, &QRadioButton::toggled, this, &TFormConnect::UpdateLinkKind);
    connect(rbWithoutAKB, &QRadioButton::toggled, this, &TFormConnect::UpdateEdition);

    // Brings the phone field and the pictures into line with the default choices before the size
    // is fixed.
    UpdateLinkKind();
    UpdateEdition();
    setFixedSize(sizeHint());
    PlaceOverlay(*this, 245.0 / 255.0);
}

void TFormConnect::UpdateLinkKind() {
    const bool modem = rb2->isChecked();
    lbPhones->setEnabled(modem);
    cbPhones->setEnabled(modem);
}

void TFormConnect::UpdateEdition() {
    imgWithoutAKB->setVisible(rbWithoutAKB->isChecked());
    imgWithAKB->setVisible(!rbWithoutAKB->isChecked());
}

// The list is the system ports plus the demo entry plus typed ports the system does not list,
// sorted together.
void TFormConnect::ListComPorts() {
    QStringList names = m_env.listPorts();
    names << kDemoPortName;
    for (const QString& typed : m_typedPorts)
        if (!names.contains(typed))
            names << typed;
    names.sort();
    const QString current = ComPorts->currentText();
    ComPorts->clear();
    ComPorts->addItems(names);
    for (int i = 0; i < names.size(); ++i) {
        // Details are asked for every port except the demo one. A port without details gets a null
        // tooltip, so no empty tooltip appears.
        const QString details = names[i] == kDemoPortName ? QString() : m_env.portDetails(names[i]);
        ComPorts->setItemData(i, details, kDetailsRole);
        ComPorts->setItemData(i, details.isEmpty() ? QVariant() : QVariant(details),
                              Qt::ToolTipRole);
    }
    // Wide enough for the longest entry with its details.
    ComPorts->view()->setMinimumWidth(ComPorts->view()->sizeHintForColumn(0) + 8);
    // With nothing chosen before, the first entry is chosen. An empty list gives index -1.
    if (current.isEmpty()) {
        ComPorts->setCurrentIndex(names.isEmpty() ? -1 : 0);
        return;
    }
    // A previous text no longer in the list gives index -1, which clears the edit text. That is
    // why the text is put back by hand.
    ComPorts->setCurrentIndex(names.indexOf(current));
    if (ComPorts->currentIndex() < 0)
        ComPorts->setEditText(current);
}

// Returns the entry as the delegate draws it, with its details.
QString TFormConnect::PortListEntry(int index) const {
    return EntryText(ComPorts->model()->index(index, ComPorts->modelColumn()));
}

QString TFormConnect::PortName() const { return ComPorts->currentText().trimmed(); }
bool TFormConnect::ModemChosen() const { return rb2->isChecked(); }
bool TFormConnect::AdcBoardChosen() const { return rbWithAKB->isChecked(); }
QString TFormConnect::Phone() const { return cbPhones->currentText().trimmed(); }
QString TFormConnect::MasterKey() const { return MasterKeyEdit->text(); }

QStringList TFormConnect::Phones() const {
    QStringList phones;
    for (int i = 0; i < cbPhones->count(); ++i)
        phones << cbPhones->itemText(i);
    return phones;
}

// Empty text and a number already listed are skipped. Once the list holds kMaxPhones numbers, the
// bottom one is removed before the new one goes to the top, so the list never grows past
// kMaxPhones.
void TFormConnect::RememberPhone() {
    const QString text = cbPhones->currentText();
    if (text.isEmpty() || Phones().contains(text))
        return;
    if (cbPhones->count() > kMaxPhones - 1)
        cbPhones->removeItem(cbPhones->count() - 1);
    cbPhones->insertItem(0, text);
    cbPhones->setCurrentIndex(0);
}

void TFormConnect::LoadFromIni(const IniFile& ini) {
    // Ports typed by hand join the list before the list's index is restored.
    m_typedPorts.clear();
    // Typed ports must be in m_typedPorts before ListComPorts runs. Otherwise a stored index or
    // name that points at one of them would find nothing.
    for (const QString& key : ini.Keys(kSection))
        if (key.startsWith(kTypedPortKey, Qt::CaseInsensitive))
            m_typedPorts << ini.ReadString(kSection, key);
    ListComPorts();

    TformIncl::LoadControls(m_controls, ini, kSection);
    // The radio buttons are read again from the Connect section after LoadControls, so these keys
    // decide the link kind and the edition. The defaults are the cable and the board without
    // battery measurement.
    rb1->setChecked(ini.ReadBool(kConnectSection, QStringLiteral("rb1"), true));
    rb2->setChecked(ini.ReadBool(kConnectSection, QStringLiteral("rb2"), false));
    rbWithoutAKB->setChecked(ini.ReadBool(kConnectSection, QStringLiteral("rbWithoutAKB"), true));
    rbWithAKB->setChecked(ini.ReadBool(kConnectSection, QStringLiteral("rbWithAKB"), false));

    // The port list changes between runs; the name finds the port again.
    const QString port = ini.ReadString(kSection, QStringLiteral("ComPortName"));
    if (!port.isEmpty()) {
        const int at = ComPorts->findText(port);
        // The stored name is found in the rebuilt list. A port that is gone is still shown as edit
        // text.
        at >= 0 ? ComPorts->setCurrentIndex(at) : ComPorts->setEditText(port);
    }

    cbPhones->clear();
    const int count = ini.ReadInteger(kSection, QStringLiteral("DialPhonesNum"), 0);
    // Reads DialPhone1 up to DialPhoneN, where N is DialPhonesNum. Numbers that are blank after
    // trimming are dropped.
    for (int i = 1; i <= count; ++i) {
        const QString phone = ini.ReadString(kSection, QStringLiteral("DialPhone%1").arg(i)).trimmed();
        if (!phone.isEmpty())
            cbPhones->addItem(phone);
    }
    // CurDialPhone, when present, replaces the edit text. When it is missing, the text already
    // shown stays.
    cbPhones->setEditText(ini.ReadString(kSection, QStringLiteral("CurDialPhone"), cbPhones->currentText()));
    UpdateLinkKind();
    UpdateEdition();
}

void TFormConnect::SaveToIni(IniFile& ini) const {
    TformIncl::SaveControls(m_controls, ini, kSection);
    ini.WriteString(kSection, QStringLiteral("ComPortName"), PortName());
    const QString typed = PortName();
    QStringList typedPorts = m_typedPorts;
    // The chosen port becomes a typed port only if it is not empty, not a listed system port, not
    // the demo entry and not already recorded.
    if (!typed.isEmpty() && !m_env.listPorts().contains(typed) && typed != kDemoPortName &&
        !typedPorts.contains(typed))
        typedPorts << typed;
    for (int i = 0; i < typedPorts.size(); ++i)
        ini.WriteString(kSection, kTypedPortKey + QString::number(i + 1), typedPorts[i]);

    ini.WriteBool(kConnectSection, QStringLiteral("rb1"), rb1->isChecked());
    ini.WriteBool(kConnectSection, QStringLiteral("rb2"), rb2->isChecked());
    ini.WriteBool(kConnectSection, QStringLiteral("rbWithoutAKB"), rbWithoutAKB->isChecked());
    ini.WriteBool(kConnectSection, QStringLiteral("rbWithAKB"), rbWithAKB->isChecked());

    const QStringList phones = Phones();
    // The count is written with the phones so that LoadFromIni knows how many DialPhone keys to
    // read.
    ini.WriteInteger(kSection, QStringLiteral("DialPhonesNum"), int(phones.size()));
    ini.WriteString(kSection, QStringLiteral("CurDialPhone"), cbPhones->currentText());
    for (int i = 0; i < phones.size(); ++i)
        ini.WriteString(kSection, QStringLiteral("DialPhone%1").arg(i + 1), phones[i]);
}

void TFormConnect::keyPressEvent(QKeyEvent* event) {
    // During a search Esc must not reach QDialog, which would reject the dialog. It only sets the
    // flag that ProbePort and FindDevice check.
    if (event->key() == Qt::Key_Escape && m_searching) {
        m_escPressed = true;  // the search stops; the dialog stays open
        return;
    }
    QDialog::keyPressEvent(event);
}

// Opens the port at 19200 baud, empties both buffers, lowers RTS and DTR and sends the query line.
// Any exception while doing this returns false without a Close call.
bool TFormConnect::ProbePort(const QString& name) {
    std::unique_ptr<SerialPort> port = m_env.openPort();
    try {
        port->Open(name, 19200);
        port->PurgeInput();
        port->PurgeOutput();
        port->SetRts(false);
        port->SetDtr(false);
        setWindowTitle(QStringLiteral("Идет поиск устройства [%1] (ESC - прервать)").arg(name));
        // Lets the new title be drawn before the write and the wait.
        QApplication::processEvents();
        port->WriteAll("+v\r\n");
    } catch (const std::exception&) {
        return false;  // a port that cannot be used is skipped
    }
    Clock& clock = *m_env.clock;
    const qint64 start = clock.ElapsedMs();
    QByteArray buffer;
    try {
        // Reads until either expected text shows up, kSearchWaitMs passes or Esc is pressed.
        // SleepProcessingEvents between reads lets keyPressEvent run and set m_escPressed.
        while (clock.ElapsedMs() - start <= kSearchWaitMs && !m_escPressed) {
            buffer += port->ReadAll();
            if (buffer.contains("11.004") || buffer.contains("11.002")) {
                // The rest of the reply is read off before the port is closed.
                port->ReadAll();
                port->Close();
                return true;
            }
            clock.SleepProcessingEvents(kPollMs);
        }
    } catch (const std::exception&) {
        // A port that went away while probed has no device on it.
    }
    port->Close();
    return false;
}

bool TFormConnect::FindDevice() {
    // The button stays disabled while probing processes events, so a second click cannot start a
    // nested search.
    btnFind->setEnabled(false);
    // Only system ports are probed. The demo entry and typed ports are in the combo but not in
    // this list.
    const QStringList ports = m_env.listPorts();
    ListComPorts();
    bool found = false;
    if (ports.isEmpty()) {
        m_dialogs.Error(this, QStringLiteral("Поиск устройства невозможен т.к. в системе не "
                                             "обнаружено последовательных портов."));
    } else {
        const QString title = windowTitle();
        QApplication::setOverrideCursor(Qt::WaitCursor);
        setWindowTitle(QStringLiteral("Идет поиск устройства"));
        m_escPressed = false;
        m_searching = true;
        // Stops at the first port that answers, or after the port during which Esc was pressed.
        for (const QString& name : ports) {
            if (ProbePort(name)) {
                found = true;
                ComPorts->setCurrentIndex(ComPorts->findText(name));
                break;
            }
            if (m_escPressed)
                break;
        }
        m_searching = false;
        setWindowTitle(title);
        QApplication::restoreOverrideCursor();
    }
    btnFind->setEnabled(true);
    // A found device selects its port and closes the dialog as accepted. Otherwise the dialog
    // stays open and the user is told nothing was found.
    if (found)
        accept();
    else
        m_dialogs.Information(this, QStringLiteral("Устройство не найдено."));
    return found;
}
