#pragma once

#include "common/LogWriter.h"
#include "q9/protocol/ControllerHost.h"
#include "q9/protocol/DeviceController.h"
#include "q9/protocol/PageOperations.h"

#include <QObject>
#include <QString>

#include <array>
#include <functional>
#include <memory>
#include <vector>

class IniFile;
class QStackedLayout;
class QTreeWidget;
class QTreeWidgetItem;
class QWidget;
class TFormAppMain;
class TTVLog;
class TUserDialogs;
class TformIncl;

// Generic page handling: the pages in the page host, the page tree, the four
// page commands in their fixed frame, defaults and the settings file.
// Independent of the device and of the main window's details.
class TFormsController {
public:
    TFormsController(QWidget& pageHost, TUserDialogs& dialogs);
    virtual ~TFormsController();
    TFormsController(const TFormsController&) = delete;
    TFormsController& operator=(const TFormsController&) = delete;

    virtual void AdoptPage(TformIncl* page);
    virtual void AdoptPages();
    virtual void CreatePages() = 0;
    virtual void FreePages();
    virtual QTreeWidgetItem* AddPageNode(QTreeWidget& tree, TformIncl* page, int index);
    virtual QTreeWidgetItem* AddChildNode(QTreeWidget& tree, QTreeWidgetItem* parent, int index,
                                          TformIncl* page);
    virtual void BuildTree(QTreeWidget& tree);
    virtual void ShowCurrentPage();
    virtual void SetConnected(bool connected) = 0;
    virtual bool DoConnect() = 0;
    virtual void ReleaseDevice() = 0;
    virtual std::unique_ptr<TLogWriter> CreateLog() = 0;
    virtual void DeviceReadPage() = 0;
    virtual void DeviceWritePage() = 0;
    virtual void ClearErrorList() = 0;
    virtual void ShowErrorList() = 0;
    virtual void CommitWrite() = 0;
    virtual void BeforeDisconnect() = 0;
    virtual void BeginOperation() = 0;
    virtual void EndOperation() = 0;
    virtual void ReadCurrentPage();
    virtual void WriteCurrentPage();
    virtual void ReadAllPages();
    virtual void WriteAllPages();
    // The normal page write of the pages at these indexes, in one frame.
    void WritePages(const std::vector<int>& indexes);
    virtual void Connect();
    virtual void Disconnect();
    // A link failure's message, kept where the user reads what went wrong
    // (the activity log) before the connection is dropped.
    virtual void ReportLinkFailure(const QString&) {}
    // "Отключиться" of the user: refused while a command talks to the device,
    // which would lose its link under it.
    void DisconnectCommand();
    // True while a command talks to the device. Over a modem the waits keep the
    // window alive; every command that talks to the device is refused meanwhile,
    // so two conversations never interleave on the line.
    virtual bool Busy() const { return false; }

    void ShowPage(int index);
    // Shows the page and selects its node in the tree.
    void SelectPage(int index);
    void DefaultCurrentPage();
    void DefaultAllPages();
    // Reports the first page that fails by its component name and stops there.
    bool LoadPagesFromFile(const QString& fileName);
    // Keeps every section of the file that no page owns.
    bool SavePagesToFile(const QString& fileName);

    const std::vector<TformIncl*>& Pages() const { return m_pages; }
    TformIncl* CurrentPage() const { return m_current; }
    int CurrentIndex() const;
    TLogWriter* Log() const { return m_log.get(); }
    // Copies of the firmware's numbers taken at every page read or write.
    int BuildCopy = 0;
    int VersionCopy = 0;

protected:
    // Builds the log, the pages and the tree and loads the settings file; the
    // most derived constructor calls it, once every override exists.
    void Start(QTreeWidget& tree, const QString& settingsFile);
    // Saves the file, or tells the user why it could not be saved.
    bool SaveOrReport(const IniFile& ini);
    // A tree node for the page, not yet in a tree.
    static QTreeWidgetItem* NewNode(TformIncl* page, int index);
    // Selects the tree node of the current page.
    void SelectCurrentNode();
    bool CompactCopies() const { return VersionCopy == 2 && (BuildCopy == 41 || BuildCopy == 35); }
    TUserDialogs& Dialogs() { return m_dialogs; }
    QWidget& PageHost() { return m_host; }
    QTreeWidget* Tree() const { return m_tree; }

private:
    enum class Direction { Read, Write };
    void RunCurrentPage(Direction direction);
    void RunPages(Direction direction, const std::vector<int>& indexes);
    void WriteAndCommit(const std::function<void()>& write);
    // Runs a command in the busy frame; a link failure disconnects, any other
    // failure ends the command. False when the connection was dropped.
    bool Guarded(const std::function<void()>& body, const std::function<void()>& always);

    QWidget& m_host;
    QObject m_context; // connections that end with the controller
    QStackedLayout* m_stack;
    TUserDialogs& m_dialogs;
    std::unique_ptr<TLogWriter> m_log;
    std::vector<TformIncl*> m_pages;
    TformIncl* m_current = nullptr;
    QTreeWidget* m_tree = nullptr;
    QString m_settingsFile;
};

// Binds the generic page handling to the main window: its tool bar, menus,
// log and errors window, and holds the device controller while connected.
class TFormAppMainController : public TFormsController {
public:
    TFormAppMainController(TFormAppMain& window, TControllerHost& host, TUserDialogs& dialogs);
    ~TFormAppMainController() override;

    void SetConnected(bool connected) override;
    void ReleaseDevice() override;
    std::unique_ptr<TLogWriter> CreateLog() override;
    void DeviceReadPage() override;
    void DeviceWritePage() override;
    void ClearErrorList() override;
    void ShowErrorList() override;
    void CommitWrite() override;
    void BeginOperation() override;
    void EndOperation() override;

    void Connect() override;

    bool Busy() const override { return m_busy > 0; }
    // Marks device work that does not lock the window (device-wide commands,
    // the keep-alive, the terminal); the window hears when all work has ended.
    class BusyScope {
    public:
        explicit BusyScope(TFormAppMainController& c);
        ~BusyScope();
        BusyScope(const BusyScope&) = delete;
        BusyScope& operator=(const BusyScope&) = delete;

    private:
        TFormAppMainController& m_c;
    };

    TDeviceController* DeviceController() const { return m_device.get(); }
    TPageOperations& PageOperations() { return m_pageOperations; }
    TFormAppMain& Window() { return m_window; }
    TControllerHost& Host() { return m_hostPort; }

protected:
    void SetDeviceController(std::unique_ptr<TDeviceController> device) {
        m_device = std::move(device);
    }

private:
    TFormAppMain& m_window;
    TControllerHost& m_hostPort;
    TPageOperations m_pageOperations;
    TTVLog* m_tvLog = nullptr; // the log CreateLog made, held while operations run
    int m_operations = 0;
    std::unique_ptr<TDeviceController> m_device;
    std::array<bool, 8> m_savedStates{};
    int m_busy = 0;
};
