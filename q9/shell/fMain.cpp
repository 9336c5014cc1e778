/*
 * Builds the main window's extra menu items, tool-bar button, poll timer, status-bar progress bar
 * and terminal shortcut. It also autoscrolls the log. SetController binds every command to the
 * page controller through a context object the window owns, so old bindings die with a replaced
 * controller. The TControllerHost methods let the controller drive the poll timer, status panels,
 * cursor, warnings and progress windows. Closing waits for a running command: closeEvent cancels
 * the command, and OperationFinished closes again once it ends. The destructor and closeEvent
 * release the update busy scope and the command context before the controller.
 */
#include "q9/shell/fMain.h"

#include "common/IniFile.h"
#include "q9/forms/Dialogs.h"
#include "q9/forms/fAbout.h"
#include "q9/forms/fProgress.h"
#include "q9/forms/fTerminal.h"
#include "q9/history/fATests.h"
#include "q9/link/Exceptions.h"
#include "q9/shell/VQ9FormsController.h"
#include "q9/update/fUpdateIns.h"

#include <QApplication>
#include <QCloseEvent>
#include <QLabel>
#include <QMenu>
#include <QProgressBar>
#include <QPushButton>
#include <QShortcut>
#include <QCheckBox>
#include <QStatusBar>
#include <QStyle>
#include <QToolBar>
#include <QTreeWidget>

TFormMain::TFormMain(TUserDialogs& dialogs, const QString& programFolder, const QString& updateKey)
    : m_dialogs(dialogs) {
    setWindowTitle(QStringLiteral("Программа настройки ВЕЛКОР GSM-Q9 v.") +
                   QStringLiteral(VELKOR_VERSION));
    Timer1.setInterval(kPollIntervalMs);
    connect(&Timer1, &QTimer::timeout, this, [this] {
        // A command that waits keeps the windows alive: the poll must not talk
        // to the device under it, nor free what it uses. It comes again later.
        if (m_controller && m_controller->Busy())
            return;
        // The poll turns the timer and the window back on when it is done.
        Timer1.stop();
        // With no controller, the window is re-enabled at once, but the timer stays stopped until
        // SetPollTimer(true).
        setEnabled(false);
        if (m_controller)
            m_controller->PollConnection();
        else
            setEnabled(true);
    });

    sepReboot = m_panelTail;
    mnuReboot = new QAction(QStringLiteral("Перезагрузить"), this);
    mnuReboot->setObjectName(QStringLiteral("mnuReboot"));
    mnuPanel->addAction(mnuReboot);
    mnuPanel->addSeparator();
    mnuUpdateFromFile = new QAction(QStringLiteral("Обновление версии прошивки из файла"), this);
    mnuUpdateFromFile->setObjectName(QStringLiteral("mnuUpdateFromFile"));
    mnuPanel->addAction(mnuUpdateFromFile);

    // Comparison with a settings file, in the settings menu and on the tool bar.
    mnuCompare = new QAction(QStringLiteral("Сравнить с файлом…"), this);
    mnuCompare->setObjectName(QStringLiteral("mnuCompare"));
    mnuSettings->addSeparator();
    mnuSettings->addAction(mnuCompare);
    tbCompare = new QAction(style()->standardIcon(QStyle::SP_FileDialogDetailedView),
                            QStringLiteral("Сравнить"), this);
    tbCompare->setObjectName(QStringLiteral("tbCompare"));
    tbCompare->setToolTip(QStringLiteral("Сравнить прибор с файлом настроек"));
    ToolBar()->addSeparator();
    ToolBar()->addAction(tbCompare);
    for (QAction* a : {mnuCompare, tbCompare})
        a->setEnabled(false);

    progressBar = new QProgressBar(statusPanels[4]);
    progressBar->setObjectName(QStringLiteral("ProgressBar1"));
    progressBar->setTextVisible(false);
    // The bar sits inside status panel 4 with a 1-pixel inset. Its size is taken once, from the
    // sizes at construction.
    progressBar->setGeometry(1, 1, statusPanels[4]->width() - 4, statusBar()->sizeHint().height() - 1);

    const IniFile current(programFolder + QStringLiteral("current.ini"));
    // The menu is unlocked only by a non-empty key equal to the UpdatePanelVersion value in the
    // Update section of current.ini. programFolder is joined directly to the file name, so it must
    // end with a separator.
    m_updateUnlocked = !updateKey.isEmpty() &&
                       current.ReadString(QStringLiteral("Update"),
                                          QStringLiteral("UpdatePanelVersion")) == updateKey;
    mnuUpdateFromFile->setVisible(m_updateUnlocked);
    progressBar->setVisible(m_updateUnlocked);

    // The terminal sends each line through SendTerminalCommand, so it gets the same busy and
    // disconnect rules as other commands.
    terminal = new TTerminalForm(this, [this](const QString& text) { return SendTerminalCommand(text); });
    auto* terminalKey = new QShortcut(QKeySequence(QStringLiteral("Ctrl+Alt+T")), this);
    connect(terminalKey, &QShortcut::activated, terminal, [this] {
        terminal->show();
        terminal->raise();
    });

    connect(btnSaveLog, &QPushButton::clicked, this, &TFormMain::SaveLog);
    // A zero-delay single-shot timer gathers the rows inserted in one burst into one scroll.
    m_logScroll.setSingleShot(true);
    m_logScroll.setInterval(0);
    connect(&m_logScroll, &QTimer::timeout, this, &TFormMain::ScrollLog);
    connect(tvLog->model(), &QAbstractItemModel::rowsInserted, this,
            [this](const QModelIndex& parent, int, int last) { ScrollToNewLine(parent, last); });
    connect(mnuExit, &QAction::triggered, this, &QWidget::close);
    connect(mnuAbout, &QAction::triggered, this, [this] { TFormAbout(this).exec(); });
}

