/*
 * Builds the main window's widgets: the tool bar, the menus, the page tree beside the page host,
 * the log pane below them and the status panels. The page tree's width is measured by FitPageTree
 * once the tree is filled. It is applied at once if the splitter is on screen; otherwise it waits
 * in m_treeFit until showEvent applies it. ApplyTreeFit then sets m_treeFit back to zero, so no
 * later show undoes a width the user dragged. LogText and SaveLogFile turn the log tree into
 * CP1251 text and write it to a file.
 */
#include "q9/shell/fAppMain.h"

#include "common/Cp1251.h"
#include "common/PrivateFile.h"
#include "q9/forms/ElidedLabel.h"

#include <QCheckBox>
#include <QFile>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QMenuBar>
#include <QPushButton>
#include <QSplitter>
#include <QStatusBar>
#include <QStyle>
#include <QToolBar>
#include <QToolTip>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {

// The narrowest each panel may be; wider where its usual text needs it.
constexpr int kPanelWidths[TFormAppMain::kStatusPanels] = {60, 100, 100, 300, 50};
// What each panel must show whole: the demo device and a usual adapter, a
// version text, a hardware text. Longer ones (by-id paths) are cut in the middle.
const char* const kPanelSamples[TFormAppMain::kStatusPanels] = {
    "Демо-устройство", "REV 11.004.335", "", "PIC18F67K22 AT45DB161D without ADC", ""};

// Creates an action owned by the given object, so Qt deletes it with the window. The object name
// lets the action be found by name, and a shortcut is set only when one is given.
QAction* MakeAction(QObject* owner, const QString& name, const QString& text,
                    const QKeySequence& shortcut = {}) {
    auto* a = new QAction(text, owner);
    a->setObjectName(name);
    if (!shortcut.isEmpty())
        a->setShortcut(shortcut);
    return a;
}

} // namespace

