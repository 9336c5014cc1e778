/*
 * Tests of the main window of the GSM shell, driven through TestWindow, which replaces the
 * window's modal steps (connect dialog, splash, message and error boxes, yes/no questions) with
 * scripted answers and recorded texts. The GsmWindow fixture gives each test a temporary folder
 * and a FastClock, builds options that never connect on start and list one fixed port, and can
 * start a simulator of the older device. The usual path is StartSim, Open, ConnectTo through the
 * dialog's OK click, a toolbar click, then WaitUntil, which pumps events and calls Timer1Timer
 * until the window shows the result. Other tests cover settings files, defaults, logging, window
 * state and the output queue.
 */
#include "common/IniFile.h"
#include "gsm/protocol/LegacyRig.h"
#include "gsm/shell/fConnect.h"
#include "gsm/shell/fMain.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStackedWidget>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QToolButton>
#include <QTreeWidget>

#include <atomic>
#include <thread>

namespace {

using gsm::TForm1;

// The main window with its modal steps answered by the test.
class TestWindow : public TForm1 {
public:
    using TForm1::TForm1;

    // Scripted answer to the connect dialog. When it is empty, ExecConnectDialog returns Rejected,
    // as if the user had cancelled, so a window that asks on its own never blocks the test.
    std::function<int(gsm::TdlgConnect&)> answerConnect;
    int splashCancelAfterMs = -1; // "Отмена" after this much real time; -1 never
    // Texts the window would have shown in boxes. Tests assert on their order and count instead of
    // on any widget.
    QStringList messages;
    QStringList errors;
    // Set at each SaveSettings call. It is true when there is no link or its thread has finished,
    // so the close test can tell that the link ended before the settings were written.
    bool linkEndedAtSave = true;

    // Records the link state first, then saves as usual, so the test observes the order of the
    // close steps without changing it.
    void SaveSettings(const QString& path) override {
        linkEndedAtSave = !Link() || Link()->isFinished();
        TForm1::SaveSettings(path);
    }
    void ShowError(const QString& text) override { errors << text; }
    // Every question is declined with No, so no question can wait for a user.
    QMessageBox::StandardButton Ask(QMessageBox::Icon, const QString&,
                                    QMessageBox::StandardButtons) override {
        return QMessageBox::No;
    }

protected:
    // Hands the window's own dialog to the script. The script fills it in and clicks OK itself, so
    // the dialog is never shown modally.
    int ExecConnectDialog() override {
        return answerConnect ? answerConnect(ConnectDialog()) : QDialog::Rejected;
    }
    // Arms up to two timers that reject the splash, then runs the real modal loop. The test's own
    // cancel time comes first; the kRealWaitMs timer bounds every run.
    int ExecSplash() override {
        if (splashCancelAfterMs >= 0)
            QTimer::singleShot(splashCancelAfterMs, &SplashDialog(), &QDialog::reject);
        // A connection that neither ends nor fails would hang the test.
        QTimer::singleShot(LegacyRig::kRealWaitMs, &SplashDialog(), &QDialog::reject);
        return TForm1::ExecSplash();
    }
    void ShowMessage(const QString& text) override { messages << text; }
};

class GsmWindow : public ::testing::Test {
protected:
    // The folder ends in a slash because the window's files (current.ini, Windows.ini, log.txt)
    // appear directly in dir, where File() finds them. One fixed port keeps the port lists
    // predictable, and connectOnStart off keeps Open from asking for a connection.
    gsm::TMainOptions Options() {
        gsm::TMainOptions o;
        o.folder = dir.path() + QLatin1Char('/');
        o.clock = &clock;
        o.connectOnStart = false;
        o.listPorts = [] { return QStringList{QStringLiteral("/dev/ttyS0")}; };
        return o;
    }
    // Each call makes an independent window on the same folder, so a second Open reads what the
    // first one saved on close.
    std::unique_ptr<TestWindow> Open() { return std::make_unique<TestWindow>(Options()); }

    // The older device on its pseudo-terminal; null (and the test failed) when it cannot start.
    static std::unique_ptr<Simulator> StartSim(SimOptions options = LegacyRig::Options()) {
        auto sim = std::make_unique<Simulator>(std::move(options));
        QString error;
        if (!sim->Start(&error)) {
            ADD_FAILURE() << error.toStdString();
            return nullptr;
        }
        return sim;
    }

    // Connects through the dialog to the simulator; true once the window is connected.
    static bool ConnectTo(TestWindow& w, const QString& port, const QString& phone = {}) {
        // port and phone are captured by value because the lambda is stored in the window and
        // outlives this call's arguments. Turning off the wait for registration lets the
        // connection finish without it.
        w.answerConnect = [port, phone](gsm::TdlgConnect& d) {
            d.SetPort(port);
            d.SetPhone(phone);
            d.SetWaitForRegistration(false);
            d.OKBtnClick();
            return QDialog::Accepted;
        };
        // The click runs the dialog and the splash synchronously through the overrides, so
        // Connected() already holds the outcome when it returns.
        w.mnuConnectClick();
        return w.Connected();
    }

