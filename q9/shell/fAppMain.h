#pragma once

#include "q9/forms/ElidedLabel.h"

#include <QMainWindow>

class QAction;
class QCheckBox;
class QHBoxLayout;
class QLabel;
class QMenu;
class QPushButton;
class QSplitter;
class QTreeWidget;

// The main window's frame: tool bar, page tree, page host, log pane, status
// bar and menus. It holds no logic; the page controller drives it.
class TFormAppMain : public QMainWindow {
    Q_OBJECT
public:
    static constexpr int kStatusPanels = 5;

    explicit TFormAppMain(QWidget* parent = nullptr);

    // Tool bar, left to right.
    QAction* tbConnect;
    QAction* tbDisconnect;
    QAction* tbRead;
    QAction* tbReadAll;
    QAction* tbWrite;
    QAction* tbWriteAll;
    QAction* tbDefault;
    QAction* tbDefaultAll;

    // Menus and their items.
    QMenu* mnuFile;
    QMenu* mnuConnection;
    QMenu* mnuPanel;
    QMenu* mnuSettings;
    QMenu* mnuHelp;
    QAction* mnuExit;
    QAction* mnuConnect;
    QAction* mnuDisconnect;
    QAction* mnuRead;
    QAction* mnuWrite;
    QAction* mnuReadAll;
    QAction* mnuWriteAll;
    QAction* mnuSave;
    QAction* mnuLoad;
    QAction* mnuDefault;
    QAction* mnuDefaultAll;
    QAction* mnuAbout;

    QTreeWidget* tv1;        // page tree
    QWidget* pageHost;       // the current page fills it
    QTreeWidget* tvLog;      // activity log
    QPushButton* btnClearLog;
    QPushButton* btnSaveLog;
    QPushButton* btnExpandLog;   // every line's child lines shown
    QPushButton* btnCollapseLog; // and hidden again
    QCheckBox* cbScroll;     // "Прокрутка?"
    TElidedLabel* statusPanels[kStatusPanels];

    // Gives the page tree the width of its longest caption; the page host
    // keeps the rest. Called once the tree is filled, never again: a width
    // the user drags stays.
    void FitPageTree();
    QSplitter* PageSplitter() const { return m_pageSplit; }

    QToolBar* ToolBar() const { return m_toolBar; }
    QList<QMenu*> TopMenus() const;
    void SetStatusPanelText(int panel, const QString& text);
    QString StatusPanelText(int panel) const;

    // Called when the last running device command has ended.
    virtual void OperationFinished() {}

    // The log as a text file: one line per entry, child lines after a tab.
    static QByteArray LogText(const QTreeWidget& log);
    // Writes LogText to the file; false with the reason when it cannot.
    static bool SaveLogFile(const QTreeWidget& log, const QString& fileName, QString* error);

protected:
    void showEvent(QShowEvent* event) override;

    // Where TFormMain puts its own items ("Перезагрузить" and what follows).
    QAction* m_panelTail;

private:
    void BuildLogButtons(QWidget* logPane, QHBoxLayout* logLayout);
    void BuildStatusBar();
    void ApplyTreeFit();

    QToolBar* m_toolBar;
    QSplitter* m_pageSplit;
    int m_treeFit = 0; // the width FitPageTree found, until the splitter takes it
};
