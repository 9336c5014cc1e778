/*
 * The main window of the settings program: a page tree, a stack of page forms, a hidden debug memo
 * and a status bar with a write indicator. Page forms come from a PageFactory and share one
 * TPageValues map with the device object m_dev. Before each request every page publishes its
 * values into that map. The link thread (TModem) reports back through m_applier, which a timer
 * drains on the GUI thread. Connecting runs the connect dialog, starts a TModem and waits on the
 * splash dialog; EndLink stops the thread while still draining. Page settings are loaded from
 * current.ini in the program folder at start and saved there on close.
 */
#include "gsm/shell/fMain.h"

#include "common/AppPaths.h"
#include "common/Clock.h"
#include "common/IniFile.h"
#include "gsm/forms/GsmControls.h"
#include "gsm/pages/fChannels.h"
#include "gsm/pages/fCommon.h"
#include "gsm/pages/fDebug.h"
#include "gsm/pages/fGPRS.h"
#include "gsm/pages/fHistory.h"
#include "gsm/pages/fPhones.h"
#include "gsm/pages/fRecords.h"
#include "gsm/pages/fSh.h"
#include "gsm/shell/GsmSettings.h"
#include "gsm/shell/fConnect.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSplitter>
#include <QStackedWidget>
#include <QStatusBar>
#include <QToolBar>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace gsm {

// Used as the window title and as the title of every message box.
const QString TForm1::kCaption = QStringLiteral("Настройка Велкор GSM-Q9 v1.057");

namespace {

// Tree items store their TPage as an int in this role. The tree's change handler and ShowPageForm
// read it back.
constexpr int kPageRole = Qt::UserRole;

struct Node {
    const char* text;
    TPage page;
};
// The tree in its order; "Записи" hangs under "Отладка".
const Node kNodes[] = {
    {"Общие Установки", TPage::Common},
    {"Каналы связи", TPage::Channels},
    {"GPRS", TPage::GPRS},
    {"Инженерные номера", TPage::Phones},
    {"История", TPage::History},
    {"Шлейфы", TPage::Sh},
    {"Отладка", TPage::Debug},
    {"Записи", TPage::Records},
};

// A status panel's minimum width is the larger of width and the sample's text width plus frames
// and kPanelPadding.
struct Panel {
    const char* text;
    int width;          // the narrowest it may be
    const char* sample; // what it must show whole however narrow the window
};
const Panel kPanels[TForm1::kStatusPanels] = {
    {"Com-порт:", 55, "Демо-устройство"},
    {"Телефон:", 100, ""},
    {"Версия прошивки:", 100, "REV 11.003.000"},
    {"Время устройства", 100, "00/00/00,00:00:00"},
    {"Сигнал", 60, ""},
    {"№ SIM", 50, ""},
    {"", 50, ""},
    {"", 50, ""},
};
// Room around a panel's text inside its frame.
constexpr int kPanelPadding = 8;

const QString kCurrentIni = QStringLiteral("current.ini");

} // namespace

// Maps each TPage to its form, parented to the given widget; nullptr only for a value outside the
// enum.
PageFactory StandardPages() {
    return [](TPage page, TGsmHost& host, QWidget* parent) -> TGsmForm* {
        switch (page) {
        case TPage::Common:
            return new TformCommon(host, parent);
        case TPage::Channels:
            return new TformChannels(host, parent);
        case TPage::GPRS:
            return new TformGPRS(host, parent);
        case TPage::Phones:
            return new TformPhones(host, parent);
        case TPage::History:
            return new TformHistory(host, parent);
        case TPage::Sh:
            return new TformSh(host, parent);
        case TPage::Records:
            return new TformRecords(host, parent);
        case TPage::Debug:
            return new Tform_Debug(host, parent);
        }
        return nullptr;
    };
}