    // Looks the control up by object name inside one page. It returns null when there is no such
    // child, and the callers dereference it directly.
    template <class T> static T* Control(TestWindow& w, TPage page, const char* name) {
        return w.Page(page)->findChild<T*>(QLatin1String(name));
    }

    // Polls for at most kRealWaitMs of real time. Each round processes events for up to 20 ms and
    // then calls Timer1Timer by hand, so work tied to the window's timer advances without waiting
    // for it to fire. It returns false on timeout.
    static bool WaitUntil(TestWindow& w, const std::function<bool()>& done) {
        QElapsedTimer t;
        t.start();
        while (t.elapsed() < LegacyRig::kRealWaitMs) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
            w.Timer1Timer();
            if (done())
                return true;
        }
        return false;
    }

    QString File(const QString& name) const { return dir.path() + QLatin1Char('/') + name; }

    // Reads the ComPorts combo in display order, so tests can compare both the sorting and the
    // appended entries.
    static QStringList PortItems(gsm::TdlgConnect& d) {
        auto* ports = d.findChild<QComboBox*>(QStringLiteral("ComPorts"));
        QStringList items;
        for (int i = 0; i < ports->count(); ++i)
            items << ports->itemText(i);
        return items;
    }

    // Fixture members outlive the windows made as locals in the test bodies. That matters because
    // the options hand each window a pointer to clock.
    QTemporaryDir dir;
    FastClock clock;
};

TEST_F(GsmWindow, ConnectsShowsTheVersionAndReadsTheCurrentPage) {
    const auto sim = StartSim();
    ASSERT_TRUE(sim);
    auto w = Open();
    ASSERT_TRUE(ConnectTo(*w, sim->PortName()));
    // After a connection the splash keeps its last status text, and panel 0 names the port that
    // was used.
    EXPECT_EQ(w->SplashDialog().Status(), QStringLiteral("СОЕДИНЕНИЕ УСТАНОВЛЕНО"));
    EXPECT_EQ(w->StatusText(0), sim->PortName());
    EXPECT_TRUE(w->findChild<QToolButton*>(QStringLiteral("tbtnRead"))->isEnabled());
    EXPECT_FALSE(w->findChild<QToolButton*>(QStringLiteral("tbtnConnect"))->isEnabled());
    // The version reaches panel 2 only after the window polls the device, hence the wait. The
    // simulator's default firmware contains 11.003.
    ASSERT_TRUE(WaitUntil(*w, [&] { return w->StatusText(2).contains(QStringLiteral("11.003")); }))
        << w->StatusText(2).toStdString();

    w->SelectPage(TPage::Common);
    auto* objNum = Control<QLineEdit>(*w, TPage::Common, "etObjNum");
    objNum->setText(QStringLiteral("ABCD"));
    w->tbtnReadClick();
    // The clearing happens synchronously inside the click, before any reply from the device is
    // processed.
    EXPECT_TRUE(objNum->text().isEmpty()) << "the read clears the page first";
    ASSERT_TRUE(WaitUntil(*w, [&] { return objNum->text() == QStringLiteral("0050"); }));
    // A request number of 0 is the test's sign that the read's queue has emptied before the write
    // is started.
    ASSERT_TRUE(WaitUntil(*w, [&] { return w->CurrentRequest() == 0; }));

    objNum->setText(QStringLiteral("0123"));
    w->tbtnWriteClick();
    // The test takes the indicator turning blue as the end of the write, then looks for the frame
    // the device received.
    ASSERT_TRUE(WaitUntil(*w, [&] { return w->IndicatorColour() == QColor(Qt::blue); }));
    EXPECT_TRUE(sim->ReceivedFrames().contains(QStringLiteral("+O0123")));
}

// One firmware string the simulator reports, with whether GroupBox4 and the master-key edit and
// label should be visible on the Common page.
struct GateCase {
    const char* firmware;
    bool dataGroup;
    bool masterKey;
};

class GsmWindowGates : public GsmWindow, public ::testing::WithParamInterface<GateCase> {};

TEST_P(GsmWindowGates, CommonPageGroupsFollowTheFirmware) {
    const GateCase c = GetParam();
    const auto sim = StartSim(LegacyRig::Options(QString::fromLatin1(c.firmware)));
    ASSERT_TRUE(sim);
    auto w = Open();
    w->show();
    ASSERT_TRUE(ConnectTo(*w, sim->PortName()));
    // isVisibleTo the page looks only at the widget's own hidden state inside that page, so the
    // answer does not depend on which page is on screen.
    EXPECT_EQ(Control<QWidget>(*w, TPage::Common, "GroupBox4")->isVisibleTo(w->Page(TPage::Common)),
              c.dataGroup);
    for (const char* name : {"etMKey", "lbMKey"})
        EXPECT_EQ(Control<QWidget>(*w, TPage::Common, name)->isVisibleTo(w->Page(TPage::Common)),
                  c.masterKey)
            << name;
}

