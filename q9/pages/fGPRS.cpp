/*
 * Builds the GPRS settings page. It holds retry timing, the main and backup server addresses and
 * ports, a server password with roaming and SIM-binding flags, and phone, APN, login and password
 * fields for each of two SIM cards. SetUpForFirmware picks which timing rows and groups are shown
 * and which defaults the hints carry, using the firmware generation and its V and B numbers. The
 * two pause fields and the server password are normalised by change handlers wired in the
 * constructor. They are also normalised by ClampPauses, which SetDefaults and LoadFromIni call
 * after the base class has filled the controls.
 */
#include "q9/pages/fGPRS.h"

#include "q9/forms/Controls.h"
#include "q9/forms/InputController.h"
#include "q9/pages/OperatorDefaults.h"
#include "q9/pages/PageSupport.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>

#include <functional>
#include <memory>
#include <utility>

namespace {

// Titles that CheckSIMLinkClick swaps between, depending on whether the addresses are bound to SIM
// cards.
const QString kMainGroup = QStringLiteral("Основные IP адрес и порт сервера");
const QString kBackupGroup = QStringLiteral("Резервные IP адрес и порт сервера");
const QString kSim1Group = QStringLiteral("IP адрес и порт для SIM 1");
const QString kSim2Group = QStringLiteral("IP адрес и порт для SIM 2");

// The operator defaults are plain char strings, read as Latin-1.
QString Latin(const char* text) {
    return QString::fromLatin1(text);
}

} // namespace

