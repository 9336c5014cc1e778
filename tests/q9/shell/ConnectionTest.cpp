/*
 * Exercises the main window's connect, disconnect, search and modem keep-alive paths with fake
 * serial ports and a fake clock, and checks what the program sends, shows and stores. ConnectRig
 * gives the forms controller an environment whose port factory makes and keeps a FakeSerialPort on
 * each open. That port answers through a FakeDevice only when it is named devicePort. The dialogs'
 * exec hook sends the connection dialog to the replaceable user function and makes the dial dialog
 * place its call. Tests set the user's choices, trigger toolbar actions, then read the recorded
 * frames, dialogs, status panels and current.ini.
 */
#include "common/IniFile.h"
#include "q9/forms/fIncl.h"
#include "q9/history/fATests.h"
#include "q9/pages/fEnNumber.h"
#include "q9/pages/fLoops.h"
#include "q9/link/ModemWorker.h"
#include "q9/shell/VQ9FormsController.h"
#include "q9/shell/fConnect.h"
#include "q9/shell/fDial.h"
#include "q9/shell/fMain.h"

#include "support/FakeDevice.h"
#include "support/RecordingDialogs.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLineEdit>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTreeWidget>

#include <gtest/gtest.h>

namespace {

// The program with fake serial ports: the device answers on one port name.
struct ConnectRig {
    QTemporaryDir dir;
    RecordingDialogs dialogs;
    FakeClock clock;
    FakeDevice device;
    QStringList ports = {"/dev/ttyS0", "/dev/ttyS1", "/dev/ttyUSB0"};
    QString devicePort = "/dev/ttyUSB0";
    // Owns every fake port for the rig's whole life, because the program only receives a
    // forwarding wrapper; opened holds raw pointers into these in the order they were opened.
    std::vector<std::unique_ptr<FakeSerialPort>> ports_;  // every port the program made
    std::vector<FakeSerialPort*> opened;
    QString openFailure;   // every port refuses to open with this reason
    QString writeFailure;  // every port fails its writes with this reason
    // Declared after the ports, device and clock, so it is destroyed before them and the
    // controller never outlives the fakes it talks through.
    std::unique_ptr<TFormMain> window;
    TVQ9FormsController* c = nullptr;
    // What the user does in the connection dialog; accepted unless it says otherwise.
    std::function<int(TFormConnect&)> user = [](TFormConnect&) { return int(QDialog::Accepted); };

    ConnectRig() {
        TFormConnect::Environment env;
        env.clock = &clock;
        env.listPorts = [this] { return ports; };
        // Each call builds a fresh fake port, applies whatever failure reasons are set at that
        // moment, and returns a ForwardingPort over it while the rig keeps the fake itself.
        env.openPort = [this] {
            ports_.push_back(std::make_unique<FakeSerialPort>(clock));
            FakeSerialPort* p = ports_.back().get();
            opened.push_back(p);
            if (!openFailure.isEmpty())
                p->FailOpenWith(openFailure);
            if (!writeFailure.isEmpty())
                p->FailWritesWith(writeFailure);
            // Frames on any other port go unanswered and unrecorded, which keeps the other listed
            // ports silent during a search; on the device's port the frame is logged and any
            // non-empty reply is queued back.
            p->SetResponder([this, p](const QByteArray& frame) {
                if (p->Name() != devicePort)
                    return;
                device.frames << QString::fromLatin1(frame);
                const QByteArray reply = device.Answer(frame);
                if (!reply.isEmpty())
                    p->QueueInput(reply, 10);
            });
            return std::make_unique<ForwardingPort>(*p);
        };
        // The connection dialog consults the current user function, which is read at exec time so
        // tests can replace it after construction; the dial dialog places its call and returns its
        // own result; any other dialog is rejected.
        dialogs.onExec = [this](QDialog& d) -> int {
            if (auto* connect = qobject_cast<TFormConnect*>(&d))
                return user(*connect);
            if (auto* dial = qobject_cast<TFormDial*>(&d)) {
                dial->Call();
                return dial->result();
            }
            return QDialog::Rejected;
        };
        window = std::make_unique<TFormMain>(dialogs, Folder(), "vkflsh");
        window->SetController(std::make_unique<TVQ9FormsController>(*window, dialogs, Folder(), env));
        c = window->Controller();
    }
    QString Folder() const { return dir.path() + "/"; }
    IniFile Settings() const { return IniFile(dir.filePath("current.ini")); }
    void Choose(const QString& port, bool modem = false, const QString& phone = {}) {
        // Captures the arguments by value because the function runs later, when the dialog
        // executes; a modem choice ticks rb2, otherwise rb1 is ticked.
        user = [=](TFormConnect& d) {
            d.ComPorts->setEditText(port);
            (modem ? d.rb2 : d.rb1)->setChecked(true);
            d.cbPhones->setEditText(phone);
            return int(QDialog::Accepted);
        };
    }
    QStringList TreeCaptions() const {
        QStringList out;
        for (int i = 0; i < window->tv1->topLevelItemCount(); ++i)
            out << window->tv1->topLevelItem(i)->text(0);
        return out;
    }
};

} // namespace