// Every pointer member is created here, so none of them is null once the window exists. The
// controller may use them straight after construction.
TFormAppMain::TFormAppMain(QWidget* parent) : QMainWindow(parent) {
    setObjectName(QStringLiteral("FormMain"));
    resize(1100, 760);

    // Tool bar: caption under the picture, hint as tool tip.
    m_toolBar = addToolBar(QStringLiteral("ToolBar1"));
    m_toolBar->setObjectName(QStringLiteral("ToolBar1"));
    m_toolBar->setMovable(false);
    m_toolBar->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    // Captures by reference and adds the action to m_toolBar, so the tool bar must already exist
    // when this is called. Icons come from the current style, so they follow the platform look
    // instead of bundled images.
    auto tool = [&](const char* name, const char* caption, const char* hint, QStyle::StandardPixmap icon) {
        QAction* a = MakeAction(this, QString::fromLatin1(name), QString::fromUtf8(caption));
        a->setToolTip(QString::fromUtf8(hint));
        a->setIcon(style()->standardIcon(icon));
        m_toolBar->addAction(a);
        return a;
    };
    tbConnect = tool("tbConnect", "Подключиться", "Подключиться", QStyle::SP_DriveNetIcon);
    tbDisconnect = tool("tbDisconnect", "Отключиться", "Отключиться", QStyle::SP_DialogCloseButton);
    m_toolBar->addSeparator();
    tbRead = tool("tbRead", "Прочитать", "Прочитать настройки с данной страницы", QStyle::SP_ArrowDown);
    tbReadAll = tool("tbReadAll", "Прочитать все", "Прочитать все настройки", QStyle::SP_FileDialogContentsView);
    m_toolBar->addSeparator();
    tbWrite = tool("tbWrite", "Записать", "Записать настройки с данной страницы", QStyle::SP_ArrowUp);
    tbWriteAll = tool("tbWriteAll", "Записать все", "Записать все настройки", QStyle::SP_DialogSaveButton);
    m_toolBar->addSeparator();
    tbDefault = tool("tbDefault", "По умолчанию", "Настройки по умолчанию на данной странице", QStyle::SP_DialogResetButton);
    tbDefaultAll = tool("tbDefaultAll", "По умолчанию", "Все настройки по умолчанию", QStyle::SP_BrowserReload);

    // Menus.
    mnuFile = menuBar()->addMenu(QStringLiteral("Файл"));
    mnuExit = MakeAction(this, QStringLiteral("mnuExit"), QStringLiteral("Выход"), QKeySequence(QStringLiteral("Ctrl+X")));
    mnuFile->addAction(mnuExit);

    mnuConnection = menuBar()->addMenu(QStringLiteral("Соединение"));
    mnuConnect = MakeAction(this, QStringLiteral("mnuConnect"), QStringLiteral("Подключиться"), QKeySequence(QStringLiteral("Ctrl+C")));
    mnuDisconnect = MakeAction(this, QStringLiteral("mnuDisconnect"), QStringLiteral("Отключиться"), QKeySequence(QStringLiteral("Ctrl+D")));
    mnuConnection->addActions({mnuConnect, mnuDisconnect});

    mnuPanel = menuBar()->addMenu(QStringLiteral("Панель"));
    mnuRead = MakeAction(this, QStringLiteral("mnuRead"), QStringLiteral("Прочитать настройки с данной страницы"), QKeySequence(QStringLiteral("Ctrl+R")));
    mnuWrite = MakeAction(this, QStringLiteral("mnuWrite"), QStringLiteral("Записать настройки с данной страницы"), QKeySequence(QStringLiteral("Ctrl+W")));
    mnuReadAll = MakeAction(this, QStringLiteral("mnuReadAll"), QStringLiteral("Прочитать все настройки"), QKeySequence(QStringLiteral("Ctrl+Shift+R")));
    mnuWriteAll = MakeAction(this, QStringLiteral("mnuWriteAll"), QStringLiteral("Записать все настройки"), QKeySequence(QStringLiteral("Ctrl+Shift+W")));
    mnuPanel->addActions({mnuRead, mnuWrite});
    mnuPanel->addSeparator();
    mnuPanel->addActions({mnuReadAll, mnuWriteAll});
    // The separator is kept so that items added later can be inserted after it. They then land at
    // the end of the Panel menu in a known place.
    m_panelTail = mnuPanel->addSeparator();

    mnuSettings = menuBar()->addMenu(QStringLiteral("Настройки"));
    mnuSave = MakeAction(this, QStringLiteral("mnuSave"), QStringLiteral("Сохранить"), QKeySequence(QStringLiteral("Ctrl+S")));
    mnuLoad = MakeAction(this, QStringLiteral("mnuLoad"), QStringLiteral("Загрузить"), QKeySequence(QStringLiteral("Ctrl+L")));
    mnuDefault = MakeAction(this, QStringLiteral("mnuDefault"), QStringLiteral("Настройки по умолчанию на данной странице"));
    mnuDefaultAll = MakeAction(this, QStringLiteral("mnuDefaultAll"), QStringLiteral("Все настройки по умолчанию"));
    mnuSettings->addActions({mnuSave, mnuLoad});
    mnuSettings->addSeparator();
    mnuSettings->addActions({mnuDefault, mnuDefaultAll});

    mnuHelp = menuBar()->addMenu(QStringLiteral("Помощь"));
    mnuAbout = MakeAction(this, QStringLiteral("mnuAbout"), QStringLiteral("О программе"), QKeySequence(Qt::Key_F1));
    mnuHelp->addAction(mnuAbout);

    // Page tree and page host above, log pane below.
    auto* vertical = new QSplitter(Qt::Vertical, this);
    auto* horizontal = new QSplitter(Qt::Horizontal, vertical);
    // The tree shows a flat list of page captions, so no root decoration is drawn. A click selects
    // the whole row.
    tv1 = new QTreeWidget(horizontal);
    tv1->setObjectName(QStringLiteral("tv1"));
    tv1->setHeaderHidden(true);
    tv1->setEditTriggers(QAbstractItemView::NoEditTriggers);
    tv1->setSelectionBehavior(QAbstractItemView::SelectRows);
    tv1->setRootIsDecorated(false);
    pageHost = new QWidget(horizontal);
    pageHost->setObjectName(QStringLiteral("PageHost"));
    horizontal->addWidget(tv1);
    horizontal->addWidget(pageHost);
    // The page host takes what the window gains or loses: the tree keeps the
    // width FitPageTree gave it, or the one the user dragged.
    horizontal->setStretchFactor(0, 0);
    horizontal->setStretchFactor(1, 1);
    horizontal->setCollapsible(0, false);
    m_pageSplit = horizontal;

    auto* logPane = new QWidget(vertical);
    auto* logLayout = new QHBoxLayout(logPane);
    logLayout->setContentsMargins(0, 0, 0, 0);
    tvLog = new QTreeWidget(logPane);
    tvLog->setObjectName(QStringLiteral("tvLog"));
    tvLog->setHeaderHidden(true);
    tvLog->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // Frames and replies open from their caption line: show the expand marks.
    tvLog->setRootIsDecorated(true);
    tvLog->setItemsExpandable(true);
    tvLog->setIndentation(16);
    // Every line is one line of one font: the view then places a line without
    // measuring all the lines above it, which grow all session.
    tvLog->setUniformRowHeights(true);
    QPalette logPalette = tvLog->palette();
    // The log's background takes the tooltip base colour of the current palette. This sets it
    // apart from the page host without a fixed colour.
    logPalette.setColor(QPalette::Base, QToolTip::palette().color(QPalette::Inactive, QPalette::ToolTipBase));
    tvLog->setPalette(logPalette);
    logLayout->addWidget(tvLog, 1);
    BuildLogButtons(logPane, logLayout);

    vertical->addWidget(horizontal);
    vertical->addWidget(logPane);
    // The 83:17 stretch splits any height gained or lost by the window between the two panes.
    // setSizes gives the first layout 600 and 130 pixels.
    vertical->setStretchFactor(0, 83);
    vertical->setStretchFactor(1, 17);
    vertical->setSizes({600, 130});
    setCentralWidget(vertical);

    BuildStatusBar();
}

