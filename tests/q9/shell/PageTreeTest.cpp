/*
 * Checks how the main window sizes its page tree inside the page splitter. TreeWindow builds the
 * window with its controller in a temporary folder and shows it offscreen, AppFont scales the
 * application font for one test and restores it, and WidestCaption measures the room the captions
 * need. The first test compares the fitted width with that measure at two font scales. The second
 * drags the splitter handle and checks that resizing the window keeps the dragged width.
 */
#include "q9/shell/VQ9FormsController.h"
#include "q9/shell/fMain.h"

#include "support/RecordingDialogs.h"

#include <QApplication>
#include <QScrollBar>
#include <QSplitter>
#include <QTemporaryDir>
#include <QTest>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>

#include <gtest/gtest.h>

namespace {

// The main window with its pages, shown on the offscreen screen.
struct TreeWindow {
    QTemporaryDir dir;
    RecordingDialogs dialogs;
    // Declared after dialogs and dir, so it is destroyed before the objects it was built with.
    std::unique_ptr<TFormMain> window;

    TreeWindow() {
        const QString folder = dir.path() + "/";
        window = std::make_unique<TFormMain>(dialogs, folder, "vkflsh");
        window->SetController(std::make_unique<TVQ9FormsController>(*window, dialogs, folder));
        window->show();
        // Waiting for exposure lets the layout give the splitter real sizes before any width is
        // read.
        EXPECT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    }
    QTreeWidget& Tree() const { return *window->tv1; }
    int TreeWidth() const { return window->PageSplitter()->sizes().value(0); }

    // The room the widest caption needs: its text at the tree's font, indented by its depth.
    int WidestCaption() const {
        const QFontMetrics metrics(Tree().font());
        int widest = 0;
        for (QTreeWidgetItemIterator it(&Tree()); *it; ++it) {
            int depth = 0;
            // Depth counts ancestors, so a top-level item adds no indentation; with an indentation
            // of 20, a caption two levels down needs 40 extra pixels.
            for (const QTreeWidgetItem* p = (*it)->parent(); p; p = p->parent())
                ++depth;
            widest = qMax(widest,
                          metrics.horizontalAdvance((*it)->text(0)) + depth * Tree().indentation());
        }
        return widest;
    }
};

// The application's font for one test.
struct AppFont {
    explicit AppFont(double scale) : saved(QApplication::font()) {
        QFont f = saved;
        f.setPointSizeF(saved.pointSizeF() * scale);
        QApplication::setFont(f);
    }
    ~AppFont() { QApplication::setFont(saved); }
    QFont saved;
};

TEST(PageTree, ShowsItsLongestCaptionWholeAtAnyFontSize) {
    int previous = 0;
    for (const double scale : {1.0, 1.5}) {
        SCOPED_TRACE(scale);
        // Declared before the window, so the window is destroyed first and the saved font is
        // restored afterwards.
        const AppFont font(scale);
        const TreeWindow w;
        QTreeWidget& tree = w.Tree();
        ASSERT_GT(tree.topLevelItemCount(), 5);
        EXPECT_GE(tree.viewport()->width(), w.WidestCaption());
        EXPECT_FALSE(tree.horizontalScrollBar()->isVisible());
        // Fitted, not a fixed width: the page host keeps the most of the window.
        EXPECT_LT(w.TreeWidth(), w.WidestCaption() + 4 * tree.fontMetrics().averageCharWidth());
        EXPECT_GT(w.TreeWidth(), previous);
        EXPECT_GT(w.window->pageHost->width(), 3 * w.TreeWidth());
        previous = w.TreeWidth();
    }
}

TEST(PageTree, KeepsTheWidthTheUserDragsWhenTheWindowIsResized) {
    TreeWindow w;
    QSplitter& split = *w.window->PageSplitter();
    const int fitted = w.TreeWidth();
    w.window->resize(w.window->width() + 200, w.window->height());
    QCoreApplication::processEvents();
    ASSERT_EQ(w.TreeWidth(), fitted);
    // Handle 1 sits between the tree and the page host; a splitter's handle 0 is never shown.
    QWidget* handle = split.handle(1);
    const QPoint grip = handle->rect().center();
    QTest::mousePress(handle, Qt::LeftButton, {}, grip);
    QTest::mouseMove(handle, grip + QPoint(70, 0));
    QTest::mouseRelease(handle, Qt::LeftButton, {}, grip + QPoint(70, 0));
    const int dragged = w.TreeWidth();
    // The 50-pixel bound leaves slack below the 70-pixel drag.
    ASSERT_GT(dragged, fitted + 50);

    for (const int width : {w.window->width() + 300, w.window->width() - 100}) {
        w.window->resize(width, w.window->height());
        QCoreApplication::processEvents();
        EXPECT_EQ(w.TreeWidth(), dragged) << "window width " << width;
    }
}

} // namespace