// m_out is built from m_clock, and m_dev from m_out and m_values, so those members must be
// declared earlier in the class. Without a clock in the options, SystemClock() is used.
TForm1::TForm1(TMainOptions options)
    : m_options(std::move(options)), m_clock(m_options.clock ? *m_options.clock : SystemClock()),
      m_out(m_clock), m_dev(m_out, m_values) {
    setObjectName(QStringLiteral("Form1"));
    setWindowTitle(kCaption);
    if (m_options.folder.isEmpty())
        m_options.folder = apppaths::ProgramFolder();
    if (!m_options.makePage)
        m_options.makePage = StandardPages();

    m_applier.onMemo = [this](const QString& text, bool show) { Memo(text, show); };
    m_applier.onMessage = [this](const QString& text) {
        // After FormDestroy, messages are dropped instead of opening boxes over a closing window.
        if (m_destroyed)
            return;
        // A message posted while a box is open waits for it, one box at a time.
        m_messages << text;
        // A message that arrives inside ShowMessage's modal loop is only queued. The outer call
        // shows it once the current box closes, so three messages arriving together give three
        // boxes in turn.
        if (m_showingMessage)
            return;
        m_showingMessage = true;
        while (!m_messages.isEmpty() && !m_destroyed)
            ShowMessage(m_messages.takeFirst());
        m_showingMessage = false;
    };
    m_applier.onStatus = [this](const QString& text, int panel) {
        // Indices outside 0..kStatusPanels-1 and the indicator panel are ignored, so the indicator
        // frame never gets text.
        if (panel >= 0 && panel < kStatusPanels && panel != kIndicatorPanel)
            m_panels[panel]->setText(text);
    };
    m_applier.onRepaintMain = [this] { RefreshIndicator(); };
    // Returns false when the widget is not one of the pages. For a page it only shows the form and
    // tree item; m_dev's current page is left unchanged (see ShowPageForm).
    m_applier.onShowForm = [this](QWidget* form) {
        for (const auto& [page, f] : m_pages)
            if (f == form) {
                ShowPageForm(page);
                return true;
            }
        return false;
    };

    // The actions come before the tool bar because ToolButton copies the connect action's icon and
    // SetConnectedUi enables the menu actions.
    CreateActions();
    CreateToolBar();
    CreateStatusBar();

    m_tree = new QTreeWidget;
    m_tree->setObjectName(QStringLiteral("tv1"));
    m_tree->setHeaderHidden(true);
    m_tree->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_tree->setMinimumWidth(153);
    m_client = new QStackedWidget;
    m_client->setObjectName(QStringLiteral("mpanel"));

    m_memoPanel = new QWidget;
    m_memoPanel->setObjectName(QStringLiteral("Panel1"));
    m_memo = new QPlainTextEdit(m_memoPanel);
    m_memo->setObjectName(QStringLiteral("Memo1"));
    m_memo->setReadOnly(true);
    m_memo->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    auto* clear = new QPushButton(QStringLiteral("Очистить"), m_memoPanel);
    clear->setObjectName(QStringLiteral("Button1"));
    connect(clear, &QPushButton::clicked, m_memo, &QPlainTextEdit::clear);
    auto* memoLayout = new QHBoxLayout(m_memoPanel);
    memoLayout->setContentsMargins(0, 0, 0, 0);
    memoLayout->addWidget(m_memo);
    memoLayout->addWidget(clear, 0, Qt::AlignTop);

    m_memoSplit = new QSplitter(Qt::Vertical);
    m_memoSplit->setObjectName(QStringLiteral("Splitter1"));
    m_memoSplit->addWidget(m_client);
    m_memoSplit->addWidget(m_memoPanel);
    m_memoSplit->setStretchFactor(0, 1);
    m_memoPanel->hide();

    m_split = new QSplitter(Qt::Horizontal);
    m_split->addWidget(m_tree);
    m_split->addWidget(m_memoSplit);
    m_split->setStretchFactor(1, 1);
    m_split->setSizes({153, 800});
    setCentralWidget(m_split);

    LoadWindowState();
    // CreatePages also creates m_connect and m_splash, which SetPort below and mnuConnectClick
    // need.
    CreatePages();
    m_tree->expandAll();
    // Wide enough for the longest page name at the user's font; a saved width
    // that is narrower gives way.
    const QAbstractItemView& view = *m_tree; // QTreeView hides the column's size hint
    m_tree->setMinimumWidth(
        qMax(m_tree->minimumWidth(), view.sizeHintForColumn(0) + 2 * m_tree->frameWidth()));
    // A tree choice goes through SelectPage, so m_dev learns of the page as well.
    connect(m_tree, &QTreeWidget::currentItemChanged, this, [this](QTreeWidgetItem* item) {
        if (item)
            SelectPage(static_cast<TPage>(item->data(0, kPageRole).toInt()));
    });
    m_tree->setCurrentItem(m_tree->topLevelItem(0));
    // Called directly as well, so m_dev is told the page whether or not setCurrentItem emitted a
    // change.
    SelectPage(TPage::Common);

    LoadSettings(FolderFile(kCurrentIni));
    // The demo name is listed only when startDemo was given, since the dialog's demo offer follows
    // it.
    if (m_options.selectDemo)
        m_connect->SetPort(TdlgConnect::kDemoPort);

    m_timer.setObjectName(QStringLiteral("Timer1"));
    // The timer drains the link thread's results (see Timer1Timer) for as long as the window
    // lives.
    m_timer.setInterval(kTimerMs);
    connect(&m_timer, &QTimer::timeout, this, [this] { Timer1Timer(); });
    m_timer.start();
}