// Three versions on either side of two thresholds: the first shows neither part, the second only
// the data group, the third both.
INSTANTIATE_TEST_SUITE_P(Firmware, GsmWindowGates,
                         ::testing::Values(GateCase{"REV 11.002.006", false, false},
                                           GateCase{"REV 11.002.999", true, false},
                                           GateCase{"REV 11.003.000", true, true}));

TEST_F(GsmWindow, ALostLinkBringsTheWindowBackToDisconnected) {
    auto sim = StartSim();
    ASSERT_TRUE(sim);
    auto w = Open();
    ASSERT_TRUE(ConnectTo(*w, sim->PortName()));
    // Destroying the simulator after connecting leaves the port silent, so every later request
    // goes unanswered.
    sim.reset();
    w->SelectPage(TPage::Common);
    w->tbtnReadClick();
    // The device stays silent: the page read and then the polls fail, and
    // the thread that gives up clicks "Отключиться" through the queue.
    ASSERT_TRUE(WaitUntil(*w, [&] { return !w->Connected(); }));
    // Besides the flag, the link object itself is gone and the toolbar is back in its disconnected
    // state.
    EXPECT_EQ(w->Link(), nullptr);
    EXPECT_TRUE(w->findChild<QToolButton*>(QStringLiteral("tbtnConnect"))->isEnabled());
    EXPECT_FALSE(w->findChild<QToolButton*>(QStringLiteral("tbtnDisconnect"))->isEnabled());
}

TEST_F(GsmWindow, CancelWhileDiallingEndsTheThreadAndKeepsTheWindowDisconnected) {
    SimOptions o = LegacyRig::Options();
    // In milliseconds; no test waits anywhere near this long.
    o.dialDelayMs = 600000; // the call never comes
    const auto sim = StartSim(o);
    ASSERT_TRUE(sim);
    auto w = Open();
    // Cancels the splash after 300 ms of real time. The elapsed-time check below shows it was this
    // cancel, not the kRealWaitMs safety timer, that ended the attempt.
    w->splashCancelAfterMs = 300;
    QElapsedTimer t;
    t.start();
    EXPECT_FALSE(ConnectTo(*w, sim->PortName(), QStringLiteral("89001234567")));
    EXPECT_EQ(w->Link(), nullptr);
    EXPECT_LT(t.elapsed(), LegacyRig::kRealWaitMs);
    EXPECT_TRUE(w->findChild<QToolButton*>(QStringLiteral("tbtnConnect"))->isEnabled());
}

TEST_F(GsmWindow, ClosingWhileConnectedSaysFarewellBeforeSavingTheSettings) {
    const auto sim = StartSim();
    ASSERT_TRUE(sim);
    auto w = Open();
    ASSERT_TRUE(ConnectTo(*w, sim->PortName()));
    // Clearing the log leaves only the frames sent while the window closes.
    sim->ClearLog();
    w->close();
    // The link had already finished when SaveSettings ran, and the farewell frame +I1234 reached
    // the device before that.
    EXPECT_TRUE(w->linkEndedAtSave);
    EXPECT_TRUE(sim->ReceivedFrames().contains(QStringLiteral("+I1234")))
        << sim->ReceivedFrames().join(QLatin1Char(' ')).toStdString();
    const IniFile saved(File(QStringLiteral("current.ini")));
    // The port used for the connection is the one written to current.ini.
    EXPECT_EQ(saved.ReadString(QStringLiteral("Connect"), QStringLiteral("ComPort")),
              sim->PortName());
}

TEST_F(GsmWindow, TelephoneListKeepsFiveNewestFirstAndRoundTripsThroughTheFile) {
    auto w = Open();
    gsm::TdlgConnect& d = w->ConnectDialog();
    // Each OK click puts the typed number at the front of the list, so "1", "2", "3" end up as 3,
    // 2, 1.
    for (const char* phone : {"1", "2", "3"}) {
        d.SetPhone(QLatin1String(phone));
        d.OKBtnClick();
    }
    d.SetPhone(QStringLiteral("2")); // already there: not added twice
    d.OKBtnClick();
    EXPECT_EQ(d.Phones(), (QStringList{"3", "2", "1"}));
    w->SaveSettings(File(QStringLiteral("three.ini")));
    const IniFile ini(File(QStringLiteral("three.ini")));
    const QString c = QStringLiteral("Connect");
    // All five PhoneN keys are written even when fewer numbers exist, the missing ones as empty
    // strings.
    for (const auto& [key, value] : {std::pair{"Phone1", "3"},
                                     {"Phone2", "2"},
                                     {"Phone3", "1"},
                                     {"Phone4", ""},
                                     {"Phone5", ""}}) {
        EXPECT_TRUE(ini.ValueExists(c, QLatin1String(key))) << key;
        EXPECT_EQ(ini.ReadString(c, QLatin1String(key)), QLatin1String(value)) << key;
    }
    // The fresh window reads the file, while d still belongs to the first window, which then goes
    // on to take three more numbers.
    auto fresh = Open();
    fresh->LoadSettings(File(QStringLiteral("three.ini")));
    EXPECT_EQ(fresh->ConnectDialog().Phones(), (QStringList{"3", "2", "1"}));

    for (const char* phone : {"4", "5", "6"}) {
        d.SetPhone(QLatin1String(phone));
        d.OKBtnClick();
    }
    // After six distinct numbers the oldest, "1", has been dropped, leaving the five newest first.
    EXPECT_EQ(d.Phones(), (QStringList{"6", "5", "4", "3", "2"}));
}