TEST(Connection, CableConnectIdentifiesAndDisconnectRebootsFirst) {
    ConnectRig r;
    r.Choose("/dev/ttyUSB0");
    r.window->tbConnect->trigger();
    ASSERT_NE(r.c->DeviceController(), nullptr);
    EXPECT_TRUE(r.window->tbDisconnect->isEnabled());
    EXPECT_EQ(r.window->StatusPanelText(0), "/dev/ttyUSB0");
    EXPECT_EQ(r.window->StatusPanelText(1), "REV 11.004.335");
    // A cable connection to REV 11.004.335 sends exactly these three frames, in this order, each
    // ending with a bare CR.
    EXPECT_EQ(r.device.frames, (QStringList{"+v\r", "+id1234\r", "+typepan\r"}));
    EXPECT_FALSE(r.c->ModemConnection());

    r.device.frames.clear();
    r.window->tbDisconnect->trigger();
    // Disconnecting a cable link sends only +reset, then closes the port and drops the controller.
    EXPECT_EQ(r.device.frames, QStringList{"+reset\r"});
    EXPECT_FALSE(r.opened.back()->IsOpen());
    EXPECT_EQ(r.c->DeviceController(), nullptr);
    EXPECT_TRUE(r.window->tbConnect->isEnabled());
}

TEST(Connection, PortThatCannotOpenReportsAndStaysDisconnected) {
    ConnectRig r;
    r.Choose("/dev/ttyS9");
    r.openFailure = "No such file or directory";
    r.window->tbConnect->trigger();
    // The message joins the port name typed in the dialog with the port's own reason.
    EXPECT_EQ(r.dialogs.errors, QStringList{"Ошибка подключения: /dev/ttyS9: No such file or directory"});
    EXPECT_EQ(r.c->Link(), nullptr);
    EXPECT_TRUE(r.window->tbConnect->isEnabled());
}

TEST(Connection, FailedIdentificationReleasesThePort) {
    ConnectRig r;
    // A version that identification refuses: the port was opened, but it must be closed again and
    // no link kept.
    r.device.version = "REV 11.003.335";
    r.Choose("/dev/ttyUSB0");
    r.window->tbConnect->trigger();
    EXPECT_EQ(r.c->DeviceController(), nullptr);
    EXPECT_EQ(r.c->Link(), nullptr);
    EXPECT_FALSE(r.opened.back()->IsOpen());
    EXPECT_TRUE(r.window->tbConnect->isEnabled());
}

TEST(Connection, TelephoneListKeepsTheLastFiveEvenOnCancel) {
    ConnectRig r;
    // Six cancelled dialogs with numbers ending 1 to 6: the list keeps the newest five, newest
    // first, so the number ending 1 is dropped and the one ending 6 becomes current.
    for (int i = 1; i <= 6; ++i) {
        const QString number = QStringLiteral("8900000000%1").arg(i);
        r.user = [number](TFormConnect& d) {
            d.rb2->setChecked(true);
            d.cbPhones->setEditText(number);
            return int(QDialog::Rejected);
        };
        r.window->tbConnect->trigger();
    }
    const IniFile ini = r.Settings();
    EXPECT_EQ(ini.ReadInteger("FormConnect", "DialPhonesNum", 0), 5);
    QStringList phones;
    for (int i = 1; i <= 5; ++i)
        phones << ini.ReadString("FormConnect", QStringLiteral("DialPhone%1").arg(i));
    EXPECT_EQ(phones, (QStringList{"89000000006", "89000000005", "89000000004", "89000000003",
                                   "89000000002"}));
    EXPECT_EQ(ini.ReadString("FormConnect", "CurDialPhone"), "89000000006");
    EXPECT_TRUE(ini.ReadBool("Connect", "rb2", false));
    EXPECT_EQ(r.c->Link(), nullptr);
}