TForm1::~TForm1() {
    // FormDestroy runs only once, so after closeEvent the destructor does no more.
    FormDestroy();
}

void TForm1::CreateActions() {
    const auto action = [this](const char* name, const QString& text) {
        auto* a = new QAction(text, this);
        a->setObjectName(QLatin1String(name));
        return a;
    };
    QMenu* file = menuBar()->addMenu(QStringLiteral("Файл"));
    QAction* exit = action("mnuExit", QStringLiteral("Выход"));
    // Goes through closeEvent, which ends the link and saves the settings.
    connect(exit, &QAction::triggered, this, &QWidget::close);
    file->addAction(exit);

    QMenu* link = menuBar()->addMenu(QStringLiteral("Соединение"));
    m_mnuConnect = action("mnuConnect", QStringLiteral("Подключиться"));
    connect(m_mnuConnect, &QAction::triggered, this, [this] { mnuConnectClick(); });
    m_mnuDisconnect = action("mnuDisconnect", QStringLiteral("Отключиться"));
    m_mnuDisconnect->setEnabled(false);
    connect(m_mnuDisconnect, &QAction::triggered, this, [this] { tbtnDisconnectClick(); });
    link->addAction(m_mnuConnect);
    link->addAction(m_mnuDisconnect);

    QMenu* settings = menuBar()->addMenu(QStringLiteral("Настройки"));
    QAction* general = action("mnuCommon", QStringLiteral("Общие"));
    // The action exists but is not shown in the menu.
    general->setVisible(false);
    QAction* save = action("mnuSave", QStringLiteral("Сохранить"));
    connect(save, &QAction::triggered, this, [this] {
        const QString path = SaveSettingsName();
        // An empty path means the dialog was cancelled.
        if (!path.isEmpty())
            SaveSettings(path);
    });
    QAction* load = action("mnuLoad", QStringLiteral("Загрузить"));
    connect(load, &QAction::triggered, this, [this] {
        const QString path = OpenSettingsName();
        if (!path.isEmpty())
            mnuLoadClick(path);
    });
    QAction* n1 = action("N1", QStringLiteral("По умолчанию"));
    connect(n1, &QAction::triggered, this, [this] { N1Click(); });
    QAction* n2 = action("N2", QStringLiteral("По умолчанию все"));
    connect(n2, &QAction::triggered, this, [this] { N2Click(); });
    settings->addActions({general, save, load, n1, n2});

    QMenu* debug = menuBar()->addMenu(QStringLiteral("Отладка"));
    m_mnuMemo = action("mnuMemo", QStringLiteral("Показать отладочные сообщения"));
    m_mnuMemo->setCheckable(true);
    connect(m_mnuMemo, &QAction::triggered, this, [this] { mnuMemoClick(); });
    m_mnuLog = action("mnuLog", QStringLiteral("Записывать информацию в лог файл"));
    m_mnuLog->setCheckable(true);
    connect(m_mnuLog, &QAction::triggered, this, [this] { mnuLogClick(); });
    debug->addActions({m_mnuMemo, m_mnuLog});

    QMenu* help = menuBar()->addMenu(QStringLiteral("Помощь"));
    QAction* about = action("mnuAbout", QStringLiteral("О программе"));
    connect(about, &QAction::triggered, this, [this] {
        ShowMessage(kCaption + QStringLiteral("\n\rООО «Велкор»\n\rhttps://velkor.example/\n\r"
                                              "+7 (495) 000-00-01\n+7 (495) 000-00-02"));
    });
    help->addAction(about);
}