TEST_F(GsmWindow, PortListDropsDownSortedWithTheFirstSelectedAndKeepsTypedNames) {
    gsm::TMainOptions o = Options();
    o.listPorts = [] { return QStringList{"/dev/ttyUSB0", "/dev/ttyS0"}; };
    TestWindow w(o);
    gsm::TdlgConnect& d = w.ConnectDialog();
    // A name typed by hand is not in the listed ports; the drop-down keeps it after them.
    d.SetPort(QStringLiteral("tcp://bench:4001"));
    d.ComPortsDropDown();
    // Dropping the list down selects the first sorted port, replacing the typed name in the edit.
    EXPECT_EQ(d.Port(), QStringLiteral("/dev/ttyS0"));
    EXPECT_EQ(PortItems(d), (QStringList{"/dev/ttyS0", "/dev/ttyUSB0", "tcp://bench:4001"}));
}

TEST_F(GsmWindow, DemoDeviceComesAfterTheRealPortsAndIsChosenOnlyWhenAsked) {
    // Builds one window without and one with selectDemo. The demo entry follows the real ports
    // either way and is the current port only in the second.
    for (const bool asked : {false, true}) {
        gsm::TMainOptions o = Options();
        o.startDemo = [](QString*) { return QString(); };
        o.selectDemo = asked;
        TestWindow w(o);
        EXPECT_EQ(PortItems(w.ConnectDialog()), (QStringList{"/dev/ttyS0", "Демо-устройство"}));
        EXPECT_EQ(w.ConnectDialog().Port(),
                  asked ? QStringLiteral("Демо-устройство") : QStringLiteral("/dev/ttyS0"));
    }
}

TEST_F(GsmWindow, LogSwitchedOnByTheFileWritesItsOpeningAndClosingLines) {
    {
        // Writes only Debug/Log=1 before the window opens, so logging is switched on by the file
        // alone.
        IniFile ini(File(QStringLiteral("current.ini")));
        ini.WriteString(QStringLiteral("Debug"), QStringLiteral("Log"), QStringLiteral("1"));
        ASSERT_TRUE(ini.Save());
    }
    auto w = Open();
    EXPECT_TRUE(w->Logging());
    EXPECT_TRUE(w->findChild<QAction*>(QStringLiteral("mnuLog"))->isChecked());
    w->close();
    QFile log(File(QStringLiteral("log.txt")));
    ASSERT_TRUE(log.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(log.readAll()); // the separators and stamps are ASCII
    // The test expects four such 81-character separators once the window has opened and closed the
    // log.
    EXPECT_EQ(text.count(QString(81, QLatin1Char('='))), 4);
    const IniFile saved(File(QStringLiteral("current.ini")));
    // Closing writes the logging state back, so it stays on for the next start.
    EXPECT_TRUE(saved.ReadBool(QStringLiteral("Debug"), QStringLiteral("Log"), false));
}

TEST_F(GsmWindow, LogThatCannotBeOpenedStaysOff) {
    ASSERT_TRUE(QDir(dir.path()).mkdir(QStringLiteral("log.txt"))); // a folder in its way
    auto w = Open();
    // The menu click tries to open log.txt, which the folder blocks; logging and the menu check
    // stay off.
    w->mnuLogClick();
    EXPECT_FALSE(w->Logging());
    EXPECT_FALSE(w->findChild<QAction*>(QStringLiteral("mnuLog"))->isChecked());
}

TEST_F(GsmWindow, WindowStateMissingOpensMaximisedAndSavedStateComesBack) {
    {
        auto w = Open();
        // No Windows.ini exists yet, so the first window opens maximised.
        EXPECT_TRUE(w->windowState() & Qt::WindowMaximized);
        w->setWindowState(Qt::WindowNoState);
        w->setGeometry(40, 50, 700, 500);
        w->close();
    }
    const IniFile ini(File(QStringLiteral("Windows.ini")));
    // The close stored the normal state and the 700 px width under Form1, and the next window
    // takes its size from them.
    EXPECT_FALSE(ini.ReadBool(QStringLiteral("Form1"), QStringLiteral("xForm.WindowState"), true));
    EXPECT_EQ(ini.ReadInteger(QStringLiteral("Form1"), QStringLiteral("xForm.Width"), 0), 700);
    auto again = Open();
    EXPECT_FALSE(again->windowState() & Qt::WindowMaximized);
    EXPECT_EQ(again->geometry().size(), QSize(700, 500));
}

} // namespace

