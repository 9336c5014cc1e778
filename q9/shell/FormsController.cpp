/*
 * Implements generic page handling and binds it to the main window. TFormsController keeps the
 * pages as children of the page host in a stacked layout and mirrors them as top-level tree nodes
 * whose data holds each page's index. It loads and saves their settings through one ini file, and
 * Start must run after the derived object is complete, since it calls the overrides that make the
 * log and pages. The read and write commands go through Guarded, which brackets device calls with
 * BeginOperation/EndOperation and disconnects on a link exception. TFormAppMainController supplies
 * the device calls, disables and restores the window's controls around operations, and shares a
 * busy counter with BusyScope so the window hears when all work has ended.
 */
#include "q9/shell/FormsController.h"

#include "common/IniFile.h"
#include "q9/forms/Dialogs.h"
#include "q9/forms/TVLog.h"
#include "q9/forms/fIncl.h"
#include "q9/link/Exceptions.h"
#include "q9/shell/fAppMain.h"

#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QStackedLayout>
#include <QToolBar>
#include <QTreeWidget>

namespace {
// Tree nodes store their page's index in column 0 under this role; ShowPage and SelectCurrentNode
// map nodes to pages through it.
constexpr int kPageIndexRole = Qt::UserRole;
}

// ---- TFormsController

TFormsController::TFormsController(QWidget& pageHost, TUserDialogs& dialogs)
    : m_host(pageHost), m_stack(new QStackedLayout(&pageHost)), m_dialogs(dialogs) {
    m_stack->setContentsMargins(0, 0, 0, 0);
}

// The file is saved only when Start set one, and before the pages are freed, because the pages
// supply what is written.
TFormsController::~TFormsController() {
    if (!m_settingsFile.isEmpty())
        SavePagesToFile(m_settingsFile);
    FreePages();
}

// Pages must exist before adoption, the tree and the settings load. The connection's context is
// m_context, so it ends with the controller. A null item, as when the tree is cleared, is ignored.
void TFormsController::Start(QTreeWidget& tree, const QString& settingsFile) {
    m_log = CreateLog();
    m_tree = &tree;
    CreatePages();
    AdoptPages();
    BuildTree(tree);
    tree.expandAll();
    QObject::connect(&tree, &QTreeWidget::currentItemChanged, &m_context,
                     [this](QTreeWidgetItem* item) {
                         if (item)
                             ShowPage(item->data(0, kPageIndexRole).toInt());
                     });
    m_settingsFile = settingsFile;
    LoadPagesFromFile(settingsFile);
}

// Only a page whose parent is not yet the host is reparented. The list check keeps a page adopted
// twice from being listed twice, and the first page adopted becomes current.
void TFormsController::AdoptPage(TformIncl* page) {
    if (page->parentWidget() != &m_host)
        page->setParent(&m_host);
    m_stack->addWidget(page);
    if (std::find(m_pages.begin(), m_pages.end(), page) == m_pages.end())
        m_pages.push_back(page);
    if (!m_current)
        m_current = page;
}

void TFormsController::AdoptPages() {
    const QObjectList children = m_host.children(); // adopting may reorder the list
    for (QObject* child : children)
        if (auto* page = qobject_cast<TformIncl*>(child))
            AdoptPage(page);
    ShowCurrentPage();
}

// The controller owns the pages and deletes them here, even though they are also children of the
// host.
void TFormsController::FreePages() {
    for (TformIncl* page : m_pages)
        delete page;
    m_pages.clear();
    m_current = nullptr;
}

QTreeWidgetItem* TFormsController::NewNode(TformIncl* page, int index) {
    auto* node = new QTreeWidgetItem(QStringList{page->Caption()});
    node->setData(0, kPageIndexRole, index);
    return node;
}

QTreeWidgetItem* TFormsController::AddPageNode(QTreeWidget& tree, TformIncl* page, int index) {
    QTreeWidgetItem* node = NewNode(page, index);
    tree.addTopLevelItem(node);
    return node;
}