QToolButton* TForm1::ToolButton(const char* name, const QString& hint, QAction* action) {
    auto* button = new QToolButton;
    button->setObjectName(QLatin1String(name));
    button->setToolTip(hint);
    button->setText(hint);
    // Text-only style, so the hint doubles as the label and the copied icon is not drawn.
    button->setToolButtonStyle(Qt::ToolButtonTextOnly);
    if (action)
        button->setIcon(action->icon());
    return button;
}

void TForm1::CreateToolBar() {
    QToolBar* bar = addToolBar(QStringLiteral("ToolBar1"));
    bar->setObjectName(QStringLiteral("ToolBar1"));
    bar->setMovable(false);
    m_tbtnConnect = ToolButton("tbtnConnect", QStringLiteral("Подключиться"), m_mnuConnect);
    m_tbtnDisconnect = ToolButton("tbtnDisconnect", QStringLiteral("Отключиться"), nullptr);
    m_tbtnRead = ToolButton("tbtnRead", QStringLiteral("Прочитать"), nullptr);
    m_tbtnWrite = ToolButton("tbtnWrite", QStringLiteral("Записать"), nullptr);
    m_tbtnReadAll = ToolButton("tbtnReadAll", QStringLiteral("Прочитать всё"), nullptr);
    m_tbtnWriteAll = ToolButton("tbtnWriteAll", QStringLiteral("Записать всё"), nullptr);
    connect(m_tbtnConnect, &QToolButton::clicked, this, [this] { mnuConnectClick(); });
    connect(m_tbtnDisconnect, &QToolButton::clicked, this, [this] { tbtnDisconnectClick(); });
    connect(m_tbtnRead, &QToolButton::clicked, this, [this] { tbtnReadClick(); });
    connect(m_tbtnWrite, &QToolButton::clicked, this, [this] { tbtnWriteClick(); });
    connect(m_tbtnReadAll, &QToolButton::clicked, this, [this] { tbtnReadAllClick(); });
    connect(m_tbtnWriteAll, &QToolButton::clicked, this, [this] { tbtnWriteAllClick(); });
    bar->addWidget(m_tbtnConnect);
    bar->addWidget(m_tbtnDisconnect);
    bar->addSeparator();
    bar->addWidget(m_tbtnRead);
    bar->addWidget(m_tbtnWrite);
    bar->addSeparator();
    bar->addWidget(m_tbtnReadAll);
    bar->addWidget(m_tbtnWriteAll);
    // Starts disconnected. No pages exist yet, so PageControl finds nothing and only the menu and
    // tool bar are set here.
    SetConnectedUi(false);
}

