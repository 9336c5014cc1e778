/*
 * Builds the common settings page: object number, device clock, handshake timing, GSM signal,
 * voice Contact ID speed, compact data delays, output test and restart, master key, IMEI ident and
 * a hidden modem mode. The constructor creates each control, registers it by object name with a
 * default hint, and places the groups on one grid. The action buttons only emit signals.
 * SetUpForFirmware then shows groups and picks captions from generation, version and build, while
 * SetActionsEnabled gates the four buttons by connection; calling it after SetUpForFirmware
 * overrides the output buttons' enabled state.
 */
#include "q9/pages/fCommon.h"

#include "common/ProgramDefaults.h"
#include "q9/forms/Controls.h"
#include "q9/forms/InputController.h"

#include <QBoxLayout>
#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>

namespace {

const QString kShortSlow1 =
    QStringLiteral("стандартная передача в голосовом канале посылки Contact ID");
const QString kShortSlow2 =
    QStringLiteral("замедленная передача в голосовом канале посылки Contact ID");
const QString kLongSlow1 =
    QStringLiteral("стандартная передача в голосовом канале посылки Contact ID и "
                   "стандартный тональный набор номера по проводной линии");
const QString kLongSlow2 =
    QStringLiteral("замедленная передача в голосовом канале посылки Contact ID и "
                   "замедленный тональный набор номера по проводной линии");

// The master key takes digits only; even Backspace is refused, as the
// device's own keypad does.
class DigitsOnly final : public QObject {
public:
    using QObject::QObject;

protected:
    // Consumes a key press that has non-empty text, no Ctrl or Alt, and a first character other
    // than 0 to 9. '5' reaches the edit, while 'a' and Backspace, whose text is a control
    // character, are swallowed by returning true. Keys without text, such as arrows, and Ctrl or
    // Alt shortcuts pass on.
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::KeyPress) {
            const auto* key = static_cast<QKeyEvent*>(event);
            const QString text = key->text();
            if (!text.isEmpty() && !(key->modifiers() & (Qt::ControlModifier | Qt::AltModifier)) &&
                !(text[0] >= QLatin1Char('0') && text[0] <= QLatin1Char('9')))
                return true;
        }
        return QObject::eventFilter(watched, event);
    }
};

} // namespace

