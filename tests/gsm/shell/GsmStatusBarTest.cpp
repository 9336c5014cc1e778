#include "gsm/shell/fMain.h"

#include "support/FastClock.h"

#include <QLabel>
#include <QStatusBar>
#include <QTemporaryDir>
#include <QTest>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>

#include <gtest/gtest.h>

namespace {

// The main window, not connecting, shown on the offscreen screen.
struct ShownWindow {
    QTemporaryDir dir;
    FastClock clock;
    std::unique_ptr<gsm::TForm1> window;

    ShownWindow() {
        gsm::TMainOptions options;
        options.folder = dir.path() + '/';
        options.clock = &clock;
        options.connectOnStart = false;
        options.listPorts = [] { return QStringList{"/dev/ttyS0"}; };
        window = std::make_unique<gsm::TForm1>(options);
        window->setWindowState(Qt::WindowNoState);
        window->show();
    }
};

// The status bar of a window made as narrow as it goes: a panel's usual
// text still fits inside its frame.
TEST(GsmStatusBar, DemoDeviceAndDeviceTimeShowWholeInTheNarrowestWindow) {
    ShownWindow shown;
    gsm::TForm1& window = *shown.window;
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));

    struct Case {
        int panel;
        QString text;
    };
    const Case cases[] = {
        {0, "Демо-устройство"},   {0, "/dev/ttyUSB0"},      {2, "REV 11.003.000"},
        {3, "13/12/26,05:43:56"}, {3, "28/02/27,23:59:59"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text.toStdString());
        auto* panel = window.findChild<QLabel*>(QStringLiteral("StatusPanel%1").arg(c.panel));
        ASSERT_NE(panel, nullptr);
        panel->setText(c.text);
        window.resize(1, window.height()); // as narrow as its contents let it be
        QCoreApplication::processEvents();
        EXPECT_GE(panel->contentsRect().width(), panel->fontMetrics().horizontalAdvance(c.text))
            << "panel " << c.panel << " is " << panel->width() << " wide";
    }
}

// The page tree of the same narrowest window names every page whole.
TEST(GsmPageTree, ShowsEveryPageNameWholeInTheNarrowestWindow) {
    ShownWindow shown;
    gsm::TForm1& window = *shown.window;
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    window.resize(1, window.height());
    QCoreApplication::processEvents();

    auto* tree = window.findChild<QTreeWidget*>(QStringLiteral("tv1"));
    ASSERT_NE(tree, nullptr);
    for (QTreeWidgetItemIterator it(tree); *it; ++it) {
        const QRect item = tree->visualItemRect(*it);
        const int needs = tree->fontMetrics().horizontalAdvance((*it)->text(0));
        EXPECT_LE(item.left() + needs, tree->viewport()->width())
            << (*it)->text(0).toStdString();
    }
}

} // namespace