void TForm1::CreateStatusBar() {
    QStatusBar* bar = statusBar();
    bar->setObjectName(QStringLiteral("StatusBar1"));
    bar->setSizeGripEnabled(false);
    for (int i = 0; i < kStatusPanels; ++i) {
        auto* label = new QLabel(QString::fromUtf8(kPanels[i].text));
        label->setObjectName(QStringLiteral("StatusPanel%1").arg(i));
        label->setFrameShape(QFrame::Panel);
        label->setFrameShadow(QFrame::Sunken);
        // For example, a panel with width 55 whose sample needs 100 pixels gets 100 plus both
        // frames plus 8.
        const int room =
            label->fontMetrics().horizontalAdvance(QString::fromUtf8(kPanels[i].sample)) +
            2 * label->frameWidth() + kPanelPadding;
        label->setMinimumWidth(qMax(kPanels[i].width, room));
        // Panels before the indicator are centred.
        if (i < kIndicatorPanel)
            label->setAlignment(Qt::AlignCenter);
        bar->addWidget(label);
        m_panels[i] = label;
    }
    // The write indicator: white, blue when the last write was confirmed, red when not.
    m_indicator = new QFrame(m_panels[kIndicatorPanel]);
    m_indicator->setObjectName(QStringLiteral("Shape1"));
    m_indicator->setProperty("shape", true);
    m_indicator->setFrameShape(QFrame::Box);
    m_indicator->setAutoFillBackground(true);
    auto* layout = new QHBoxLayout(m_panels[kIndicatorPanel]);
    layout->setContentsMargins(2, 2, 2, 2);
    layout->addWidget(m_indicator);
    RefreshIndicator();
}

// Forms go into the stack in this order, and the tree is built separately from kNodes, so stack
// order and tree order differ. kNodes must list Debug before Records, or Records gets no parent
// and does not appear in the tree.
void TForm1::CreatePages() {
    const auto add = [this](TPage page) {
        TGsmForm* form = m_options.makePage(page, *this, m_client);
        m_client->addWidget(form);
        m_pages[page] = form;
    };
    add(TPage::Channels);
    m_splash = new TdlgSplash(this);
    for (TPage page : {TPage::GPRS, TPage::History, TPage::Records, TPage::Phones, TPage::Debug,
                       TPage::Sh, TPage::Common})
        add(page);
    // The demo entry is offered only when a startDemo function was given.
    m_connect = new TdlgConnect(this, m_options.listPorts, bool(m_options.startDemo));

    QTreeWidgetItem* debug = nullptr;
    for (const Node& n : kNodes) {
        QTreeWidgetItem* item =
            n.page == TPage::Records ? new QTreeWidgetItem(debug) : new QTreeWidgetItem(m_tree);
        item->setText(0, QString::fromUtf8(n.text));
        item->setData(0, kPageRole, static_cast<int>(n.page));
        if (n.page == TPage::Debug)
            debug = item;
    }
}

// nullptr for a page the factory did not make.
TGsmForm* TForm1::Page(TPage page) const {
    const auto it = m_pages.find(page);
    return it == m_pages.end() ? nullptr : it->second;
}

// Finds a control by object name anywhere under the page form; nullptr when either the page or the
// control is missing.
QWidget* TForm1::PageControl(TPage page, const char* name) const {
    TGsmForm* form = Page(page);
    return form ? form->findChild<QWidget*>(QLatin1String(name)) : nullptr;
}

// The user's choice: it shows the form and also sets m_dev's page, which decides what Read, Write
// and the defaults act on.
void TForm1::SelectPage(TPage page) {
    ShowPageForm(page);
    m_dev.SetCurrentPage(page);
}