TFormMain::~TFormMain() {
    // The controller saves the pages, which live in this window.
    m_updateBusy.reset();
    m_updateIns.reset();
    m_commands.reset();
    m_controller.reset();
}

void TFormMain::SetController(std::unique_ptr<TVQ9FormsController> controller) {
    // Commands are connected through a context object that goes with the
    // controller, so a replaced controller never receives another command.
    m_commands = std::make_unique<QObject>();
    m_controller = std::move(controller);
    TVQ9FormsController* c = m_controller.get();
    auto on = [this](QAction* action, auto member) {
        connect(action, &QAction::triggered, m_commands.get(), member);
    };
    auto connectCommand = [this] { ConnectCommand(); };
    on(tbConnect, connectCommand);
    on(mnuConnect, connectCommand);
    on(tbDisconnect, [c] { c->DisconnectCommand(); });
    on(mnuDisconnect, [c] { c->DisconnectCommand(); });
    on(tbRead, [c] { c->ReadCurrentPage(); });
    on(mnuRead, [c] { c->ReadCurrentPage(); });
    on(tbWrite, [c] { c->WriteCurrentPage(); });
    on(mnuWrite, [c] { c->WriteCurrentPage(); });
    on(tbReadAll, [c] { c->ReadAllPages(); });
    on(mnuReadAll, [c] { c->ReadAllPages(); });
    on(tbWriteAll, [c] { c->WriteAllPages(); });
    on(mnuWriteAll, [c] { c->WriteAllPages(); });
    on(tbDefault, [c] { c->DefaultCurrentPage(); });
    on(mnuDefault, [c] { c->DefaultCurrentPage(); });
    on(tbDefaultAll, [c] { c->DefaultAllPages(); });
    on(mnuDefaultAll, [c] { c->DefaultAllPages(); });
    on(mnuReboot, [c] { c->Reboot(); });
    on(mnuUpdateFromFile, [c] { c->UpdateFromFile(); });
    on(mnuCompare, [c] { c->CompareWithFileCommand(); });
    on(tbCompare, [c] { c->CompareWithFileCommand(); });
    // Only the first controller's clock is used, since the update window is created once.
    CreateUpdateWindows(c->GetClock());
    on(mnuSave, [this, c] {
        const QString name = m_dialogs.SaveFileName(this);
        // An empty name means the file dialog was cancelled.
        if (!name.isEmpty())
            c->SavePagesToFile(name);
    });
    on(mnuLoad, [this, c] {
        const QString name = m_dialogs.OpenFileName(this);
        if (!name.isEmpty())
            c->LoadPagesFromFile(name);
    });
}