QTreeWidgetItem* TFormsController::AddChildNode(QTreeWidget&, QTreeWidgetItem* parent, int index,
                                                TformIncl* page) {
    QTreeWidgetItem* node = NewNode(page, index);
    parent->addChild(node);
    return node;
}

void TFormsController::BuildTree(QTreeWidget& tree) {
    tree.clear();
    // Each node's index is the page's position in m_pages.
    for (int i = 0; i < int(m_pages.size()); ++i)
        AddPageNode(tree, m_pages[i], i);
}

void TFormsController::ShowCurrentPage() {
    if (m_current) {
        m_stack->setCurrentWidget(m_current);
        m_current->show();
    }
}

// An index out of range is ignored and leaves the current page shown. Otherwise the old page is
// hidden before the new one is shown.
void TFormsController::ShowPage(int index) {
    if (index < 0 || index >= int(m_pages.size()))
        return;
    if (m_current)
        m_current->hide();
    m_current = m_pages[index];
    ShowCurrentPage();
}

void TFormsController::SelectPage(int index) {
    ShowPage(index);
    SelectCurrentNode();
}

int TFormsController::CurrentIndex() const {
    // -1 when there is no current page.
    const auto it = std::find(m_pages.begin(), m_pages.end(), m_current);
    return it == m_pages.end() ? -1 : int(it - m_pages.begin());
}

void TFormsController::SelectCurrentNode() {
    if (!m_tree)
        return;
    const int index = CurrentIndex();
    // Walks every node, nested ones included, and selects the first with a matching index. With no
    // match, the selection stays as it was.
    for (QTreeWidgetItemIterator it(m_tree); *it; ++it)
        if ((*it)->data(0, kPageIndexRole).toInt() == index) {
            m_tree->setCurrentItem(*it);
            return;
        }
}

void TFormsController::DefaultCurrentPage() {
    if (m_current)
        m_current->SetDefaults();
}

void TFormsController::DefaultAllPages() {
    for (TformIncl* page : m_pages)
        page->SetDefaults();
}

// If the file cannot be read, no page is touched. Otherwise pages load in order, and the first one
// that throws stops the rest, so earlier pages keep the loaded values and later ones keep their
// own.
bool TFormsController::LoadPagesFromFile(const QString& fileName) {
    const IniFile ini(fileName);
    if (!ini.LoadError().isEmpty()) {
        m_dialogs.Error(m_host.window(), QStringLiteral("Не удалось прочитать файл ") + fileName +
                                             QStringLiteral(": ") + ini.LoadError());
        return false;
    }
    for (TformIncl* page : m_pages) {
        try {
            page->LoadFromIni(ini);
        } catch (const std::exception& e) {
            m_dialogs.Error(m_host.window(), page->objectName() + QStringLiteral(": ") +
                                                 QString::fromUtf8(e.what()));
            return false;
        }
    }
    return true;
}

bool TFormsController::SavePagesToFile(const QString& fileName) {
    // The existing file is read first so the pages write into its contents, which are then saved
    // once.
    IniFile ini(fileName);
    for (TformIncl* page : m_pages)
        page->SaveToIni(ini);
    return SaveOrReport(ini);
}

bool TFormsController::SaveOrReport(const IniFile& ini) {
    QString error;
    if (ini.Save(&error))
        return true;
    m_dialogs.Error(m_host.window(), QStringLiteral("Не удалось сохранить файл ") + ini.FileName() +
                                         QStringLiteral(": ") + error);
    return false;
}

bool TFormsController::Guarded(const std::function<void()>& body,
                               const std::function<void()>& always) {
    // Only a TCommException drops the connection, and always still runs first, so the operation
    // frame closes before Disconnect. Any other exception is swallowed and counts as still
    // connected.
    bool linkFailed = false;
    try {
        body();
    } catch (const TCommException& e) {
        linkFailed = true;
        ReportLinkFailure(e.Message());
    } catch (...) {
        // "Отмена" and other failures end the command; what was collected is shown.
    }
    always();
    if (linkFailed) {
        Disconnect();
        return false;
    }
    return true;
}