void TForm1::ShowPageForm(TPage page) {
    if (TGsmForm* form = Page(page))
        m_client->setCurrentWidget(form);
    // The link thread's own page choice must not reach the device object
    // through the tree's change handler.
    const QSignalBlocker quiet(m_tree);
    // The iterator visits child items too, so Records under Debug is found.
    for (QTreeWidgetItemIterator it(m_tree); *it; ++it)
        if (static_cast<TPage>((*it)->data(0, kPageRole).toInt()) == page)
            m_tree->setCurrentItem(*it);
}

quint8 TForm1::CurrentRequest() const {
    // 0 means no request is pending, which is also the answer when no modem exists.
    return m_modem ? m_modem->CurrentRequest() : 0;
}

void TForm1::PublishAll() {
    // Every page writes its controls into the shared map, so the link thread works from what is on
    // screen.
    for (const auto& [page, form] : m_pages)
        PublishValues(form, m_values);
}

bool TForm1::Busy() const {
    return m_connected && CurrentRequest() != 0;
}

void TForm1::Request(quint8 code, int arg) {
    // One request at a time: the values are taken now, and a request queued
    // behind a read would write what the read had just cleared.
    if (!m_connected || !m_modem || Busy())
        return;
    // Publishing comes before SetRequest, so the request sees the values of this moment.
    PublishAll();
    m_modem->SetRequest(code, arg);
}

void TForm1::SetValue(const QString& target, const QString& text) {
    m_values.Set(target, text);
}

void TForm1::SetConnectedUi(bool connected) {
    m_mnuConnect->setEnabled(!connected);
    m_tbtnConnect->setEnabled(!connected);
    m_mnuDisconnect->setEnabled(connected);
    for (QToolButton* b :
         {m_tbtnDisconnect, m_tbtnRead, m_tbtnWrite, m_tbtnReadAll, m_tbtnWriteAll})
        b->setEnabled(connected);
    if (QWidget* sync = PageControl(TPage::Common, "btnSync"))
        sync->setEnabled(connected);
    if (QWidget* clear = PageControl(TPage::History, "btnClear"))
        clear->setEnabled(connected);
}

void TForm1::ApplyVersionGates() {
    const quint32 version = m_dev.FirmwareVersion();
    // These controls are shown only when the firmware version is strictly above the gate. A
    // version equal to kMasterKeyGate keeps the master key field hidden.
    if (QWidget* group = PageControl(TPage::Common, "GroupBox4"))
        group->setVisible(version > TDevSession::kGroupDataGate);
    for (const char* name : {"etMKey", "lbMKey"})
        if (QWidget* w = PageControl(TPage::Common, name))
            w->setVisible(version > TDevSession::kMasterKeyGate);
}

int TForm1::ExecConnectDialog() {
    return m_connect->exec();
}

int TForm1::ExecSplash() {
    return m_splash->exec();
}

void TForm1::ShowMessage(const QString& text) {
    QMessageBox::information(this, kCaption, text);
}

QString TForm1::OpenSettingsName() {
    return QFileDialog::getOpenFileName(this, QString(), m_options.folder,
                                        QStringLiteral("Файл настроек (*.ini);;Все файлы (*)"));
}

QString TForm1::SaveSettingsName() {
    return SaveFileName(QStringLiteral("Файл настроек (*.ini)"), QStringLiteral("ini"));
}