TEST(Connection, DialogStateComesBackFromTheSettingsFile) {
    ConnectRig r;
    r.user = [](TFormConnect& d) {
        d.ComPorts->setEditText("/dev/ttyACM7");  // typed by hand
        d.rb2->setChecked(true);
        d.rbWithAKB->setChecked(true);
        d.MasterKeyEdit->setText("4321");
        d.cbPhones->setEditText("+79001234567");
        d.rb1->setChecked(true);  // the number is kept though the cable is chosen
        return int(QDialog::Rejected);
    };
    r.window->tbConnect->trigger();
    QString port, phone, key;
    bool cable = false, adc = false, phoneEnabled = true;
    // The second opening reads back what the dialog loaded from current.ini, with the phone box
    // disabled because the cable is chosen.
    r.user = [&](TFormConnect& d) {
        port = d.ComPorts->currentText();
        phone = d.cbPhones->currentText();
        key = d.MasterKeyEdit->text();
        cable = d.rb1->isChecked();
        adc = d.rbWithAKB->isChecked();
        phoneEnabled = d.cbPhones->isEnabled();
        return int(QDialog::Rejected);
    };
    r.window->tbConnect->trigger();
    EXPECT_EQ(port, "/dev/ttyACM7");
    EXPECT_EQ(phone, "+79001234567");
    EXPECT_EQ(key, "4321");
    EXPECT_TRUE(cable);
    EXPECT_TRUE(adc);
    EXPECT_FALSE(phoneEnabled);
}

TEST(Connection, AutomaticSearchFindsTheDeviceOnTheThirdPort) {
    ConnectRig r;
    bool found = false;
    r.user = [&](TFormConnect& d) {
        found = d.FindDevice();
        return d.result();
    };
    r.window->tbConnect->trigger();
    EXPECT_TRUE(found);
    // Two silent ports, each given its full five seconds, then the device.
    EXPECT_GE(r.clock.ElapsedMs(), 2 * TFormConnect::kSearchWaitMs);
    // Staying under three waits shows that the device's port answered before its own wait ran out.
    EXPECT_LT(r.clock.ElapsedMs(), 3 * TFormConnect::kSearchWaitMs);
    // The first silent port received exactly one version request, in the search's CR LF form
    // rather than the bare CR seen during identification.
    EXPECT_EQ(r.opened[0]->writes, QByteArrayList{"+v\r\n"});
    EXPECT_EQ(r.opened[1]->Name(), "/dev/ttyS1");
    EXPECT_EQ(r.window->StatusPanelText(0), "/dev/ttyUSB0");
    EXPECT_NE(r.c->DeviceController(), nullptr);
    EXPECT_TRUE(r.dialogs.informations.isEmpty());
}

TEST(Connection, SearchWithoutPortsOrStoppedByEscFindsNothing) {
    {
        ConnectRig r;
        r.ports.clear();
        r.user = [](TFormConnect& d) { return d.FindDevice() ? int(QDialog::Accepted) : int(QDialog::Rejected); };
        r.window->tbConnect->trigger();
        // With no ports at all, both the missing-ports error and the not-found notice are
        // expected.
        EXPECT_EQ(r.dialogs.errors, QStringList{"Поиск устройства невозможен т.к. в системе не "
                                                "обнаружено последовательных портов."});
        EXPECT_EQ(r.dialogs.informations, QStringList{"Устройство не найдено."});
    }
    {
        ConnectRig r;
        r.user = [&r](TFormConnect& d) {
            // Escape is pressed from the fake clock's advance hook once the clock reaches 1000 ms,
            // in the middle of the first port's wait.
            r.clock.SetOnAdvance([&d](qint64 t) {
                if (t == 1000)
                    QTest::keyClick(&d, Qt::Key_Escape);
            });
            return d.FindDevice() ? int(QDialog::Accepted) : int(QDialog::Rejected);
        };
        r.window->tbConnect->trigger();
        // The search stops at once: only the first port was opened, and the clock stands exactly
        // where Escape was pressed.
        EXPECT_EQ(r.opened.size(), 1u);  // stopped on the first port
        EXPECT_EQ(r.clock.ElapsedMs(), 1000);
        EXPECT_EQ(r.dialogs.informations, QStringList{"Устройство не найдено."});
        EXPECT_EQ(r.c->Link(), nullptr);
    }
}

