/*
 * Checks the log tree, the status bar panels and the connect dialog's port list on a window that
 * is really shown offscreen. ShownWindow builds the main window with its controller and writes one
 * info line, one sent frame and one reply through the controller's log writer. It then shows the
 * window and waits until it is exposed, because mouse clicks and visible rectangles depend on real
 * geometry. Newest returns the last top-level log line, and Expanded counts top-level lines that
 * both have children and are open. The port list test builds the connect dialog alone, with its
 * port listing and detail lookup supplied as functions.
 */
#include "common/IniFile.h"
#include "q9/forms/ElidedLabel.h"
#include "q9/shell/VQ9FormsController.h"
#include "q9/shell/fConnect.h"
#include "q9/shell/fMain.h"

#include "support/RecordingDialogs.h"

#include <QCheckBox>
#include <QComboBox>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTreeWidget>

#include <gtest/gtest.h>

namespace {

// The main window shown on the offscreen screen, with its log filled as a
// connection fills it: frames and replies carry their text as child lines.
struct ShownWindow {
    QTemporaryDir dir;
    RecordingDialogs dialogs;
    std::unique_ptr<TFormMain> window;
    QTreeWidget* log = nullptr;

    ShownWindow() {
        const QString folder = dir.path() + "/";
        window = std::make_unique<TFormMain>(dialogs, folder, "vkflsh");
        window->SetController(std::make_unique<TVQ9FormsController>(*window, dialogs, folder));
        log = window->tvLog;
        TLogWriter& w = *window->Controller()->Log();
        w.AddInfo("Подключение");
        // The reply's two CRLF breaks become spaces in its child line, so ">REV
        // 11.004.335\r\nOK\r\n" shows as ">REV 11.004.335 OK ", as the keyboard test checks.
        w.AddDetail("<<<<", "+v\r", logcolor::Blue);
        w.AddDetail(">>>>", ">REV 11.004.335\r\nOK\r\n", logcolor::Magenta);
        window->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    }
    QTreeWidgetItem* Newest() const { return log->topLevelItem(log->topLevelItemCount() - 1); }
    int Expanded() const {
        int n = 0;
        for (int i = 0; i < log->topLevelItemCount(); ++i)
            n += log->topLevelItem(i)->childCount() > 0 && log->topLevelItem(i)->isExpanded();
        return n;
    }
};

} // namespace

TEST(LogPane, LinesWithChildLinesShowTheExpandMarkAndOpenOnAClick) {
    ShownWindow s;
    EXPECT_TRUE(s.log->rootIsDecorated());
    QTreeWidgetItem* reply = s.Newest();
    ASSERT_EQ(reply->text(0), ">>>>");
    ASSERT_EQ(reply->childCount(), 1);
    EXPECT_FALSE(reply->isExpanded());

    // The mark sits in the indentation left of the line's text.
    s.log->scrollToItem(reply);
    const QRect text = s.log->visualItemRect(reply);
    // The click lands half an indentation left of the line's text, at its vertical centre, where
    // the expand mark is drawn; the second click at the same point closes the line again.
    const QPoint mark(text.left() - s.log->indentation() / 2, text.center().y());
    QTest::mouseClick(s.log->viewport(), Qt::LeftButton, {}, mark);
    EXPECT_TRUE(reply->isExpanded());
    QTest::mouseClick(s.log->viewport(), Qt::LeftButton, {}, mark);
    EXPECT_FALSE(reply->isExpanded());
}

TEST(LogPane, NewestReplyAndFrameOpenFromTheKeyboard) {
    ShownWindow s;
    s.log->setFocus();
    // End moves to the last line, which is the reply, before Right opens it.
    QTest::keyClick(s.log, Qt::Key_End);
    ASSERT_EQ(s.log->currentItem(), s.Newest());
    QTest::keyClick(s.log, Qt::Key_Right);
    EXPECT_TRUE(s.Newest()->isExpanded());
    EXPECT_EQ(s.Newest()->child(0)->text(0), ">REV 11.004.335 OK ");

    QTest::keyClick(s.log, Qt::Key_Up); // back from the reply onto its frame
    QTest::keyClick(s.log, Qt::Key_Right);
    // The frame is second from the end: the info line, then the frame, then the reply.
    QTreeWidgetItem* frame = s.log->topLevelItem(s.log->topLevelItemCount() - 2);
    EXPECT_EQ(s.log->currentItem(), frame);
    EXPECT_TRUE(frame->isExpanded());
    QTest::keyClick(s.log, Qt::Key_Left);
    EXPECT_FALSE(frame->isExpanded());
}