void TForm1::mnuConnectClick() {
    // A second connect while connected does nothing, and neither does a cancelled dialog.
    if (m_connected || ExecConnectDialog() != QDialog::Accepted)
        return;
    // Ends any TModem left from an earlier, failed attempt before a new one is made.
    EndLink();
    QString port = m_connect->Port();
    const QString shownPort = port;
    // The demo entry is swapped for the port startDemo returns. The status bar still shows the
    // demo name through shownPort.
    if (port == TdlgConnect::kDemoPort && m_options.startDemo) {
        QString error;
        port = m_options.startDemo(&error);
        if (port.isEmpty()) {
            ShowError(QStringLiteral("Демо-устройство не запустилось: ") + error);
            return;
        }
    }
    const QString phone = m_connect->Phone();
    m_modem = std::make_unique<TModem>(port, m_connect->WaitForRegistration(), m_dev, m_out, phone,
                                       m_clock, m_options.makePort);
    m_panels[0]->setText(shownPort);
    m_panels[1]->setText(phone);
    m_dev.SetPassword(m_connect->Password());
    // m_dev gets the link before the thread starts, and the splash is reset first so that no old
    // status shows.
    m_dev.SetLink(m_modem.get());
    m_splash->Reset();
    m_modem->start();
    // The connection counts only when the splash is accepted and the thread is still running. A
    // cancelled splash, or a thread that has already finished, ends the link.
    if (ExecSplash() == QDialog::Accepted && m_modem && !m_modem->isFinished()) {
        m_connected = true;
        SetConnectedUi(true);
        ApplyVersionGates();
    } else {
        EndLink();
    }
}

void TForm1::EndLink() {
    // m_ending guards re-entry. processEvents inside WaitFor can deliver a disconnect click or a
    // close, and both check m_ending.
    if (!m_modem || m_ending)
        return;
    m_ending = true;
    m_modem->Terminate();
    // Keep taking the queue: a link thread waiting on a full queue could not end.
    m_modem->WaitFor([this] {
        m_applier.ApplyPending(m_out);
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    });
    // m_dev drops its pointer to the link before the TModem is destroyed.
    m_dev.SetLink(nullptr);
    m_modem.reset();
    m_ending = false;
}

void TForm1::tbtnDisconnectClick() {
    // Returning here leaves m_connected and the UI to the EndLink call already running.
    if (m_ending)
        return; // the ending link's own click, taken while we wait for it
    EndLink();
    m_connected = false;
    SetConnectedUi(false);
}

void TForm1::PrepareDeviceCommand() {
    // Sets the write indicator to white before each device command; the outcome later turns it
    // blue or red.
    m_dev.SetWriteIndicator(0);
    RefreshIndicator();
}

void TForm1::ResetHistory() {
    // History has its own reset in place of ClearPage, and its backward button is disabled until
    // new data comes.
    if (auto* history = dynamic_cast<TformHistory*>(Page(TPage::History)))
        history->ResetHistory();
    if (QWidget* back = PageControl(TPage::History, "btnBackward"))
        back->setEnabled(false);
}

void TForm1::tbtnReadClick() {
    if (Busy())
        return;
    const TPage page = m_dev.CurrentPage();
    // The page is cleared even without a connection; only the request needs a link.
    if (page == TPage::History)
        ResetHistory();
    else if (TGsmForm* form = Page(page))
        form->ClearPage();
    if (!m_connected)
        return;
    PrepareForRead(Page(page));
    PrepareDeviceCommand();
    Request(3);
}

void TForm1::tbtnWriteClick() {
    if (!m_connected || Busy())
        return;
    PrepareForWrite(Page(m_dev.CurrentPage()));
    PrepareDeviceCommand();
    Request(4);
}

void TForm1::tbtnReadAllClick() {
    if (!m_connected || Busy())
        return;
    // Every settings page is cleared before any is prepared, and the history is reset too.
    for (TPage page : kSettingsPages)
        Page(page)->ClearPage();
    ResetHistory();
    for (TPage page : kSettingsPages)
        PrepareForRead(Page(page));
    PrepareDeviceCommand();
    Request(5);
}

void TForm1::tbtnWriteAllClick() {
    if (!m_connected || Busy())
        return;
    PrepareDeviceCommand();
    for (TPage page : kSettingsPages)
        PrepareForWrite(Page(page));
    Request(6);
}

void TForm1::N1Click() {
    // Acts on the page m_dev holds as current, i.e. the last one chosen in the tree, because
    // ShowPageForm does not change it.
    RestoreDefaults(Page(m_dev.CurrentPage()));
}