TformGPRS::TformGPRS(QWidget* parent)
    : TformIncl(QStringLiteral("formGPRS"), QStringLiteral("Настройка GPRS"), parent) {
    auto* grid = new QGridLayout(this);

    // Retry timing: minutes on extended firmware, tries and seconds on compact
    auto* gTiming = new QGroupBox(QStringLiteral("Повторные попытки"), this);
    // All timing rows are always laid out, and SetUpForFirmware hides whichever set the firmware
    // lacks.
    gTiming->setObjectName(QStringLiteral("gbTiming"));
    auto* lTiming = new QGridLayout(gTiming);
    lbcbZTime = Label(gTiming, QStringLiteral("lbcbZTime"),
                      QStringLiteral("Пауза между попытками установить GPRS соединения"));
    // The minutes row sits on grid row 0, and the compact rows below it start at row 1.
    cbZTime = List(gTiming, QStringLiteral("cbZTime"), Numbers(1, 10), QStringLiteral("0"));
    lbcbZTimeUnit = Label(gTiming, QStringLiteral("lbcbZTimeUnit"), QStringLiteral("минут"));
    lTiming->addWidget(lbcbZTime, 0, 0);
    lTiming->addWidget(cbZTime, 0, 1);
    lTiming->addWidget(lbcbZTimeUnit, 0, 2);
    lbetTryesGPRS = Label(gTiming, QStringLiteral("lbetTryesGPRS"),
                          QStringLiteral("Число попыток соединения по GPRS?"));
    etTryesGPRS = List(gTiming, QStringLiteral("etTryesGPRS"), Numbers(2, 5), QStringLiteral("2"));
    lbetTryesServer = Label(gTiming, QStringLiteral("lbetTryesServer"),
                            QStringLiteral("Число попыток соединения с сервером?"));
    etTryesServer =
        List(gTiming, QStringLiteral("etTryesServer"), Numbers(2, 5), QStringLiteral("2"));
    lbetPauseGPRS = Label(gTiming, QStringLiteral("lbetPauseGPRS"),
                          QStringLiteral("Пауза между попытками соединения по GPRS (сек.)"));
    // Three-digit masks whose hints 300 and 15 serve as defaults, and the change handlers keep the
    // values within their limits.
    etPauseGPRS = Add(new TMaskEdit(QStringLiteral("999"), gTiming), QStringLiteral("etPauseGPRS"));
    SetHint(etPauseGPRS, QStringLiteral("300"));
    lbetPauseServer = Label(gTiming, QStringLiteral("lbetPauseServer"),
                            QStringLiteral("Пауза между попытками соединения с сервером (сек.)"));
    etPauseServer =
        Add(new TMaskEdit(QStringLiteral("999"), gTiming), QStringLiteral("etPauseServer"));
    SetHint(etPauseServer, QStringLiteral("15"));
    const std::pair<QLabel*, QWidget*> compactRows[] = {{lbetTryesGPRS, etTryesGPRS},
                                                        {lbetTryesServer, etTryesServer},
                                                        {lbetPauseGPRS, etPauseGPRS},
                                                        {lbetPauseServer, etPauseServer}};
    int row = 1;
    for (const auto& [l, w] : compactRows) {
        lTiming->addWidget(l, row, 0);
        lTiming->addWidget(w, row++, 1);
    }

    // Server
    gbServer1 = new QGroupBox(kMainGroup, this);
    // The main server group. Its title changes to the SIM 1 title while the address is bound to
    // SIM cards.
    gbServer1->setObjectName(QStringLiteral("gbServer1"));
    auto* lServer1 = new QGridLayout(gbServer1);
    lbetSIM1IP = Label(gbServer1, QStringLiteral("lbetSIM1IP"), QStringLiteral("IP адрес сервера"));
    // The address and port edits get maximum lengths of 15 and 5 and default hints taken from the
    // operator constants.
    etSIM1IP = Edit(gbServer1, QStringLiteral("etSIM1IP"), 15, Latin(operators::kServerAddress));
    lbetSIM1Port = Label(gbServer1, QStringLiteral("lbetSIM1Port"), QStringLiteral("Порт сервера"));
    etSIM1Port =
        Edit(gbServer1, QStringLiteral("etSIM1Port"), 5, Latin(operators::kServerPortExtended));
    lServer1->addWidget(lbetSIM1IP, 0, 0);
    lServer1->addWidget(etSIM1IP, 0, 1);
    lServer1->addWidget(lbetSIM1Port, 1, 0);
    lServer1->addWidget(etSIM1Port, 1, 1);

    gbServer2 = new QGroupBox(kBackupGroup, this);
    gbServer2->setObjectName(QStringLiteral("gbServer2"));
    auto* lServer2 = new QGridLayout(gbServer2);
    lServer2->addWidget(
        Label(gbServer2, QStringLiteral("lbetSIM1IP2"), QStringLiteral("IP адрес сервера 2")), 0,
        0);
    etSIM1IP2 =
        Edit(gbServer2, QStringLiteral("etSIM1IP2"), 16, Latin(operators::kBackupServerAddress));
    lServer2->addWidget(etSIM1IP2, 0, 1);
    lServer2->addWidget(
        Label(gbServer2, QStringLiteral("lbetSIM1PORT2"), QStringLiteral("Порт сервера 2")), 1, 0);
    etSIM1PORT2 =
        Edit(gbServer2, QStringLiteral("etSIM1PORT2"), 7, Latin(operators::kServerPortExtended));
    lServer2->addWidget(etSIM1PORT2, 1, 1);

    auto* gIdent = new QGroupBox(QStringLiteral("Сервер"), this);
    gIdent->setObjectName(QStringLiteral("gbIdent"));
    auto* lIdent = new QGridLayout(gIdent);
    lbetSIM1SPSWD = Label(gIdent, QStringLiteral("lbetSIM1SPSWD"),
                          QStringLiteral("Пароль для идентификации через GPRS"));
    etSIM1SPSWD =
        Add(new TMaskEdit(QStringLiteral("nnnnnnnn"), gIdent), QStringLiteral("etSIM1SPSWD"));
    // Blanks in this password are replaced by zeros in etSIM1SPSWDChange.
    SetHint(etSIM1SPSWD, Latin(operators::kServerPassword));
    lIdent->addWidget(lbetSIM1SPSWD, 0, 0);
    lIdent->addWidget(etSIM1SPSWD, 0, 1);
    lbRoumCheck =
        Label(gIdent, QStringLiteral("lbRoumCheck"), QStringLiteral("Разрешить GPRS в роуминге"));
    RoumCheck = Add(new QCheckBox(gIdent), QStringLiteral("RoumCheck"));
    lIdent->addWidget(lbRoumCheck, 1, 0);
    lIdent->addWidget(RoumCheck, 1, 1);
    lbCheckSIMLink = Label(gIdent, QStringLiteral("lbCheckSIMLink"),
                           QStringLiteral("Привязать адрес к SIM карте"));
    CheckSIMLink = Add(new QCheckBox(gIdent), QStringLiteral("CheckSIMLink"));
    lIdent->addWidget(lbCheckSIMLink, 2, 0);
    lIdent->addWidget(CheckSIMLink, 2, 1);

    // GPRS access of each SIM card
    auto sim = [&](int n, const QString& phoneName, const QString& apnName,
                   const QString& loginName, const QString& passwordName, QLineEdit*& phone,
                   QLineEdit*& apn, QLineEdit*& login, QLineEdit*& password, const char* apnHint) {
        // Builds one SIM group and writes its four new edits back through the reference
        // parameters. The field table binds each target to its name, caption, length and hint, so
        // both SIMs share one layout.
        auto* g = new QGroupBox(QStringLiteral("SIM %1").arg(n), this);
        g->setObjectName(QStringLiteral("gbSIM%1").arg(n));
        auto* l = new QGridLayout(g);
        // Login and password hints start with the extended operator's values, and SetUpForFirmware
        // replaces them once a firmware is known.
        const operators::Access& op = operators::kExtendedOperator;
        const struct {
            QLineEdit** target;
            const QString& name;
            const char* caption;
            int maxLength;
            const char* hint;
        } fields[] = {{&phone, phoneName, "Номер телефона GPRS", 8, operators::kDialNumber},
                      {&apn, apnName, "Точка доступа GPRS", 32, apnHint},
                      {&login, loginName, "Имя пользователя GPRS", 16, op.user},
                      {&password, passwordName, "Пароль пользователя GPRS", 20, op.password}};
        int r = 0;
        for (const auto& f : fields) {
            l->addWidget(Label(g, QStringLiteral("lb") + f.name, QString::fromUtf8(f.caption)), r,
                         0);
            *f.target = Edit(g, f.name, f.maxLength, Latin(f.hint));
            // SIM settings go to the modem, which takes Latin text only.
            TInputController::Attach(*f.target, TInputController::FilterNoCyrillic);
            l->addWidget(*f.target, r++, 1);
        }
        return g;
    };
    auto* gSim1 = sim(1, QStringLiteral("etSIM1Phone"), QStringLiteral("etSIM1ADDR"),
                      QStringLiteral("etSIM1LOGIN"), QStringLiteral("etSIM1PSWD"), etSIM1Phone,
                      etSIM1ADDR, etSIM1LOGIN, etSIM1PSWD, operators::kSim1Apn);
    // SIM 1's APN hint is a fixed constant, while SIM 2's hint is reset to the chosen operator's
    // APN in SetUpForFirmware.
    auto* gSim2 = sim(2, QStringLiteral("etSIM2Phone"), QStringLiteral("etSIM2Addr"),
                      QStringLiteral("etSIM2Login"), QStringLiteral("etSIM2Pswd"), etSIM2Phone,
                      etSIM2Addr, etSIM2Login, etSIM2Pswd, operators::kExtendedOperator.apn);

    // The ports take digits only and the server password takes Latin letters and digits, per their
    // filters.
    TInputController::Attach(etSIM1Port, TInputController::FilterDigits);
    TInputController::Attach(etSIM1PORT2, TInputController::FilterDigits);
    TInputController::Attach(etSIM1SPSWD, TInputController::FilterLatinDigits);

    // Timing and identification span both columns, while the server groups and the SIM groups each
    // sit side by side. Stretching row 4 keeps all groups at the top.
    grid->addWidget(gTiming, 0, 0, 1, 2);
    grid->addWidget(gbServer1, 1, 0);
    grid->addWidget(gbServer2, 1, 1);
    grid->addWidget(gIdent, 2, 0, 1, 2);
    grid->addWidget(gSim1, 3, 0);
    grid->addWidget(gSim2, 3, 1);
    grid->setRowStretch(4, 1);

    // Toggling the binding flag retitles the address groups, and this includes the forced uncheck
    // in SetUpForFirmware.
    connect(CheckSIMLink, &QCheckBox::toggled, this, [this] { CheckSIMLinkClick(); });
    // A change the program makes (a read, a settings file) is kept within what
    // the device takes at once; a typed one once its entry is whole, as a
    // half-typed number or password is no value yet; every one when editing
    // finishes. An emptied field (a cleared page) stays empty until then.
    auto onChange = [this](QLineEdit* edit, const std::function<void(bool typed)>& rule) {
        // The flag is shared only by the three handlers of one edit. textEdited fires only for
        // user edits and before textChanged, so textChanged can tell keys from program changes and
        // resets the flag for the next change.
        auto typed = std::make_shared<bool>(false);
        connect(edit, &QLineEdit::textEdited, this, [typed] { *typed = true; });
        // When a rule sets the text itself, this handler runs again with the flag false.
        // ClampPause maps its own output to itself and the password fix leaves no spaces, so that
        // second pass changes nothing and the recursion ends.
        connect(edit, &QLineEdit::textChanged, this, [edit, typed, rule] {
            const bool byKeys = std::exchange(*typed, false);
            if (!edit->text().isEmpty())
                rule(byKeys);
        });
        connect(edit, &QLineEdit::editingFinished, this, [rule] { rule(false); });
    };
    onChange(etPauseGPRS, [this](bool typed) {
        // While typing, a pause is clamped only once the edit reports acceptable input. This way a
        // partly typed value is not raised to the minimum after its first key.
        if (!typed || etPauseGPRS->hasAcceptableInput())
            etPauseGPRSChange();
    });
    onChange(etPauseServer, [this](bool typed) {
        if (!typed || etPauseServer->hasAcceptableInput())
            etPauseServerChange();
    });
    onChange(etSIM1SPSWD, [this](bool typed) {
        // A typed password is never changed while keys are pressed, and blanks are filled only on
        // program changes and when editing finishes.
        if (!typed)
            etSIM1SPSWDChange();
    });
}