void TFormsController::WriteAndCommit(const std::function<void()>& write) {
    // The device stores a compact firmware's parameters only on "J", so it is
    // sent even when the write failed half-way.
    try {
        write();
    } catch (...) {
        if (CompactCopies())
            CommitWrite();
        // Rethrown after the commit so Guarded still sees the failure's kind.
        throw;
    }
    if (CompactCopies())
        CommitWrite();
}

void TFormsController::RunCurrentPage(Direction direction) {
    // Refused when no page is current or the controller is busy. A read clears the page's values,
    // while a write clears only its marks. Errors are listed only if the connection survived.
    if (!m_current || Busy())
        return;
    const bool read = direction == Direction::Read;
    read ? m_current->ClearPage() : m_current->ClearMarks();
    ClearErrorList();
    BeginOperation();
    const bool connected = Guarded(
        [&] {
            if (read)
                DeviceReadPage();
            else
                WriteAndCommit([&] { DeviceWritePage(); });
        },
        [&] { EndOperation(); });
    if (connected)
        ShowErrorList();
}

void TFormsController::RunPages(Direction direction, const std::vector<int>& indexes) {
    if (Busy())
        return;
    const bool read = direction == Direction::Read;
    ClearErrorList();
    BeginOperation();
    const bool connected = Guarded(
        [&] {
            auto allPages = [&] {
                for (int i : indexes) {
                    // DeviceReadPage and DeviceWritePage act on the current page, so each index is
                    // made current first. processEvents lets the window paint it before the device
                    // talks.
                    ShowPage(i);
                    QApplication::processEvents();
                    read ? m_current->ClearPage() : m_current->ClearMarks();
                    read ? DeviceReadPage() : DeviceWritePage();
                }
            };
            // All the writes share one WriteAndCommit, so the commit is sent once after the last
            // page.
            read ? allPages() : WriteAndCommit(allPages);
        },
        [&] {
            EndOperation();
            // Reselects the tree node of the page shown last, since ShowPage does not move the
            // tree selection.
            SelectCurrentNode();
        });
    if (connected)
        ShowErrorList();
}

void TFormsController::ReadCurrentPage() {
    RunCurrentPage(Direction::Read);
}
void TFormsController::WriteCurrentPage() {
    RunCurrentPage(Direction::Write);
}
namespace {
std::vector<int> AllIndexes(size_t count) {
    std::vector<int> out(count);
    for (size_t i = 0; i < count; ++i)
        out[i] = int(i);
    return out;
}
} // namespace

void TFormsController::ReadAllPages() {
    RunPages(Direction::Read, AllIndexes(m_pages.size()));
}
void TFormsController::WriteAllPages() {
    RunPages(Direction::Write, AllIndexes(m_pages.size()));
}
void TFormsController::WritePages(const std::vector<int>& indexes) {
    RunPages(Direction::Write, indexes);
}

void TFormsController::Connect() {
    // The buttons follow DoConnect's result, whether it succeeds or fails.
    SetConnected(DoConnect());
}

void TFormsController::DisconnectCommand() {
    if (!Busy())
        Disconnect();
}

void TFormsController::Disconnect() {
    // The subclass hook runs while the device still exists, before it is released and the controls
    // are switched.
    BeforeDisconnect();
    ReleaseDevice();
    SetConnected(false);
}

// ---- TFormAppMainController

TFormAppMainController::TFormAppMainController(TFormAppMain& window, TControllerHost& host,
                                               TUserDialogs& dialogs)
    : TFormsController(*window.pageHost, dialogs), m_window(window), m_hostPort(host) {}

TFormAppMainController::~TFormAppMainController() = default;

void TFormAppMainController::SetConnected(bool connected) {
    TFormAppMain& w = m_window;
    // Connect is enabled only while disconnected, and every other listed action only while
    // connected.
    w.tbConnect->setEnabled(!connected);
    w.mnuConnect->setEnabled(!connected);
    for (QAction* a : {w.tbDisconnect, w.tbRead, w.tbReadAll, w.tbWrite, w.tbWriteAll, w.tbDefault,
                       w.tbDefaultAll, w.mnuDisconnect, w.mnuRead, w.mnuWrite, w.mnuReadAll,
                       w.mnuWriteAll, w.mnuDefault, w.mnuDefaultAll})
        a->setEnabled(connected);
}