void TForm1::N2Click() {
    for (TPage page : kDefaultsPages)
        RestoreDefaults(Page(page));
}

void TForm1::mnuMemoClick() {
    // Toggles the memo panel and keeps the menu's check mark matching its visibility.
    const bool show = m_memoPanel->isHidden();
    m_memoPanel->setVisible(show);
    m_mnuMemo->setChecked(show);
}

void TForm1::mnuLoadClick(const QString& path) {
    // A file that cannot be read, or holds no pages, would reset every page
    // to the load defaults: the pages stay as they are instead.
    const IniFile ini(path);
    QString problem = ini.LoadError();
    // A path that is not a regular file is refused, separately from what LoadError reports.
    if (problem.isEmpty() && !QFileInfo(path).isFile())
        problem = QStringLiteral("файл не найден");
    if (problem.isEmpty() && !gsmsettings::HasPages(ini))
        problem = QStringLiteral("в нём нет настроек страниц");
    if (!problem.isEmpty()) {
        ShowError(QStringLiteral("Не удалось загрузить настройки из файла ") +
                  QDir::toNativeSeparators(path) + QStringLiteral(": ") + problem);
        return;
    }
    LoadSettings(path);
}

void TForm1::mnuLogClick() {
    if (m_log.isOpen())
        LogOff();
    else
        LogOn();
    // The check mark follows whether the log is actually open, so a LogOn that fails leaves it
    // unchecked.
    m_mnuLog->setChecked(m_log.isOpen());
}

void TForm1::Timer1Timer() {
    // The timer keeps running while an element is applied: a message box is
    // modal, and its event loop must go on draining the queue, or the link
    // thread would stall on a full queue and the modem's keep-alive with it.
    m_applier.ApplyPending(m_out);
}

void TForm1::RefreshIndicator() {
    QColor colour;
    switch (m_dev.WriteIndicator()) {
    case 0:
        colour = Qt::white;
        break;
    case 1:
        colour = Qt::blue;
        break;
    case 2:
        colour = Qt::red;
        break;
    // Values other than 0, 1 and 2 leave the lamp's colour as it was.
    default:
        return;
    }
    SetLamp(m_indicator, colour);
}

QColor TForm1::IndicatorColour() const {
    // Reads back the indicator's background colour.
    return m_indicator->palette().color(QPalette::Window);
}

QString TForm1::StatusText(int panel) const {
    // An out-of-range panel gives empty text.
    return panel >= 0 && panel < kStatusPanels ? m_panels[panel]->text() : QString();
}

void TForm1::changeEvent(QEvent* event) {
    QMainWindow::changeEvent(event);
    // Connects once, on the first activation, and only when connectOnStart is set.
    if (event->type() == QEvent::ActivationChange && isActiveWindow() && !m_activated &&
        m_options.connectOnStart) {
        m_activated = true;
        // After the activation has been handled, as a click would come.
        QTimer::singleShot(0, m_tbtnConnect, &QToolButton::click);
    }
}

void TForm1::closeEvent(QCloseEvent* event) {
    if (m_ending) {
        // Closing while a disconnection waits for the link: close once it has ended.
        event->ignore();
        QTimer::singleShot(kTimerMs, this, &QWidget::close);
        return;
    }
    // Everything after closing is done by FormDestroy; the destructor then finds m_destroyed set.
    FormDestroy();
    event->accept();
}

// Runs once, from closeEvent or the destructor. m_destroyed is set before EndLink so that messages
// applied while the link drains are dropped rather than shown. Settings are saved last, after the
// link has ended and the log is off.
void TForm1::FormDestroy() {
    if (m_destroyed)
        return;
    SaveWindowState();
    m_timer.stop();
    m_destroyed = true;
    EndLink();
    m_connected = false;
    LogOff();
    SaveSettings(FolderFile(kCurrentIni));
}

} // namespace gsm