void TformGPRS::SetDefaults() {
    // Base defaults come first. Then the pauses are clamped, and each tries list selects its hint
    // minus the offset, so a hint of 2 selects item 0.
    TformIncl::SetDefaults();
    ClampPauses();
    etTryesGPRS->setCurrentIndex(Hint(etTryesGPRS).toInt() - kTriesOffset);
    etTryesServer->setCurrentIndex(Hint(etTryesServer).toInt() - kTriesOffset);
}

void TformGPRS::CheckSIMLinkClick() {
    const bool bound = CheckSIMLink->isChecked();
    gbServer1->setTitle(bound ? kSim1Group : kMainGroup);
    gbServer2->setTitle(bound ? kSim2Group : kBackupGroup);
}

QString TformGPRS::ClampPause(const QString& text, int lo) {
    bool ok = false;
    // Blanks become zeros before parsing. For example "  5" reads as 5, is raised to lo (60 for
    // GPRS) and is formatted as "060". "abc" fails to parse and gives 300, and "900" is cut to
    // 600.
    int seconds = QString(text).replace(QLatin1Char(' '), QLatin1Char('0')).toInt(&ok);
    if (!ok)
        seconds = kPauseUnreadable;
    seconds = qBound(lo, seconds, kPauseMax);
    // Always three digits with leading zeros, matching the edits' three-digit masks.
    return QStringLiteral("%1").arg(seconds, 3, 10, QLatin1Char('0'));
}