namespace {

TEST_F(GsmWindow, FirstActivationAsksForAConnectionOnce) {
    gsm::TMainOptions o = Options();
    // The only window in these tests that asks for a connection by itself, on activation.
    o.connectOnStart = true;
    TestWindow w(o);
    int asked = 0;
    w.answerConnect = [&asked](gsm::TdlgConnect&) {
        ++asked;
        return QDialog::Rejected;
    };
    w.show();
    QApplication::setActiveWindow(&w);
    // The first activation runs the scripted dialog, which refuses.
    ASSERT_TRUE(WaitUntil(w, [&] { return asked == 1; }));
    QWidget other;
    other.show();
    QApplication::setActiveWindow(&other);
    QApplication::setActiveWindow(&w);
    // Two passes let the activation events from switching away and back be handled before the
    // count is checked: it must still be 1.
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
    EXPECT_EQ(asked, 1);
    EXPECT_FALSE(w.Connected());
}

} // namespace

namespace {

// Reads any named control on a page as text through gsm::ValueText. ItemText reads a combo's shown
// item instead of its value.
QString Text(TestWindow& w, TPage page, const char* name) {
    return gsm::ValueText(w.Page(page)->findChild<QWidget*>(QLatin1String(name)));
}

QString ItemText(TestWindow& w, TPage page, const char* name) {
    return w.Page(page)->findChild<QComboBox*>(QLatin1String(name))->currentText();
}

TEST_F(GsmWindow, FirstStartWithoutSettingsShowsTheLoadDefaults) {
    auto w = Open();
    EXPECT_EQ(Text(*w, TPage::Common, "etObjNum"), QStringLiteral("50"));
    for (const char* spin : {"se1400", "sePause", "se2300"})
        EXPECT_EQ(Text(*w, TPage::Common, spin), QStringLiteral("100")) << spin;
    for (const char* spin : {"seGSM", "seLine"})
        EXPECT_EQ(Text(*w, TPage::Common, spin), QStringLiteral("10")) << spin;
    for (const char* dial : {"etSIM1Phone", "etSIM2Phone"})
        EXPECT_EQ(Text(*w, TPage::GPRS, dial), QStringLiteral("*99#")) << dial;
    for (int n = 1; n <= 8; ++n) {
        const QByteArray num = QByteArray::number(n);
        EXPECT_EQ(Text(*w, TPage::Channels, "se" + num), QStringLiteral("1")) << n;
        EXPECT_EQ(ItemText(*w, TPage::Channels, "b" + num), QStringLiteral("Не используется")) << n;
        EXPECT_EQ(Text(*w, TPage::Channels, "d" + num), QStringLiteral("2")) << n;
        EXPECT_EQ(Text(*w, TPage::Channels, "e" + num), QStringLiteral("6")) << n;
    }
    for (int n = 1; n <= 5; ++n)
        EXPECT_EQ(Text(*w, TPage::Phones, "etPhone" + QByteArray::number(n)), QStringLiteral("  "));
    EXPECT_EQ(Text(*w, TPage::Debug, "Edit7"), QStringLiteral(" "));
}

TEST_F(GsmWindow, DefaultsOfOnePageFollowTheHintsNotTheLoadDefaults) {
    auto w = Open();
    w->SelectPage(TPage::Channels);
    // N1Click resets only the page on screen: d1 becomes 5 while the Common page keeps the load
    // default 50.
    w->N1Click();
    EXPECT_EQ(Text(*w, TPage::Channels, "d1"), QStringLiteral("5"));
    EXPECT_EQ(Text(*w, TPage::Channels, "e8"), QStringLiteral("6"));
    EXPECT_EQ(Text(*w, TPage::Common, "etObjNum"), QStringLiteral("50")) << "other pages keep";
    // After N2Click the Common page's number reads 0050, not the load default 50.
    w->N2Click();
    EXPECT_EQ(Text(*w, TPage::Common, "etObjNum"), QStringLiteral("0050"));
}

TEST_F(GsmWindow, SettingsRoundTripEveryPageInTheFileOrder) {
    auto w = Open();
    // ASSERT inside a lambda returns only from the lambda, but still marks the test failed with
    // the control's name.
    const auto set = [&](TPage page, const char* name, const QString& text) {
        ASSERT_TRUE(
            gsm::SetValueText(w->Page(page)->findChild<QWidget*>(QLatin1String(name)), text))
            << name;
    };
    set(TPage::Common, "etObjNum", QStringLiteral("0A17"));
    set(TPage::Common, "se2300", QStringLiteral("70"));
    set(TPage::Channels, "a3", QStringLiteral("+79001112233"));
    set(TPage::Channels, "b3", QStringLiteral("2"));
    set(TPage::GPRS, "etIP", QStringLiteral("10.1.2.3"));
    set(TPage::GPRS, "cb12", QStringLiteral("true"));
    set(TPage::Phones, "etPhone2", QStringLiteral("9161234567"));
    set(TPage::Sh, "cb3", QStringLiteral("2"));
    set(TPage::Sh, "etSMS", QStringLiteral("+79005556677"));
    set(TPage::Debug, "Edit3", QStringLiteral("+v"));
    const QString path = File(QStringLiteral("all.ini"));
    w->SaveSettings(path);

    const IniFile ini(path);
    // Sections appear in a fixed order, whichever order the values were set in.
    EXPECT_EQ(ini.Sections(), (QStringList{"Connect", "Debug", "Common", "EnPhones", "formSh",
                                           "GPRS", "Channels", "fDebug"}));
    auto fresh = Open();
    fresh->LoadSettings(path);
    // Each page's published values in the fresh window must equal the first window's, page by
    // page.
    for (TPage page :
         {TPage::Common, TPage::Channels, TPage::GPRS, TPage::Phones, TPage::Sh, TPage::Debug}) {
        TPageValues before, after;
        gsm::PublishValues(w->Page(page), before);
        gsm::PublishValues(fresh->Page(page), after);
        EXPECT_EQ(before.All(), after.All()) << FormName(page).toStdString();
    }
}

TEST_F(GsmWindow, BrokenSettingsFileGivesTheDefaultsForWhatItCannotRead) {
    {
        QFile f(File(QStringLiteral("current.ini")));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        // A mix of good keys, unparsable values, an empty value, an out-of-range value, a line
        // with no key and an unclosed section header.
        f.write("[Common]\r\nObjNum=0042\r\nSh1400=abc\r\nShGSM=\r\n"
                "[Channels]\r\nConnectType1=x\r\nWay2=99\r\nTryes3=7\r\n"
                "garbage line\r\n[GPRS\r\n");
    }
    auto w = Open();
    // A readable value is taken as written, while the unparsable and empty ones fall back to their
    // load defaults.
    EXPECT_EQ(Text(*w, TPage::Common, "etObjNum"), QStringLiteral("0042"));
    EXPECT_EQ(Text(*w, TPage::Common, "se1400"), QStringLiteral("100"));
    EXPECT_EQ(Text(*w, TPage::Common, "seGSM"), QStringLiteral("10"));
    EXPECT_EQ(ItemText(*w, TPage::Channels, "b1"), QStringLiteral("Не используется"));
    // Shown as the file holds it, not cut to the spin's range: its write refuses it (red label).
    EXPECT_EQ(Text(*w, TPage::Channels, "se2"), QStringLiteral("99"));
    EXPECT_EQ(Text(*w, TPage::Channels, "d3"), QStringLiteral("7"));
    EXPECT_EQ(Text(*w, TPage::GPRS, "etSIM1Phone"), QStringLiteral("*99#"));
    // No loops section: the edits keep their defaults, the boxes are cleared.
    EXPECT_EQ(Text(*w, TPage::Sh, "seCode1").size(), 3);
    EXPECT_EQ(Text(*w, TPage::Sh, "cbsh1"), QStringLiteral("false"));
}

TEST_F(GsmWindow, HistoryReadWhileDisconnectedClearsTheGrid) {
    auto w = Open();
    auto* grid = Control<QTableWidget>(*w, TPage::History, "StringGrid1");
    // Puts text in the grid and enables the backward button so the read's clearing can be seen.
    grid->setItem(5, 8, new QTableWidgetItem(QStringLiteral("3130 01 001")));
    Control<QPushButton>(*w, TPage::History, "btnBackward")->setEnabled(true);
    w->SelectPage(TPage::History);
    w->tbtnReadClick();
    // The cell is either gone or empty, the header cell keeps its text and paging back is
    // disabled.
    EXPECT_TRUE(!grid->item(5, 8) || grid->item(5, 8)->text().isEmpty());
    EXPECT_EQ(grid->item(0, 0)->text(), QStringLiteral("№"));
    EXPECT_FALSE(Control<QPushButton>(*w, TPage::History, "btnBackward")->isEnabled());
}

TEST_F(GsmWindow, ReadAllRefusesOtherCommandsEndsOnItsLastPageAndWriteAllSendsThem) {
    const auto sim = StartSim();
    ASSERT_TRUE(sim);
    auto w = Open();
    ASSERT_TRUE(ConnectTo(*w, sim->PortName()));
    w->SelectPage(TPage::GPRS);
    // The read-all starts on GPRS. The three clicks after it are refused while it runs.
    w->tbtnReadAllClick();
    // While it runs, the other page commands are refused: a write queued now
    // would send what the read has just cleared.
    w->tbtnWriteClick();
    w->tbtnReadClick();
    w->tbtnWriteAllClick();
    ASSERT_TRUE(WaitUntil(
        *w, [&] { return w->CurrentRequest() == 0 && !Text(*w, TPage::GPRS, "etIP").isEmpty(); }));
    // No +O frame carrying data reached the device, so neither write was queued.
    for (const QString& frame : sim->ReceivedFrames())
        EXPECT_FALSE(frame.startsWith(QStringLiteral("+O")) && frame.size() > 2)
            << "a write went out: " << frame.toStdString();
    // The pages the read went through were brought forward in turn; the last
    // is the one on screen, in the tree, and the one the next command acts on.
    const auto* client = w->findChild<QStackedWidget*>(QStringLiteral("mpanel"));
    // The stacked widget, the tree's current node and the device's current page all agree once the
    // read-all ends.
    EXPECT_EQ(client->currentWidget(), w->Page(w->Device().CurrentPage()));
    const QTreeWidgetItem* node = w->findChild<QTreeWidget*>(QStringLiteral("tv1"))->currentItem();
    ASSERT_TRUE(node);
    EXPECT_EQ(static_cast<TPage>(node->data(0, Qt::UserRole).toInt()), w->Device().CurrentPage());
    // Exactly one of these six pages is visible within the stacked widget.
    int visible = 0;
    for (TPage page :
         {TPage::Common, TPage::Channels, TPage::GPRS, TPage::Phones, TPage::History, TPage::Sh})
        visible += w->Page(page)->isVisibleTo(client);
    EXPECT_EQ(visible, 1);
    // The device's engineering numbers are blank: the read put them back as two blanks.
    EXPECT_EQ(Text(*w, TPage::Phones, "etPhone5"), QStringLiteral("  "));
    EXPECT_EQ(Text(*w, TPage::Common, "etObjNum"), QStringLiteral("0050"));
    // One changed value must reach the device when everything is written.
    gsm::SetValueText(Control<QWidget>(*w, TPage::GPRS, "etIP"), QStringLiteral("10.9.8.7"));
    sim->ClearLog();
    w->tbtnWriteAllClick();
    ASSERT_TRUE(WaitUntil(*w, [&] { return w->IndicatorColour() == QColor(Qt::blue); }));
    bool sentIp = false;
    for (const QString& frame : sim->ReceivedFrames())
        sentIp = sentIp || frame.contains(QStringLiteral("10.9.8.7"));
    EXPECT_TRUE(sentIp) << sim->ReceivedFrames().join(QLatin1Char(' ')).toStdString();
}

} // namespace