void TFormMain::SetPollTimer(bool on) {
    if (on)
        Timer1.start();
    else
        Timer1.stop();
}

void TFormMain::SetBatteryMode(int mode) {
    m_batteryMode = mode;
    // The battery groups of the system events page follow the board edition.
    if (m_controller)
        if (auto* atests =
                static_cast<TformATests*>(m_controller->Page(TVQ9FormsController::ATests)))
            atests->SetBatteryMode(mode);
}

void TFormMain::SetBusyCursor(bool busy) {
    // The override cursors stack, so each busy=true needs a matching busy=false.
    if (busy)
        QApplication::setOverrideCursor(Qt::WaitCursor);
    else
        QApplication::restoreOverrideCursor();
}

void TFormMain::ShowWarning(const QString& text) { m_dialogs.Warning(this, text); }

std::unique_ptr<TProgress> TFormMain::CreateProgress() {
    if (m_windowless)
        return std::make_unique<TQuietProgress>();
    return std::make_unique<TFormProgress>(this);
}

bool TFormMain::SendTerminalCommand(const QString& text) {
    // Refused when there is no controller or device, or another command is running. The BusyScope
    // then keeps the poll and other commands off the device while the line is sent.
    if (!m_controller || !m_controller->DeviceController() || m_controller->Busy())
        return false;
    TVQ9FormsController::BusyScope busy(*m_controller);
    try {
        return TTerminalForm::SendCommand(&m_controller->DeviceController()->Device(), text);
    } catch (const TCommException&) {
        m_controller->Disconnect();
    } catch (const TException&) {
    }
    return false;
}

void TFormMain::OperationFinished() {
    if (m_closePending)
        QTimer::singleShot(0, this, &QWidget::close);
}

void TFormMain::SaveLog() {
    const QString name = m_dialogs.SaveFileName(this);
    if (name.isEmpty())
        return;
    QString error;
    if (!SaveLogFile(*tvLog, name, &error))
        m_dialogs.Error(this, QStringLiteral("Не удалось сохранить журнал ") + name +
                                  QStringLiteral(": ") + error);
}

void TFormMain::ScrollToNewLine(const QModelIndex& parent, int row) {
    // Only top-level log rows scroll.
    if (!cbScroll->isChecked() || parent.isValid())
        return;
    m_logScrollRow = row;
    // Only the last inserted row is kept; the timer is not restarted, so a burst causes one scroll
    // to its newest line.
    if (!m_logScroll.isActive())
        m_logScroll.start();
}

void TFormMain::ScrollLog() {
    // The box may have been cleared meanwhile, or the log emptied.
    const QModelIndex line = tvLog->model()->index(m_logScrollRow, 0);
    if (cbScroll->isChecked() && line.isValid())
        tvLog->scrollTo(line, QAbstractItemView::PositionAtTop);
}

void TFormMain::closeEvent(QCloseEvent* event) {
    // Closing while a command talks to the device would free what it uses:
    // stop the command, and close once it has ended.
    if (m_controller && m_controller->Busy()) {
        // OperationFinished sees this flag and closes the window again once the cancelled command
        // has ended.
        m_closePending = true;
        if (TDeviceController* device = m_controller->DeviceController())
            device->CancelOperation();
        event->ignore();
        return;
    }
    if (m_controller) {
        // The same order as the destructor: busy scope, then disconnect, then command context,
        // then controller.
        m_updateBusy.reset();
        m_controller->Disconnect();
        m_commands.reset();
        m_controller.reset();  // saves the pages to current.ini
    }
    event->accept();
}