void TformGPRS::LoadFromIni(const IniFile& ini) {
    TformIncl::LoadFromIni(ini);
    // After loading, each line edit whose text differs from its PrintableText form is passed that
    // form through ShowUncut.
    for (QWidget* w : Controls())
        if (auto* edit = qobject_cast<QLineEdit*>(w))
            if (const QString printable = PrintableText(edit->text()); printable != edit->text())
                ShowUncut(edit, printable);
    ClampPauses();
}

void TformGPRS::ClampPauses() {
    const std::pair<TMaskEdit*, int> pauses[] = {{etPauseGPRS, kPauseGprsMin},
                                                 {etPauseServer, kPauseServerMin}};
    // Empty pauses are skipped, so a cleared page is not filled in with the minimum.
    for (const auto& [edit, lo] : pauses)
        if (!edit->text().isEmpty())
            ClampPauseEdit(edit, lo);
}

void TformGPRS::ClampPauseEdit(TMaskEdit* edit, int lo) {
    const QString clamped = ClampPause(edit->text(), lo);
    // The text is set only on a change, which avoids another textChanged and another pass through
    // the handlers.
    if (edit->text() != clamped)
        edit->setText(clamped);
}

void TformGPRS::etPauseGPRSChange() {
    ClampPauseEdit(etPauseGPRS, kPauseGprsMin);
}