TEST(Connection, ModemConnectionDialsAndIsKeptAlive) {
    ConnectRig r;
    r.Choose("/dev/ttyUSB0", true, "89001234567");
    r.window->tbConnect->trigger();
    ASSERT_NE(r.c->DeviceController(), nullptr);
    EXPECT_TRUE(r.c->ModemConnection());
    // Timer1 must be running for a modem link; the test then calls PollConnection by hand and
    // moves the fake clock instead of waiting for the timer.
    EXPECT_TRUE(r.window->Timer1.isActive());
    EXPECT_TRUE(r.device.frames.contains("ATD 89001234567\r\n"));
    EXPECT_EQ(r.device.frames.last(), "+typepan\r");

    // A send 5 s ago: the poll sends nothing; 25 s of silence: it asks the version.
    r.device.frames.clear();
    r.clock.Advance(5000);
    r.c->PollConnection();
    EXPECT_TRUE(r.device.frames.isEmpty());
    r.clock.Advance(20000);
    r.c->PollConnection();
    EXPECT_EQ(r.device.frames, QStringList{"+v\r"});
    EXPECT_TRUE(r.window->isEnabled());
    EXPECT_TRUE(r.window->Timer1.isActive());

    // Disconnecting a call escapes and hangs up; the device is not rebooted.
    r.device.frames.clear();
    r.window->tbDisconnect->trigger();
    EXPECT_EQ(r.device.frames, (QStringList{"+++", "ATH\r\n"}));
    EXPECT_FALSE(r.c->ModemConnection());
}

TEST(Connection, PollDropsACallThatAnswersNoMore) {
    ConnectRig r;
    r.Choose("/dev/ttyUSB0", true, "89001234567");
    r.window->tbConnect->trigger();
    ASSERT_TRUE(r.c->ModemConnection());
    // The version request now receives NO CARRIER, so the poll after 25 s of silence treats the
    // call as lost.
    r.device.replies["+v\r"] = "\r\nNO CARRIER\r\n";
    r.device.frames.clear();
    r.clock.Advance(25000);
    r.c->PollConnection();
    EXPECT_EQ(r.c->DeviceController(), nullptr);
    EXPECT_FALSE(r.c->ModemConnection());
    EXPECT_TRUE(r.window->tbConnect->isEnabled());
    EXPECT_FALSE(r.device.frames.contains("+++"));  // dropped, not hung up
}

TEST(Connection, TreeFollowsCompactThenExtendedFirmware) {
    ConnectRig r;
    r.Choose("/dev/ttyUSB0");
    r.device.version = "REV 11.002.035";
    r.window->tbConnect->trigger();
    ASSERT_NE(r.c->DeviceController(), nullptr);
    // With compact firmware the tree has six entries and no system-events page, and the reboot
    // menu is hidden.
    EXPECT_EQ(r.TreeCaptions().size(), 6);
    EXPECT_FALSE(r.TreeCaptions().contains("Системные события"));
    EXPECT_FALSE(r.window->mnuReboot->isVisible());
    r.window->tbDisconnect->trigger();

    // The same rig reconnects with extended firmware, and the tree is rebuilt with seven pages.
    r.device.version = "REV 11.004.335";
    r.window->tbConnect->trigger();
    EXPECT_EQ(r.TreeCaptions(), (QStringList{"Общие настройки", "Системные события", "Настройка GPRS",
                                             "Каналы связи", "Шлейфы", "Инженерные номера", "История"}));
    EXPECT_TRUE(r.window->mnuReboot->isVisible());
    EXPECT_TRUE(r.window->mnuReboot->isEnabled());
    // Selecting the second tree entry must make the page named formATests current.
    r.window->tv1->setCurrentItem(r.window->tv1->topLevelItem(1));
    EXPECT_EQ(r.c->CurrentPage()->objectName(), "formATests");
}