void TFormAppMainController::ReleaseDevice() {
    m_device.reset();
}

std::unique_ptr<TLogWriter> TFormAppMainController::CreateLog() {
    auto log = std::make_unique<TTVLog>(*m_window.tvLog);
    // A raw pointer is kept for Hold, while ownership of the log passes to the base's m_log.
    m_tvLog = log.get();
    return log;
}

void TFormAppMainController::DeviceReadPage() {
    if (!m_device || !CurrentPage())
        return;
    // The numbers are refreshed on each page read or write, because CompactCopies decides from
    // them whether a write is committed.
    BuildCopy = m_device->BuildNumber();
    VersionCopy = m_device->VersionNumber();
    m_device->ReadPage(*CurrentPage());
}

void TFormAppMainController::DeviceWritePage() {
    if (!m_device || !CurrentPage())
        return;
    BuildCopy = m_device->BuildNumber();
    VersionCopy = m_device->VersionNumber();
    m_device->WritePage(*CurrentPage());
}

void TFormAppMainController::ClearErrorList() {
    if (m_device)
        m_device->ClearErrors();
}

void TFormAppMainController::ShowErrorList() {
    if (m_device && !m_device->Errors().isEmpty())
        Dialogs().ShowErrors(&m_window, m_device->Errors());
}

void TFormAppMainController::CommitWrite() {
    if (m_device)
        m_device->SaveToEeprom();
}

namespace {
// The order must stay the same as m_savedStates, which BeginOperation fills by these positions and
// EndOperation restores from.
std::array<QAction*, 8> RememberedButtons(TFormAppMain& w) {
    return {w.tbRead,    w.tbWrite,      w.tbReadAll, w.tbWriteAll,
            w.tbConnect, w.tbDisconnect, w.tbDefault, w.tbDefaultAll};
}
} // namespace

TFormAppMainController::BusyScope::BusyScope(TFormAppMainController& c) : m_c(c) {
    // Shares m_busy with BeginOperation/EndOperation; OperationFinished fires only when the last
    // holder of either kind ends.
    ++m_c.m_busy;
}

TFormAppMainController::BusyScope::~BusyScope() {
    if (--m_c.m_busy == 0)
        m_c.m_window.OperationFinished();
}

void TFormAppMainController::Connect() {
    if (Busy())
        return;
    // Makes Busy true for the duration of DoConnect, so no other device command starts meanwhile.
    BusyScope busy(*this);
    TFormsController::Connect();
}

void TFormAppMainController::BeginOperation() {
    ++m_busy;
    // m_operations counts nested operations; the log is held only by the outermost one and
    // released when the count returns to zero.
    if (m_operations++ == 0 && m_tvLog)
        m_tvLog->Hold(true);
    m_window.tv1->setEnabled(false);
    const auto buttons = RememberedButtons(m_window);
    for (size_t i = 0; i < buttons.size(); ++i) {
        m_savedStates[i] = buttons[i]->isEnabled();
        buttons[i]->setEnabled(false);
    }
    m_window.ToolBar()->setEnabled(false);
    for (QMenu* menu : m_window.TopMenus())
        menu->menuAction()->setEnabled(false);
}

void TFormAppMainController::EndOperation() {
    if (--m_operations == 0 && m_tvLog)
        m_tvLog->Hold(false);
    // The tree, tool bar and menus are re-enabled unconditionally, while the eight buttons return
    // to the states saved when the operation began.
    m_window.tv1->setEnabled(true);
    m_window.ToolBar()->setEnabled(true);
    const auto buttons = RememberedButtons(m_window);
    for (size_t i = 0; i < buttons.size(); ++i)
        buttons[i]->setEnabled(m_savedStates[i]);
    for (QMenu* menu : m_window.TopMenus())
        menu->menuAction()->setEnabled(true);
    if (--m_busy == 0)
        m_window.OperationFinished();
}