TFormCommon::TFormCommon(QWidget* parent)
    : TformIncl(QStringLiteral("FormCommon"), QStringLiteral("Общие настройки"), parent) {
    auto* grid = new QGridLayout(this);
    // Each spin box gets its range, step and starting value, and its hint is that starting value.
    // The handshake boxes run from 50 to 250 in steps of 10, starting at 100, so their hint reads
    // "100".
    auto spin = [this](QWidget* owner, const QString& name, int min, int max, int step, int value) {
        auto* s = Add(new QSpinBox(owner), name);
        s->setRange(min, max);
        s->setSingleStep(step);
        s->setValue(value);
        SetHint(s, QString::number(value)); // the box itself keeps values within its limits
        return s;
    };

    // Object
    auto* gObject = Group(QStringLiteral("gbObject"), QStringLiteral("Объект"));
    auto* lObject = new QGridLayout(gObject);
    lObject->addWidget(Label(gObject, QStringLiteral("lbetO"), QStringLiteral("Номер объекта")), 0,
                       0);
    etO = Add(new QLineEdit(QStringLiteral("0050"), gObject), QStringLiteral("etO"));
    // Four characters, default "0050"; TInputController filters keys to hex, and the slot below
    // upper-cases them.
    etO->setMaxLength(4);
    SetHint(etO, QStringLiteral("0050"));
    TInputController::Attach(etO, TInputController::FilterHex);
    // textEdited fires only on user edits, so the setText inside does not re-enter; the cursor is
    // restored because setText moves it to the end. Typing "00af" leaves "00AF" with the cursor
    // where it was.
    connect(etO, &QLineEdit::textEdited, etO, [this](const QString& text) {
        if (text != text.toUpper()) {
            const int at = etO->cursorPosition();
            etO->setText(text.toUpper());
            etO->setCursorPosition(at);
        }
    });
    lObject->addWidget(etO, 0, 1);

    // Date and time
    auto* gTime = Group(QStringLiteral("gbTime"), QStringLiteral("Дата и Время"));
    auto* lTime = new QGridLayout(gTime);
    lTime->addWidget(
        Label(gTime, QStringLiteral("lbetTime"), QStringLiteral("Время на устройстве")), 0, 0);
    etTime = Add(new QLineEdit(gTime), QStringLiteral("etTime"));
    etTime->setReadOnly(true);
    lTime->addWidget(etTime, 0, 1);
    btnSync = new QPushButton(QStringLiteral("Синхронизировать"), gTime);
    btnSync->setObjectName(QStringLiteral("btnSync"));
    lTime->addWidget(btnSync, 1, 1);

    // Handshake of the line emulator
    auto* gHandshake = Group(QStringLiteral("gbHandshake"), QStringLiteral("Параметры Handshake"));
    auto* lHandshake = new QGridLayout(gHandshake);
    // Each entry pairs the member to fill with its object name and caption. The loop names the
    // label "lb" plus that name, so etPause gets lbetPause.
    const struct {
        QSpinBox** box;
        const char* name;
        const char* caption;
    } tones[] = {{&etDlit1400, "etDlit1400", "Длительность сигнала 1400 Гц"},
                 {&etPause, "etPause", "Пауза"},
                 {&etDlit2300, "etDlit2300", "Длительность сигнала 2300 Гц"}};
    int row = 0;
    for (const auto& t : tones) {
        lHandshake->addWidget(Label(gHandshake, QStringLiteral("lb") + QLatin1String(t.name),
                                    QString::fromUtf8(t.caption)),
                              row, 0);
        *t.box = spin(gHandshake, QLatin1String(t.name), 50, 250, 10, 100);
        lHandshake->addWidget(*t.box, row, 1);
        // row advances only here, so the three tone rows take rows 0 to 2 and the pre-handshake
        // pause lands on row 3.
        lHandshake->addWidget(new QLabel(QStringLiteral("мс"), gHandshake), row++, 2);
    }
    lbPrehstime = Label(gHandshake, QStringLiteral("lbPrehstime"),
                        QStringLiteral("Пауза перед Handshake в эмуляторе"));
    lHandshake->addWidget(lbPrehstime, row, 0);
    cbPrehstime = Add(new QComboBox(gHandshake), QStringLiteral("cbPrehstime"));
    for (int i = 1; i <= 10; ++i)
        cbPrehstime->addItem(QString::number(i));
    SetHint(cbPrehstime, QStringLiteral("0"));
    lHandshake->addWidget(cbPrehstime, row, 1);
    lbPrehstimeUnit = Label(gHandshake, QStringLiteral("lbPrehstimeUnit"), QStringLiteral("сек"));
    lHandshake->addWidget(lbPrehstimeUnit, row, 2);

    // GSM signal
    auto* gSignal = Group(QStringLiteral("gbSignal"), QStringLiteral("Сигнал GSM"));
    auto* lSignal = new QGridLayout(gSignal);
    lSignal->addWidget(
        Label(gSignal, QStringLiteral("lbSignal"), QStringLiteral("Уровень сигнала GSM")), 0, 0);
    PSignal = Add(new TSegmentedBar(31, gSignal), QStringLiteral("PSignal"));
    SetHint(PSignal, QStringLiteral("0"));
    lSignal->addWidget(PSignal, 0, 1);
    etSignal = Add(new QLineEdit(gSignal), QStringLiteral("etSignal"));
    etSignal->setReadOnly(true);
    etSignal->setMaximumWidth(50);
    lSignal->addWidget(etSignal, 0, 2);
    lSignal->addWidget(
        Label(gSignal, QStringLiteral("lbError"), QStringLiteral("Уровень ошибок GSM")), 1, 0);
    PEr = Add(new TSegmentedBar(7, gSignal), QStringLiteral("PEr"));
    SetHint(PEr, QStringLiteral("0"));
    lSignal->addWidget(PEr, 1, 1);
    etError = Add(new QLineEdit(gSignal), QStringLiteral("etError"));
    etError->setReadOnly(true);
    etError->setMaximumWidth(50);
    lSignal->addWidget(etError, 1, 2);

    // Voice Contact ID speed
    gbSlowCID =
        Group(QStringLiteral("gbSlowCID"), QStringLiteral("Параметры голосового Contact ID"));
    auto* lSlow = new QVBoxLayout(gbSlowCID);
    rbSlowCID1 = Add(new QRadioButton(kShortSlow1, gbSlowCID), QStringLiteral("rbSlowCID1"));
    rbSlowCID2 = Add(new QRadioButton(kShortSlow2, gbSlowCID), QStringLiteral("rbSlowCID2"));
    // The first radio is the default both in its check state and in the hints "true" and "false".
    rbSlowCID1->setChecked(true);
    SetHint(rbSlowCID1, QStringLiteral("true"));
    SetHint(rbSlowCID2, QStringLiteral("false"));
    lSlow->addWidget(rbSlowCID1);
    lSlow->addWidget(rbSlowCID2);

    // Wrong checksum acceptance: read on a few builds, never shown
    gbCS = Group(QStringLiteral("gbCS"),
                 QStringLiteral("Принимать по эмулятору посылки с неправильной КС"));
    auto* lCS = new QVBoxLayout(gbCS);
    rbCS1 = Add(new QRadioButton(QStringLiteral("Не принимать"), gbCS), QStringLiteral("rbCS1"));
    rbCS2 = Add(new QRadioButton(QStringLiteral("Принимать"), gbCS), QStringLiteral("rbCS2"));
    rbCS1->setChecked(true);
    SetHint(rbCS1, QStringLiteral("true"));
    SetHint(rbCS2, QStringLiteral("false"));
    lCS->addWidget(rbCS1);
    lCS->addWidget(rbCS2);
    // Disabled and hidden here, and SetUpForFirmware hides it again for every firmware, so the
    // choice is never shown.
    gbCS->setEnabled(false);
    gbCS->setVisible(false);

    // Compact firmware's data delays
    gbHS = Group(QStringLiteral("gbHS"), QStringLiteral("Параметры передачи данных"));
    auto* lHS = new QGridLayout(gbHS);
    lHS->addWidget(Label(gbHS, QStringLiteral("lbetHSGSM"),
                         QStringLiteral("Задержка передачи данных после Handshake по GSM")),
                   0, 0);
    // Both compact delays take 10 to 255 ms in steps of 1, starting at 10.
    etHSGSM = spin(gbHS, QStringLiteral("etHSGSM"), 10, 255, 1, 10);
    lHS->addWidget(etHSGSM, 0, 1);
    lHS->addWidget(new QLabel(QStringLiteral("мс"), gbHS), 0, 2);
    lHS->addWidget(
        Label(gbHS, QStringLiteral("lbetHSLan"),
              QStringLiteral("Задержка передачи данных после Handshake по проводной линии")),
        1, 0);
    etHSLan = spin(gbHS, QStringLiteral("etHSLan"), 10, 255, 1, 10);
    lHS->addWidget(etHSLan, 1, 1);
    lHS->addWidget(new QLabel(QStringLiteral("мс"), gbHS), 1, 2);

    // Output test and restart
    gbOuts = Group(QStringLiteral("gbOuts"), QStringLiteral("Тестирование выходов 1 и 2"));
    auto* lOuts = new QHBoxLayout(gbOuts);
    btnOnOuts = new QPushButton(QStringLiteral("Включить оба выхода"), gbOuts);
    btnOnOuts->setObjectName(QStringLiteral("btnOnOuts"));
    btnOffOuts = new QPushButton(QStringLiteral("Отключить оба выхода"), gbOuts);
    btnOffOuts->setObjectName(QStringLiteral("btnOffOuts"));
    lOuts->addWidget(btnOnOuts);
    lOuts->addWidget(btnOffOuts);
    // Parented to the page rather than a group, and placed on grid row 5 beside the output group.
    Button1 = new QPushButton(QStringLiteral("Перезагрузить панель"), this);
    Button1->setObjectName(QStringLiteral("Button1"));

    // Master key and IMEI ident
    MasterKeyGroup = Group(QStringLiteral("MasterKeyGroup"), QStringLiteral("Мастер-ключ"));
    auto* lKey = new QHBoxLayout(MasterKeyGroup);
    lKey->addWidget(
        Label(MasterKeyGroup, QStringLiteral("lbMKEdit"), QStringLiteral("Мастер-ключ:")));
    MKEdit = Add(new QLineEdit(QString::fromLatin1(defaults::kMasterKey), MasterKeyGroup),
                 QStringLiteral("MKEdit"));
    MKEdit->setMaxLength(4);
    // The filter is parented to MKEdit, so it is deleted with the edit.
    MKEdit->installEventFilter(new DigitsOnly(MKEdit));
    lKey->addWidget(MKEdit);
    IMEIIdent = Group(QStringLiteral("IMEIIdent"), QStringLiteral("Протокол IMEI ident"));
    auto* lImei = new QHBoxLayout(IMEIIdent);
    IMEIidentCHB = Add(new QCheckBox(QStringLiteral("Задействовать"), IMEIIdent),
                       QStringLiteral("IMEIidentCHB"));
    lImei->addWidget(IMEIidentCHB);
    // Both stay hidden until SetUpForFirmware sees a build new enough for them.
    MasterKeyGroup->setVisible(false);
    IMEIIdent->setVisible(false);

    // Modem mode: kept as page state only
    gbModemMode = Group(QStringLiteral("gbModemMode"), QStringLiteral("Режим работы модема"));
    auto* lModem = new QHBoxLayout(gbModemMode);
    cbModemMode = Add(new QComboBox(gbModemMode), QStringLiteral("cbModemMode"));
    cbModemMode->addItems({QStringLiteral("Авто"), QStringLiteral("GSM"), QStringLiteral("3G")});
    cbModemMode->setCurrentIndex(0);
    lModem->addWidget(cbModemMode);
    // SetUpForFirmware never shows this group, so it stays hidden.
    gbModemMode->setVisible(false);

    grid->addWidget(gObject, 0, 0);
    grid->addWidget(gTime, 0, 1);
    grid->addWidget(gHandshake, 1, 0);
    grid->addWidget(gSignal, 1, 1);
    grid->addWidget(gbSlowCID, 2, 0, 1, 2);
    grid->addWidget(gbHS, 3, 0, 1, 2);
    grid->addWidget(gbCS, 4, 0, 1, 2);
    grid->addWidget(gbOuts, 5, 0);
    grid->addWidget(Button1, 5, 1, Qt::AlignLeft);
    grid->addWidget(MasterKeyGroup, 6, 0);
    grid->addWidget(IMEIIdent, 6, 1);
    grid->addWidget(gbModemMode, 7, 0);
    // Stretching the empty row 8 keeps the groups packed at the top.
    grid->setRowStretch(8, 1);

    // The page sends nothing to the device itself; each button only emits a signal for the owner
    // to act on.
    connect(btnSync, &QPushButton::clicked, this, &TFormCommon::SyncRequested);
    connect(Button1, &QPushButton::clicked, this, &TFormCommon::RebootRequested);
    connect(btnOnOuts, &QPushButton::clicked, this, &TFormCommon::OutputsOnRequested);
    connect(btnOffOuts, &QPushButton::clicked, this, &TFormCommon::OutputsOffRequested);
    // Actions start disabled until a connection calls SetActionsEnabled(true).
    SetActionsEnabled(false);
}