TEST(Connection, LineFailingDuringIdentificationLeavesTheProgramDisconnected) {
    ConnectRig r;
    r.Choose("/dev/ttyUSB0");
    r.writeFailure = "Input/output error";
    // Writes fail with an I/O error during identification; the failure must not escape trigger as
    // an exception, and the port is closed again.
    EXPECT_NO_THROW(r.window->tbConnect->trigger());
    EXPECT_EQ(r.c->DeviceController(), nullptr);
    EXPECT_EQ(r.c->Link(), nullptr);
    EXPECT_FALSE(r.opened.back()->IsOpen());
    EXPECT_TRUE(r.window->tbConnect->isEnabled());
}

TEST(Connection, EventPagesFollowTheFirmwareAndTheBoard) {
    struct Case {
        const char* version;
        const char* panelType;
        bool adcChosen;
        bool delay, battery, eventCode, extra, sms, compactNumbers, extendedFlag;
    };
    // Each row sets the version, panel type and ADC choice, then lists which page parts should
    // show; the battery groups do not simply follow the ADC choice, since C1 with ADC hides them
    // and C0 without ADC shows them.
    const Case cases[] = {
        {"REV 11.002.041", "C7", true, false, false, false, false, true, true, false},
        {"REV 11.002.035", "C7", false, false, false, false, false, true, true, false},
        {"REV 11.004.150", "C7", true, true, true, false, false, false, false, false},
        {"REV 11.004.150", "C7", false, true, false, false, false, false, false, false},
        {"REV 11.004.200", "C7", false, true, false, true, false, false, false, true},
        {"REV 11.004.335", "C1", true, true, false, true, true, false, false, true},  // no converter
        {"REV 11.004.335", "C0", false, true, true, true, true, false, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.version) + " " + c.panelType);
        ConnectRig r;
        r.device.version = c.version;
        r.device.panelType = c.panelType;
        r.user = [&](TFormConnect& d) {
            d.ComPorts->setEditText("/dev/ttyUSB0");
            d.rb1->setChecked(true);
            (c.adcChosen ? d.rbWithAKB : d.rbWithoutAKB)->setChecked(true);
            return int(QDialog::Accepted);
        };
        r.window->tbConnect->trigger();
        ASSERT_NE(r.c->DeviceController(), nullptr);
        auto* atests = static_cast<TformATests*>(r.c->Page(TVQ9FormsController::ATests));
        auto* loops = static_cast<TFormLoops*>(r.c->Page(TVQ9FormsController::Loops));
        auto* numbers = static_cast<TFormEnNumber*>(r.c->Page(TVQ9FormsController::EnNumber));
        EXPECT_EQ(!atests->gbZadav->isHidden(), c.delay);
        EXPECT_EQ(!atests->GroupBox2->isHidden(), c.battery);
        EXPECT_EQ(!atests->GroupBox5->isHidden(), c.battery);
        EXPECT_EQ(!atests->gbASt->isHidden(), c.eventCode);
        EXPECT_EQ(!atests->gbExATest->isHidden(), c.extra);
        EXPECT_EQ(atests->ExtendedFlag(), c.extendedFlag);
        EXPECT_EQ(!loops->gbSMS->isHidden(), c.sms);
        EXPECT_EQ(numbers->CheckBox1->isHidden(), c.compactNumbers);
        EXPECT_EQ(!numbers->gbRules->isHidden(), c.compactNumbers);
        // Compact-number firmware limits the first number to 10 characters and shows the example
        // number as its tool tip; other firmware allows 30 characters and has no tool tip.
        EXPECT_EQ(numbers->etN1->maxLength(), c.compactNumbers ? 10 : 30);
        EXPECT_EQ(numbers->etN1->toolTip(), c.compactNumbers ? TFormEnNumber::kExampleNumber : "");
    }
}
