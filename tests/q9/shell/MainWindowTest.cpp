/*
 * Drives the main window and its page controller against a scripted device on a fake serial cable.
 * The tests cover toolbar and menu states, captions, page order, the busy state, the errors
 * window, read-all and write-all, the compact-firmware write, link failures and disconnecting.
 * They also cover loading and saving settings, current.ini, saving the log, the message file and
 * closing during a command. MainRig optionally writes current.ini first, then builds the window in
 * a temporary folder. Connect sets the answer script, opens a fake port whose responder records
 * every frame and queues the scripted reply, wraps the port in a cable link, attaches it and
 * clears the handshake frames. AddPageSequence replaces a page's read and write operations with
 * one that reads a single word, so tests see exactly which frames a command sent.
 */
#include "common/Cp1251.h"
#include "common/IniFile.h"
#include "common/MsgFile.h"
#include "q9/link/ComPortWorker.h"
#include "q9/link/Exceptions.h"
#include "q9/pages/fCommon.h"
#include "q9/shell/VQ9FormsController.h"
#include "q9/shell/fMain.h"

#include "support/FakeSerialPort.h"
#include "support/RecordingDialogs.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QLabel>
#include <QPushButton>
#include <QFile>
#include <QLineEdit>
#include <QMenu>
#include <QProgressBar>
#include <QTemporaryDir>
#include <QToolBar>
#include <QTreeWidget>

#include <gtest/gtest.h>

namespace {

// The update key given to the window; a current.ini whose [Update] UpdatePanelVersion equals it
// shows the update menu.
constexpr char kUpdateKey[] = "vkflsh";

// The main window with its page controller in a temporary program folder, and
// a scripted device on a fake cable that answers every frame.
struct MainRig {
    QTemporaryDir dir;
    RecordingDialogs dialogs;
    FakeClock clock;
    std::unique_ptr<FakeSerialPort> ownedPort;  // outlives the link that uses it
    FakeSerialPort* port = nullptr;
    std::unique_ptr<TFormMain> window;
    TVQ9FormsController* c = nullptr;
    // Frames written to the port, in order, as Latin-1 text; Connect clears them after the
    // handshake.
    QStringList frames;
    // The default script answers the version and panel type requests and replies with a plain OK
    // to any other frame; tests replace it to script errors.
    std::function<QByteArray(const QByteArray&)> answer = [](const QByteArray& frame) {
        return frame == "+v\r" ? QByteArray(">REV 11.004.335\r\nOK\r\n")
               : frame == "+typepan\r" ? QByteArray(">C7\r\nOK\r\n")
                                       : QByteArray("\r\nOK\r\n");
    };