// The Save button is only created here and gets no handler. The other three buttons act on tvLog
// directly, with no controller in between.
void TFormAppMain::BuildLogButtons(QWidget* logPane, QHBoxLayout* logLayout) {
    auto* logButtons = new QVBoxLayout;
    btnClearLog = new QPushButton(QStringLiteral("Очистить"), logPane);
    btnClearLog->setObjectName(QStringLiteral("btnClearLog"));
    btnSaveLog = new QPushButton(QStringLiteral("Сохранить"), logPane);
    btnSaveLog->setObjectName(QStringLiteral("btnSaveLog"));
    btnExpandLog = new QPushButton(QStringLiteral("Развернуть все"), logPane);
    btnExpandLog->setObjectName(QStringLiteral("btnExpandLog"));
    btnCollapseLog = new QPushButton(QStringLiteral("Свернуть все"), logPane);
    btnCollapseLog->setObjectName(QStringLiteral("btnCollapseLog"));
    cbScroll = new QCheckBox(QStringLiteral("Прокрутка?"), logPane);
    cbScroll->setObjectName(QStringLiteral("cbScroll"));
    cbScroll->setChecked(true);
    logButtons->addWidget(btnClearLog);
    logButtons->addWidget(btnSaveLog);
    logButtons->addWidget(btnExpandLog);
    logButtons->addWidget(btnCollapseLog);
    logButtons->addWidget(cbScroll);
    logButtons->addStretch();
    logLayout->addLayout(logButtons);

    connect(btnClearLog, &QPushButton::clicked, tvLog, &QTreeWidget::clear);
    connect(btnExpandLog, &QPushButton::clicked, tvLog, &QTreeWidget::expandAll);
    connect(btnCollapseLog, &QPushButton::clicked, tvLog, &QTreeWidget::collapseAll);
}