void TformGPRS::etPauseServerChange() {
    ClampPauseEdit(etPauseServer, kPauseServerMin);
}

void TformGPRS::etSIM1SPSWDChange() {
    // Reads the text as displayed, including the mask's unfilled positions, and writes it back
    // with every space turned into a zero.
    const QString shown = etSIM1SPSWD->displayText();
    if (shown.contains(QLatin1Char(' ')))
        etSIM1SPSWD->setText(QString(shown).replace(QLatin1Char(' '), QLatin1Char('0')));
}

void TformGPRS::SetUpForFirmware(const Firmware& fw, bool connected) {
    const int V = fw.V, B = fw.B;
    // Layout and hints change only for a connected compact or extended firmware, and otherwise the
    // page keeps its current setup. The version checks below run in every case.
    const bool compact = connected && fw.IsCompact();
    const bool extended = connected && fw.IsExtended();
    if (compact || extended) {
        // The minutes row is for extended firmware and the tries and seconds rows are for compact
        // firmware, so exactly one set is shown.
        for (QWidget* w : {static_cast<QWidget*>(lbcbZTime), static_cast<QWidget*>(cbZTime),
                           static_cast<QWidget*>(lbcbZTimeUnit)})
            w->setVisible(extended);
        for (QWidget* w :
             {static_cast<QWidget*>(lbetTryesGPRS), static_cast<QWidget*>(etTryesGPRS),
              static_cast<QWidget*>(lbetTryesServer), static_cast<QWidget*>(etTryesServer),
              static_cast<QWidget*>(lbetPauseGPRS), static_cast<QWidget*>(etPauseGPRS),
              static_cast<QWidget*>(lbetPauseServer), static_cast<QWidget*>(etPauseServer)})
            w->setVisible(compact);
        const operators::Access& op =
            compact ? operators::kCompactOperator : operators::kExtendedOperator;
        SetHint(etSIM1Port,
                Latin(compact ? operators::kServerPortCompact : operators::kServerPortExtended));
        for (QLineEdit* e : {etSIM1LOGIN, etSIM2Login})
            SetHint(e, Latin(op.user));
        for (QLineEdit* e : {etSIM1PSWD, etSIM2Pswd})
            SetHint(e, Latin(op.password));
        SetHint(etSIM2Addr, Latin(op.apn));
        // Each field whose default may have changed is told to show its hint.
        for (QWidget* w : std::initializer_list<QWidget*>{
                 etSIM1Port, etSIM1LOGIN, etSIM2Login, etSIM1PSWD, etSIM2Pswd, etSIM1IP,
                 etSIM1SPSWD, etTryesGPRS, etTryesServer, etPauseGPRS, etPauseServer, etSIM1Phone,
                 etSIM1ADDR, etSIM2Phone, etSIM2Addr})
            ShowHint(w, true);
    }

    // For example V=3, B=200 shows the backup server, V=3, B=150 hides it, and V=5 shows it for
    // any B. The captions number the main server only when a backup exists.
    const bool backup = (V > 2 && B > 184) || V > 4;
    gbServer2->setVisible(backup);
    lbetSIM1IP->setText(backup ? QStringLiteral("IP адрес сервера 1")
                               : QStringLiteral("IP адрес сервера"));
    lbetSIM1Port->setText(backup ? QStringLiteral("Порт сервера 1")
                                 : QStringLiteral("Порт сервера"));

    // For example V=3, B=310 hides the roaming flag, V=3, B=311 shows it, and V=5 shows it for any
    // B.
    const bool roaming = (V > 2 && B > 310) || V > 4;
    lbRoumCheck->setVisible(roaming);
    RoumCheck->setVisible(roaming);

    // There is no V-only case here, so V=5, B=100 disables the binding flag.
    const bool simLink = V > 3 && B > 326;
    // The flag always stays visible and is only disabled when unsupported. Unchecking it fires
    // toggled, which resets the group titles to main and backup.
    lbCheckSIMLink->setVisible(true);
    CheckSIMLink->setVisible(true);
    lbCheckSIMLink->setEnabled(simLink);
    CheckSIMLink->setEnabled(simLink);
    if (!simLink)
        CheckSIMLink->setChecked(false);
}