    explicit MainRig(const QByteArray& currentIni = {}) {
        // The file is written before the window is built, so the window finds it when it starts.
        if (!currentIni.isEmpty())
            WriteFile("current.ini", currentIni);
        window = std::make_unique<TFormMain>(dialogs, Folder(), kUpdateKey);
        window->SetController(std::make_unique<TVQ9FormsController>(*window, dialogs, Folder()));
        c = window->Controller();
    }
    QString Folder() const { return dir.path() + "/"; }
    void WriteFile(const QString& name, const QByteArray& bytes) {
        QFile f(dir.filePath(name));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    }
    QByteArray ReadFile(const QString& name) {
        QFile f(dir.filePath(name));
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    bool Connect(const char* version = "REV 11.004.335") {
        const QByteArray v = version;
        // The version is captured by value so the script keeps it after Connect returns.
        answer = [v](const QByteArray& frame) {
            return frame == "+v\r" ? ">" + v + "\r\nOK\r\n"
                   : frame == "+typepan\r" ? QByteArray(">C7\r\nOK\r\n")
                                           : QByteArray("\r\nOK\r\n");
        };
        ownedPort = std::make_unique<FakeSerialPort>(clock);
        port = ownedPort.get();
        // Each frame is recorded and its reply queued with a delay of 10 on the fake clock; an
        // empty reply queues nothing.
        port->SetResponder([this](const QByteArray& frame) {
            frames << QString::fromLatin1(frame);
            const QByteArray reply = answer(frame);
            if (!reply.isEmpty())
                port->QueueInput(reply, 10);
        });
        // The link gets only a forwarding wrapper while the rig owns the port, so the port can
        // still be inspected, for example with IsOpen, after the link is gone.
        auto link = std::make_unique<TComPortWorker>(true, std::make_unique<ForwardingPort>(*port), clock);
        link->OpenPort("ttyFAKE");
        const bool ok = c->AttachDevice(std::move(link), "1234", false);
        c->SetConnected(ok);
        frames.clear();
        return ok;
    }
    // Registers a page sequence that reads one word per page and reports it.
    void AddPageSequence(const char* pageClass, const char* word,
                         std::function<void(TDeviceController&)> extra = {}) {
        const QString w = word;
        // The same operation serves both reading and writing. A failed read records an error for
        // the word, and the extra step runs whether or not the read succeeded.
        auto op = [w, extra](TDeviceController& dc, QObject&) {
            QString value;
            if (!dc.Device().ReadParam(w, value))
                dc.AddReadError(w);
            if (extra)
                extra(dc);
        };
        // Any earlier registration for the class is removed first, and the firmware check accepts
        // every firmware.
        c->PageOperations().Remove(pageClass);
        c->PageOperations().Add(pageClass, [](const Firmware&) { return true; }, op, op);
    }
    QString CurrentNodeText() const {
        return window->tv1->currentItem() ? window->tv1->currentItem()->text(0) : QString();
    }
};

struct ActionState {
    const char* name;
    bool disconnected;
};

} // namespace

TEST(MainWindow, ToolBarAndMenuStatesFollowTheConnection) {
    MainRig r;
    TFormMain& w = *r.window;
    const std::vector<std::pair<QAction*, bool>> states = {
        {w.tbConnect, true},     {w.tbDisconnect, false}, {w.tbRead, false},
        {w.tbReadAll, false},    {w.tbWrite, false},      {w.tbWriteAll, false},
        {w.tbDefault, false},    {w.tbDefaultAll, false}, {w.mnuExit, true},
        {w.mnuConnect, true},    {w.mnuDisconnect, false}, {w.mnuRead, false},
        {w.mnuWrite, false},     {w.mnuReadAll, false},   {w.mnuWriteAll, false},
        {w.mnuReboot, false},    {w.mnuSave, true},       {w.mnuLoad, true},
        {w.mnuDefault, false},   {w.mnuDefaultAll, false}, {w.mnuAbout, true},
    };
    for (const auto& [action, initially] : states)
        EXPECT_EQ(action->isEnabled(), initially) << action->objectName().toStdString();

    ASSERT_TRUE(r.Connect());
    // After connecting, every action flips its starting state except exit, save, load and about,
    // which stay on in both states.
    for (const auto& [action, initially] : states) {
        const bool alwaysOn = action == w.mnuExit || action == w.mnuSave || action == w.mnuLoad ||
                              action == w.mnuAbout;
        EXPECT_EQ(action->isEnabled(), alwaysOn ? true : !initially)
            << action->objectName().toStdString();
    }
    EXPECT_FALSE(w.mnuUpdateFromFile->isVisible());
}

TEST(MainWindow, ToolBarCaptionsHintsAndShortcuts) {
    MainRig r;
    TFormMain& w = *r.window;
    EXPECT_TRUE(w.windowTitle().startsWith("Программа настройки ВЕЛКОР GSM-Q9 v."));
    EXPECT_EQ(w.tbRead->text(), "Прочитать");
    EXPECT_EQ(w.tbRead->toolTip(), "Прочитать настройки с данной страницы");
    EXPECT_EQ(w.tbDefaultAll->toolTip(), "Все настройки по умолчанию");
    EXPECT_EQ(w.mnuReadAll->shortcut(), QKeySequence("Ctrl+Shift+R"));
    EXPECT_EQ(w.mnuLoad->shortcut(), QKeySequence("Ctrl+L"));
    EXPECT_EQ(w.mnuAbout->shortcut(), QKeySequence(Qt::Key_F1));
    EXPECT_EQ(w.StatusPanelText(0), "Com");
    EXPECT_EQ(w.StatusPanelText(1), "Версия");
    EXPECT_EQ(w.statusPanels[3]->width(), 300);
    // The eight buttons in three groups, then the comparison with a file.
    EXPECT_EQ(w.ToolBar()->actions().size(), 8 + 3 + 2);
    EXPECT_EQ(w.ToolBar()->actions().back(), w.tbCompare);
    EXPECT_EQ(w.mnuSettings->actions().back(), w.mnuCompare);
    EXPECT_EQ(w.mnuCompare->text(), "Сравнить с файлом…");
}

TEST(MainWindow, PageTreeHoldsTheSevenPagesInOrder) {
    MainRig r;
    QStringList captions;
    for (int i = 0; i < r.window->tv1->topLevelItemCount(); ++i)
        captions << r.window->tv1->topLevelItem(i)->text(0);
    EXPECT_EQ(captions, (QStringList{"Общие настройки", "Системные события", "Настройка GPRS",
                                     "Каналы связи", "Шлейфы", "Инженерные номера", "История"}));
    EXPECT_EQ(r.c->CurrentIndex(), 0);
    // Index 4 is the fifth caption, the loops page, and setting the tree's current item is enough
    // to change the controller's page.
    r.window->tv1->setCurrentItem(r.window->tv1->topLevelItem(4));
    EXPECT_EQ(r.c->CurrentPage()->objectName(), "FormLoops");
}

TEST(MainWindow, BusyFrameDisablesAndRestoresEverything) {
    MainRig r;
    ASSERT_TRUE(r.Connect());
    TFormMain& w = *r.window;
    w.tbWrite->setEnabled(false);  // a remembered state that differs from the rest
    r.c->BeginOperation();
    EXPECT_FALSE(w.tv1->isEnabled());
    EXPECT_FALSE(w.ToolBar()->isEnabled());
    for (QAction* a : {w.tbRead, w.tbWrite, w.tbReadAll, w.tbWriteAll, w.tbConnect,
                       w.tbDisconnect, w.tbDefault, w.tbDefaultAll})
        EXPECT_FALSE(a->isEnabled());
    for (QMenu* m : w.TopMenus())
        EXPECT_FALSE(m->menuAction()->isEnabled());
    r.c->EndOperation();
    EXPECT_TRUE(w.tv1->isEnabled());
    EXPECT_TRUE(w.ToolBar()->isEnabled());
    // EndOperation puts back each action's state from before BeginOperation rather than enabling
    // everything: write stays off as it was set, and connect stays off while connected.
    EXPECT_TRUE(w.tbRead->isEnabled());
    EXPECT_FALSE(w.tbWrite->isEnabled());
    EXPECT_FALSE(w.tbConnect->isEnabled());
    for (QMenu* m : w.TopMenus())
        EXPECT_TRUE(m->menuAction()->isEnabled());
}

TEST(MainWindow, ErrorsWindowOnlyAfterACommandWithErrors) {
    MainRig r;
    ASSERT_TRUE(r.Connect());
    r.AddPageSequence("TFormCommon", "o");
    // The first read gets OK, so only its one frame is sent and no errors window appears.
    r.c->ReadCurrentPage();
    EXPECT_TRUE(r.dialogs.errorWindows.empty());
    EXPECT_EQ(r.frames, QStringList{"+o\r"});

    r.answer = [](const QByteArray& frame) {
        return frame == "+o\r" ? QByteArray("ERROR\r\n") : QByteArray("OK\r\n");
    };
    // Now the word gets ERROR, and one errors window lists the failed parameter.
    r.c->ReadCurrentPage();
    ASSERT_EQ(r.dialogs.errorWindows.size(), 1u);
    EXPECT_EQ(r.dialogs.errorWindows[0], QStringList{"Ошибка при чтении параметра \"o\""});
}

TEST(MainWindow, ReadAllEndsOnTheHistoryPage) {
    MainRig r;
    ASSERT_TRUE(r.Connect());
    const char* classes[] = {"TFormCommon", "TformATests", "TformGPRS", "TformWays",
                             "TFormLoops", "TFormEnNumber", "TFormHistory"};
    const char* words[] = {"o", "pwlog", "IPadr", "JDIR", "X", "enaing", "point"};
    for (int i = 0; i < 7; ++i)
        r.AddPageSequence(classes[i], words[i]);
    // Pages are read in tree order and the selection ends on the last page, the history page.
    r.c->ReadAllPages();
    EXPECT_EQ(r.frames, (QStringList{"+o\r", "+pwlog\r", "+IPadr\r", "+JDIR\r", "+X\r",
                                     "+enaing\r", "+point\r"}));
    EXPECT_TRUE(r.dialogs.errorWindows.empty());
    EXPECT_EQ(r.CurrentNodeText(), "История");
    EXPECT_TRUE(r.window->tv1->isEnabled());
}

TEST(MainWindow, WriteAllStopsAtAFailingPageAndShowsWhatWasCollected) {
    MainRig r;
    ASSERT_TRUE(r.Connect());
    // Every frame now fails. GPRS also throws an ordinary exception after its read, which stops
    // the run before Ways: three pages times three tries gives nine frames. The errors from all
    // three pages are shown in one window, and the tree is left on the GPRS page.
    r.answer = [](const QByteArray&) { return QByteArray("ERROR\r\n"); };
    r.AddPageSequence("TFormCommon", "o");
    r.AddPageSequence("TformATests", "pwlog");
    r.AddPageSequence("TformGPRS", "IPadr", [](TDeviceController&) {
        throw TException("page failed");  // not a link failure
    });
    r.AddPageSequence("TformWays", "JDIR");
    r.c->WriteAllPages();
    EXPECT_EQ(r.frames.size(), 9);  // three pages, each word tried three times
    EXPECT_FALSE(r.frames.contains("+JDIR\r"));
    ASSERT_EQ(r.dialogs.errorWindows.size(), 1u);
    EXPECT_EQ(r.dialogs.errorWindows[0],
              (QStringList{"Ошибка при чтении параметра \"o\"", "Ошибка при чтении параметра \"pwlog\"",
                           "Ошибка при чтении параметра \"IPadr\""}));
    EXPECT_EQ(r.CurrentNodeText(), "Настройка GPRS");
    // Write remains available, so an ordinary page exception does not end the connection.
    EXPECT_TRUE(r.window->tbWrite->isEnabled());
}

TEST(MainWindow, CompactWriteCommitsToEepromAfterThePageEvenWhenItFails) {
    for (bool pageFails : {false, true}) {
        SCOPED_TRACE(pageFails);
        MainRig r;
        // On compact firmware the page write is followed by "+J" both when the page finishes and
        // when it throws a stop exception.
        ASSERT_TRUE(r.Connect("REV 11.002.041"));
        r.AddPageSequence("TFormCommon", "O", [pageFails](TDeviceController&) {
            if (pageFails)
                throw TStopException();
        });
        r.c->WriteCurrentPage();
        EXPECT_EQ(r.frames, (QStringList{"+O\r", "+J\r"}));
    }
}

TEST(MainWindow, LinkFailureDuringACommandDisconnectsWithoutErrorsWindow) {
    MainRig r;
    ASSERT_TRUE(r.Connect());
    // A modem exception counts as a link failure. The collected error is not shown, the controller
    // and link are released, and connect is available again.
    r.AddPageSequence("TFormCommon", "o", [](TDeviceController& dc) {
        dc.AddReadError("x");
        throw TModemException("NO CARRIER");
    });
    r.c->ReadCurrentPage();
    EXPECT_TRUE(r.dialogs.errorWindows.empty());
    EXPECT_EQ(r.c->DeviceController(), nullptr);
    EXPECT_EQ(r.c->Link(), nullptr);
    EXPECT_TRUE(r.window->tbConnect->isEnabled());
    EXPECT_TRUE(r.window->tv1->isEnabled());
    // The cable link tried to restart the device before letting go.
    EXPECT_EQ(r.frames.mid(1), QStringList{"+reset\r"});
}

TEST(MainWindow, DisconnectRebootsACableDeviceThenClosesThePort) {
    MainRig r;
    ASSERT_TRUE(r.Connect());
    // Disconnecting sends "+reset" before the port is closed.
    r.window->tbDisconnect->trigger();
    EXPECT_EQ(r.frames, QStringList{"+reset\r"});
    EXPECT_FALSE(r.port->IsOpen());
    EXPECT_EQ(r.c->Link(), nullptr);
    EXPECT_TRUE(r.window->tbConnect->isEnabled());
}

TEST(MainWindow, LoadWhileDisconnectedChangesFieldsAndSendsNothing) {
    MainRig r;
    auto* edit = static_cast<TFormCommon*>(r.c->CurrentPage())->etO;
    r.WriteFile("settings.txt", "[FormCommon]\r\netO=4321\r\n");
    // The recording dialogs supply the chosen file name in place of a file chooser.
    r.dialogs.fileName = r.dir.filePath("settings.txt");
    r.window->mnuLoad->trigger();
    EXPECT_EQ(edit->text(), "4321");
    EXPECT_TRUE(r.frames.isEmpty());
    EXPECT_EQ(r.c->Link(), nullptr);

    edit->setText("7777");
    r.dialogs.fileName = r.dir.filePath("saved.txt");
    r.window->mnuSave->trigger();
    // Save writes the edited field back under the same section and key that load read.
    EXPECT_EQ(IniFile(r.dialogs.fileName).ReadString("FormCommon", "etO"), "7777");
}

TEST(MainWindow, CurrentIniKeepsForeignSectionsAndUnlocksTheUpdateMenu) {
    const QByteArray ini = "[Update]\r\nUpdatePanelVersion=vkflsh\r\n"
                           "[FormConnect]\r\ncbPort=1\r\nDialPhone1=+79001234567\r\n";
    // The sections already in the file must come back unchanged at the start of the saved file,
    // followed by page values such as etO.
    MainRig r(ini);
    EXPECT_TRUE(r.window->UpdateMenuUnlocked());
    EXPECT_TRUE(r.window->mnuUpdateFromFile->isVisible());
    EXPECT_FALSE(r.window->progressBar->isHidden());
    static_cast<TFormCommon*>(r.c->CurrentPage())->etO->setText("0A0B");
    r.window->close();  // saves the pages to current.ini
    // Closing releases the controller and writes current.ini.
    EXPECT_EQ(r.window->Controller(), nullptr);
    const QByteArray saved = r.ReadFile("current.ini");
    EXPECT_TRUE(saved.startsWith(ini)) << saved.toStdString();
    EXPECT_TRUE(saved.contains("\r\netO=0A0B\r\n"));
}

TEST(MainWindow, UpdateMenuStaysHiddenWithoutTheKey) {
    // No file, the wrong key, and the right key in the wrong section all keep the menu and the
    // progress bar hidden.
    for (const QByteArray& ini : {QByteArray(), QByteArray("[Update]\r\nUpdatePanelVersion=other\r\n"),
                                  QByteArray("[Other]\r\nUpdatePanelVersion=vkflsh\r\n")}) {
        MainRig r(ini);
        EXPECT_TRUE(!r.window->mnuUpdateFromFile->isVisible());
        EXPECT_TRUE(r.window->progressBar->isHidden());
    }
}

TEST(MainWindow, SavedLogIndentsChildLinesWithATab) {
    MainRig r;
    r.c->Log()->AddText("Читаем версию");
    r.c->Log()->AddDetail(">>>>", ">REV 11.004.335\r\nOK\r\n", logcolor::Magenta);
    r.c->Log()->AddList("Список", {"один", "два"}, logcolor::Black);
    r.dialogs.fileName = r.dir.filePath("log.txt");
    r.window->btnSaveLog->click();
    // The saved log is CP1251 bytes with CRLF line ends and a tab before each child line; the
    // reply's CRLFs become spaces there just as they do in the tree.
    EXPECT_EQ(r.ReadFile("log.txt"),
              cp1251::encode("Читаем версию\r\n>>>>\r\n\t>REV 11.004.335 OK \r\nСписок\r\n\tодин\r\n\tдва\r\n"));
}

TEST(MainWindow, MissingMessageFileWarnsAndLeavesAnEmptyTable) {
    MainRig r;
    // The fresh folder has no Messages.txt, so exactly one warning names it and the table exists
    // with no rows.
    ASSERT_NE(r.window->MsgFile(), nullptr);
    EXPECT_EQ(r.window->MsgFile()->RowCount(), 0);
    ASSERT_EQ(r.dialogs.warnings.size(), 1);
    EXPECT_TRUE(r.dialogs.warnings[0].contains("Messages.txt"));
}

TEST(MainWindow, ClosingDuringACommandStopsItAndClosesAfterwards) {
    MainRig r;
    ASSERT_TRUE(r.Connect());
    bool closedInside = true;
    r.AddPageSequence("TformGPRS", "IPadr", [&](TDeviceController& dc) {
        dc.ProgressStart(2);
        // Closing inside the command returns false and only asks for a stop. ProgressStep then
        // ends the page before "never" is written, and the window closes and saves once events are
        // processed after the command.
        closedInside = r.window->close();  // the user's click, seen while the page waits
        dc.ProgressStep();                 // stops here, as "Отмена" does
        dc.Device().WriteParam("never");
    });
    // Index 2 selects the GPRS page so that this sequence is the one that runs.
    r.window->tv1->setCurrentItem(r.window->tv1->topLevelItem(2));
    r.c->ReadCurrentPage();
    EXPECT_FALSE(closedInside);
    EXPECT_FALSE(r.frames.contains("+never\r"));
    ASSERT_NE(r.window->Controller(), nullptr);  // alive until the command has ended
    QCoreApplication::processEvents();
    EXPECT_EQ(r.window->Controller(), nullptr);  // then the window closed and saved
    EXPECT_FALSE(r.ReadFile("current.ini").isEmpty());
}

TEST(MainWindow, LineThatFailsEvenForTheRestartStillDisconnects) {
    MainRig r;
    ASSERT_TRUE(r.Connect());
    // From here on every write fails, including the "+reset" sent while disconnecting; the
    // controller must still let go of the device.
    r.port->FailWritesWith("Input/output error");
    r.AddPageSequence("TFormCommon", "o");
    r.c->ReadCurrentPage();  // the read fails, and so does the restart on the way out
    EXPECT_EQ(r.c->DeviceController(), nullptr);
    EXPECT_EQ(r.c->Link(), nullptr);
    EXPECT_TRUE(r.window->tbConnect->isEnabled());
}

TEST(MainWindow, TerminalLinkFailureDisconnects) {
    MainRig r;
    ASSERT_TRUE(r.Connect());
    EXPECT_TRUE(r.window->SendTerminalCommand("+v"));
    r.port->FailWritesWith("Input/output error");
    // After a failed write the window disconnects, so later commands find no device and return
    // false.
    EXPECT_FALSE(r.window->SendTerminalCommand("+v"));
    EXPECT_EQ(r.c->DeviceController(), nullptr);
    EXPECT_FALSE(r.window->SendTerminalCommand("+v"));  // nothing to send to now
}