void TFormCommon::SetActionsEnabled(bool connected) {
    // Only these four buttons change, and the call replaces any enabled state SetUpForFirmware
    // gave the output buttons.
    for (QPushButton* b : {btnSync, Button1, btnOnOuts, btnOffOuts})
        b->setEnabled(connected);
}

void TFormCommon::SetUpForFirmware(const Firmware& fw) {
    const int V = fw.V, B = fw.B;
    // Compact firmware shows the delay group and hides restart, outputs, the voice Contact ID
    // group and the pre-handshake row; its captions are still reset to the short texts.
    if (fw.IsCompact()) {
        Button1->setVisible(false);
        gbHS->setVisible(true);
        gbOuts->setVisible(false);
        gbSlowCID->setVisible(false);
        for (QWidget* w : {static_cast<QWidget*>(lbPrehstime), static_cast<QWidget*>(cbPrehstime),
                           static_cast<QWidget*>(lbPrehstimeUnit)})
            w->setVisible(false);
        rbSlowCID1->setText(kShortSlow1);
        rbSlowCID2->setText(kShortSlow2);
    } else if (fw.IsExtended()) {
        Button1->setVisible(true);
        gbHS->setVisible(false);
        // Each extended feature needs version 5 or later, or version 4 with a build above its
        // threshold. V=4, B=130 gets outputs and the voice group (B > 126) but not the
        // pre-handshake row (B > 133) or the long captions (B > 163); V=5 gets all four.
        const bool outputs = (V > 3 && B > 123) || V > 4;
        gbOuts->setVisible(outputs);
        btnOnOuts->setEnabled(outputs);
        btnOffOuts->setEnabled(outputs);
        gbSlowCID->setVisible((V > 3 && B > 126) || V > 4);
        const bool prehs = (V > 3 && B > 133) || V > 4;
        for (QWidget* w : {static_cast<QWidget*>(lbPrehstime), static_cast<QWidget*>(cbPrehstime),
                           static_cast<QWidget*>(lbPrehstimeUnit)})
            w->setVisible(prehs);
        const bool longCaptions = (V > 3 && B > 163) || V > 4;
        rbSlowCID1->setText(longCaptions ? kLongSlow1 : kShortSlow1);
        rbSlowCID2->setText(longCaptions ? kLongSlow2 : kShortSlow2);
    }
    // Firmware that is neither compact nor extended leaves every group above as it was and gets no
    // hint shown on the object number.
    if (fw.IsCompact() || fw.IsExtended())
        ShowHint(etO, true);
    gbCS->setVisible(false);
    // Unlike the checks above, these need the build threshold at any version from 4 up. V=5 with
    // B=200 shows neither group, and V=4 with B=320 shows the master key only.
    MasterKeyGroup->setVisible(V >= 4 && B >= 313);
    IMEIIdent->setVisible(V >= 4 && B >= 334);
}