namespace {

// A message box is modal: while it is open its own event loop must keep
// taking the output queue, or the link thread stalls on the full ring.
class ModalMessageWindow : public TestWindow {
public:
    using TestWindow::TestWindow;
    // A hook run once, inside the first ShowMessage. std::exchange empties it before calling, so
    // the nested second message does not start another producer.
    std::function<void()> whileOpen;

protected:
    void ShowMessage(const QString& text) override {
        TestWindow::ShowMessage(text);
        if (whileOpen)
            std::exchange(whileOpen, nullptr)();
    }
};

TEST_F(GsmWindow, QueueDrainsWhileAMessageBoxIsOpen) {
    ModalMessageWindow w(Options());
    // Three times the ring's slot count, so the producer can finish only if the queue is drained
    // while the box's own loop runs.
    constexpr int kPosts = 3 * TOutArray::kSlots;
    std::atomic<int> posted{0};
    std::atomic<bool> finished{false};
    std::thread link; // stands in for the link thread, the queue's one producer
    bool doneWhileOpen = false;
    // Stands for an open modal box: it starts the producer, then runs a nested event loop that
    // quits once the producer finishes or after 5 s.
    w.whileOpen = [&] {
        link = std::thread([&] {
            for (int i = 0; i < kPosts; ++i) {
                w.OutQueue().AddMemoLine(QStringLiteral("line %1").arg(i), false, false);
                ++posted;
            }
            w.OutQueue().AddMessage(QStringLiteral("second")); // while the first is open
            finished = true;
        });
        QEventLoop box;
        QTimer poll;
        QElapsedTimer open;
        open.start();
        QObject::connect(&poll, &QTimer::timeout, &box, [&] {
            if (finished || open.elapsed() > 5000)
                box.quit();
        });
        poll.start(5);
        box.exec();
        doneWhileOpen = finished;
    };
    w.OutQueue().AddMessage(QStringLiteral("first"));
    // Delivers "first", whose ShowMessage starts the producer and the nested loop. By the time
    // this returns the thread is running.
    w.Timer1Timer();
    ASSERT_TRUE(link.joinable());
    while (!finished) // a stalled producer is let finish, so the test can end
        w.Timer1Timer();
    link.join();
    // One more pass delivers "second", after the first box has closed.
    w.Timer1Timer();
    EXPECT_TRUE(doneWhileOpen) << "the link thread stalled at " << posted.load() << " posts";
    EXPECT_EQ(w.messages, (QStringList{"first", "second"})) << "one box after the other";
}

TEST_F(GsmWindow, TelephoneListLoadsEveryNumberSavedOnce) {
    auto w = Open();
    {
        IniFile ini(File(QStringLiteral("seven.ini")));
        // Seven numbers, two more than the dialog keeps from clicks.
        for (int n = 1; n <= 7; ++n)
            ini.WriteString(QStringLiteral("Connect"), QStringLiteral("Phone%1").arg(n),
                            QString::number(n * 11));
        ASSERT_TRUE(ini.Save());
    }
    const QStringList seven = {"11", "22", "33", "44", "55", "66", "77"};
    // Loading keeps all seven numbers, and loading the same file again adds no duplicates.
    w->LoadSettings(File(QStringLiteral("seven.ini")));
    EXPECT_EQ(w->ConnectDialog().Phones(), seven);
    w->LoadSettings(File(QStringLiteral("seven.ini")));
    EXPECT_EQ(w->ConnectDialog().Phones(), seven) << "a second load adds no duplicates";
    w->SaveSettings(File(QStringLiteral("again.ini")));
    auto fresh = Open();
    fresh->LoadSettings(File(QStringLiteral("again.ini")));
    EXPECT_EQ(fresh->ConnectDialog().Phones(), seven);
}

TEST_F(GsmWindow, LoadingAnUnreadableOrForeignFileSaysSoAndKeepsThePages) {
    ASSERT_TRUE(QDir(dir.path()).mkdir(QStringLiteral("folder.ini")));
    {
        QFile f(File(QStringLiteral("foreign.ini")));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("[Other]\r\nx=1\r\n");
    }
    // A folder in the file's place, a file with only an unknown section, and a file that does not
    // exist. Each gives one error naming the file and leaves both pages as set.
    for (const char* name : {"folder.ini", "foreign.ini", "missing.ini"}) {
        auto w = Open();
        ASSERT_TRUE(gsm::SetValueText(Control<QWidget>(*w, TPage::Common, "etObjNum"),
                                      QStringLiteral("0A17")));
        ASSERT_TRUE(
            gsm::SetValueText(Control<QWidget>(*w, TPage::Channels, "d4"), QStringLiteral("9")));
        w->mnuLoadClick(File(QLatin1String(name)));
        EXPECT_EQ(Text(*w, TPage::Common, "etObjNum"), QStringLiteral("0A17")) << name;
        EXPECT_EQ(Text(*w, TPage::Channels, "d4"), QStringLiteral("9")) << name;
        ASSERT_EQ(w->errors.size(), 1) << name;
        EXPECT_TRUE(w->errors[0].contains(QLatin1String(name))) << w->errors[0].toStdString();
    }
}

TEST_F(GsmWindow, FailedSaveOfTheSettingsAtExitIsReported) {
    // Saving current.ini at close fails on the folder, and the window reports it as exactly one
    // error naming the file.
    ASSERT_TRUE(QDir(dir.path()).mkdir(QStringLiteral("current.ini"))); // a folder in its way
    auto w = Open();
    w->close();
    ASSERT_EQ(w->errors.size(), 1);
    EXPECT_TRUE(w->errors[0].contains(QStringLiteral("current.ini"))) << w->errors[0].toStdString();
}

} // namespace