// Each panel's fixed width is the larger of its floor in kPanelWidths and the room its sample text
// needs: text advance plus two frame widths plus 8 pixels. For panel 2 the sample is empty, so the
// room is only the frame and the margin, and the floor of 100 wins.
void TFormAppMain::BuildStatusBar() {
    static const char* const kInitial[kStatusPanels] = {"Com", "Версия", "", "", ""};
    for (int i = 0; i < kStatusPanels; ++i) {
        statusPanels[i] = new TElidedLabel(QString::fromUtf8(kInitial[i]), this);
        statusPanels[i]->setObjectName(QStringLiteral("StatusPanel%1").arg(i));
        statusPanels[i]->setFrameStyle(QFrame::Panel | QFrame::Sunken);
        const int room =
            statusPanels[i]->fontMetrics().horizontalAdvance(QString::fromUtf8(kPanelSamples[i])) +
            2 * statusPanels[i]->frameWidth() + 8;
        statusPanels[i]->setFixedWidth(qMax(kPanelWidths[i], room));
        statusBar()->addWidget(statusPanels[i]);
    }
}

// Caches the measured width rather than applying it, because a splitter that is not yet shown
// reports no sizes to divide.
void TFormAppMain::FitPageTree() {
    // The widest caption (indented as the tree shows it) at the tree's font, inside its frame.
    const QAbstractItemView& view = *tv1; // QTreeView hides what its base shows
    m_treeFit = view.sizeHintForColumn(0) + 2 * tv1->frameWidth();
    // A splitter not yet shown has no width to share: it gets its sizes when shown.
    if (m_pageSplit->isVisible())
        ApplyTreeFit();
}

// Gives the tree m_treeFit and the host the remainder, at least 1. Example: sizes 300 and 700 with
// a fit of 180 become 180 and 820.
void TFormAppMain::ApplyTreeFit() {
    const QList<int> sizes = m_pageSplit->sizes();
    const int total = sizes.value(0) + sizes.value(1);
    m_pageSplit->setSizes({m_treeFit, qMax(1, total - m_treeFit)});
    // The pages need their own width: the window grows rather than cut the tree.
    const int lacking = m_treeFit + m_pageSplit->handleWidth() +
                        pageHost->minimumSizeHint().width() - m_pageSplit->contentsRect().width();
    if (lacking > 0)
        resize(width() + lacking, height());
    // Zero marks the fit as used, so showEvent will not apply it again.
    m_treeFit = 0;
}

// Applies a fit that FitPageTree measured before the window was shown. The base event runs first
// so the splitter has its real sizes.
void TFormAppMain::showEvent(QShowEvent* event) {
    QMainWindow::showEvent(event);
    if (m_treeFit > 0)
        ApplyTreeFit();
}

QList<QMenu*> TFormAppMain::TopMenus() const {
    return {mnuFile, mnuConnection, mnuPanel, mnuSettings, mnuHelp};
}

// An index outside 0 to kStatusPanels - 1 is ignored rather than indexing past the array.
void TFormAppMain::SetStatusPanelText(int panel, const QString& text) {
    if (panel >= 0 && panel < kStatusPanels)
        statusPanels[panel]->SetFullText(text);
}

// Returns what the label holds, and an empty string for an index out of range.
QString TFormAppMain::StatusPanelText(int panel) const {
    return panel >= 0 && panel < kStatusPanels ? statusPanels[panel]->text() : QString();
}

// Only top-level lines and their direct children are written, with each child prefixed by a tab.
// Every line ends in CR LF. Example: a caption with two replies becomes three lines, the last two
// starting with a tab.
QByteArray TFormAppMain::LogText(const QTreeWidget& log) {
    QString text;
    for (int i = 0; i < log.topLevelItemCount(); ++i) {
        const QTreeWidgetItem* top = log.topLevelItem(i);
        text += top->text(0) + QStringLiteral("\r\n");
        for (int c = 0; c < top->childCount(); ++c)
            text += QLatin1Char('\t') + top->child(c)->text(0) + QStringLiteral("\r\n");
    }
    return cp1251::encode(text);
}

// Encodes first, then hands the bytes to SavePrivateFile. The error text, when there is one, comes
// from that call.
bool TFormAppMain::SaveLogFile(const QTreeWidget& log, const QString& fileName, QString* error) {
    return SavePrivateFile(fileName, LogText(log), error);
}