// Lines come in while the device talks; the log shows the newest as soon as
// the window handles its events again, unless "Прокрутка?" is off.
TEST(LogPane, FollowsTheNewestLineWhenScrollingIsOn) {
    for (const bool scroll : {true, false}) {
        SCOPED_TRACE(scroll);
        ShownWindow s;
        s.window->cbScroll->setChecked(scroll);
        TLogWriter& w = *s.window->Controller()->Log();
        // The 200 lines overflow the viewport, so the newest and the first line are never both in
        // view; which of them shows depends on the check box.
        for (int i = 0; i < 200; ++i)
            w.AddDetail("<<<<", QStringLiteral("+read%1\r").arg(i, 4, 16, QLatin1Char('0')),
                        logcolor::Blue);
        // Scrolling to the newest line happens when events are handled, so visibility is checked
        // only after processEvents.
        QCoreApplication::processEvents();
        const QRect shown = s.log->viewport()->rect();
        EXPECT_EQ(shown.contains(s.log->visualItemRect(s.Newest())), scroll);
        EXPECT_EQ(shown.contains(s.log->visualItemRect(s.log->topLevelItem(0))), !scroll);
    }
}

TEST(LogPane, ExpandAllAndCollapseAllSitWithClearAndSave) {
    ShownWindow s;
    // All four log buttons must share one parent widget with the clear button.
    for (QPushButton* b : {s.window->btnClearLog, s.window->btnSaveLog, s.window->btnExpandLog,
                           s.window->btnCollapseLog})
        EXPECT_EQ(b->parentWidget(), s.window->btnClearLog->parentWidget())
            << b->text().toStdString();
    EXPECT_EQ(s.window->btnExpandLog->text(), "Развернуть все");
    EXPECT_EQ(s.window->btnCollapseLog->text(), "Свернуть все");

    s.window->btnExpandLog->click();
    EXPECT_EQ(s.Expanded(), 2); // the two lines that have children
    s.window->btnCollapseLog->click();
    EXPECT_EQ(s.Expanded(), 0);
}

TEST(StatusBar, PanelsShowUsualTextsWholeAndCutLongOnesInTheMiddle) {
    ShownWindow s;
    struct Case {
        int panel;
        QString text;
        bool whole;
    };
    // Only the long by-id path is too wide for panel 0. It must be cut in the middle with an
    // ellipsis, keeping its "/dev/" start and "port0" end.
    const Case cases[] = {
        {0, "Демо-устройство", true},
        {0, "/dev/ttyUSB0", true},
        {0, "/dev/serial/by-id/usb-FTDI_FT232R_USB_UART_A50285BI-if00-port0", false},
        {1, "REV 11.004.335", true},
        {3, "PIC18F67K22 M45PE16 with ADC", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text.toStdString());
        s.window->SetStatusPanelText(c.panel, c.text);
        TElidedLabel* panel = s.window->statusPanels[c.panel];
        EXPECT_EQ(s.window->StatusPanelText(c.panel), c.text);
        // The tooltip keeps the full text for every case, so a cut text can still be read whole.
        EXPECT_EQ(panel->toolTip(), c.text);
        const QString shown = panel->ShownText();
        if (c.whole) {
            EXPECT_EQ(shown, c.text);
        } else {
            EXPECT_LT(shown.size(), c.text.size());
            EXPECT_TRUE(shown.contains(QChar(0x2026)));
            EXPECT_TRUE(shown.startsWith("/dev/"));
            EXPECT_TRUE(shown.endsWith("port0"));
        }
    }
}

TEST(PortList, AdaptersShowTheirDetailsWhileTheNameAloneIsStored) {
    RecordingDialogs dialogs;
    TFormConnect::Environment env;
    // Only ttyUSB0 has details; an empty details string leaves that entry as the bare name.
    env.listPorts = [] { return QStringList{"/dev/ttyUSB0", "/dev/ttyS0"}; };
    env.portDetails = [](const QString& name) {
        return name == "/dev/ttyUSB0" ? QString("FT232R USB UART (FTDI), с/н A50285BI") : QString();
    };
    TFormConnect d(nullptr, dialogs, "1234", env);
    d.ListComPorts();
    const int usb = d.ComPorts->findText("/dev/ttyUSB0");
    const int builtIn = d.ComPorts->findText("/dev/ttyS0");
    // The demo entry appears in the list alongside the ports the listing function returned.
    const int demo = d.ComPorts->findText(kDemoPortName);
    ASSERT_GE(usb, 0);
    ASSERT_GE(builtIn, 0);
    ASSERT_GE(demo, 0);
    // The shown entry is the name, then two spaces, a dash, two spaces and the details.
    EXPECT_EQ(d.PortListEntry(usb), "/dev/ttyUSB0  —  FT232R USB UART (FTDI), с/н A50285BI");
    EXPECT_EQ(d.PortListEntry(builtIn), "/dev/ttyS0");
    EXPECT_EQ(d.PortListEntry(demo), kDemoPortName);

    d.ComPorts->setCurrentIndex(usb);
    // Both PortName and the saved ini value drop the details and keep only the device name.
    EXPECT_EQ(d.PortName(), "/dev/ttyUSB0");
    IniFile ini;
    d.SaveToIni(ini);
    EXPECT_EQ(ini.ReadString("FormConnect", "ComPortName"), "/dev/ttyUSB0");
}