namespace {

// Values past the window's typing limits, still legal for the device, come
// back from a read-all and write-all through the window unchanged.
TEST_F(GsmWindow, ReadAllThenWriteAllKeepsValuesPastTheTypingLimits) {
    const auto sim = StartSim();
    ASSERT_TRUE(sim);
    const std::pair<const char*, const char*> values[] = {
        {"z01", "12345678901234"},          // ten digits typed
        {"l", "+7900123456789"},            // twelve typed
        {"W", "00FF14"},                    // 0, 2550 and 200 ms: 10 to 200 typed
        {"R", "00FF"},                      // 0 and 255: 10 to 255 typed
        {"h00", "F1020000060089001234567"}, // direction 15: 1 to 8 typed
    };
    // Sets the device's stored values directly, around the window's typing limits.
    sim->WithLegacyDevice([&](LegacyDevice& d) {
        for (const auto& [word, value] : values)
            d.SetValue(QLatin1String(word), QLatin1String(value));
    });
    auto w = Open();
    ASSERT_TRUE(ConnectTo(*w, sim->PortName()));
    // The read-all and the write-all are both awaited through the completion messages they show.
    w->tbtnReadAllClick();
    ASSERT_TRUE(WaitUntil(*w, [&] {
        return w->messages.contains(QStringLiteral("Чтение всех параметров завершено!"));
    }));
    w->tbtnWriteAllClick();
    ASSERT_TRUE(WaitUntil(*w, [&] {
        return w->messages.contains(QStringLiteral("Запись всех параметров завершена!"));
    }));
    // After the round trip the device holds every value exactly as set.
    sim->WithLegacyDevice([&](LegacyDevice& d) {
        for (const auto& [word, value] : values)
            EXPECT_EQ(d.Value(QLatin1String(word)), QLatin1String(value)) << word;
    });
}

} // namespace
