/*
 * Tests the small windows: the progress window's deferred redraw and cancel, the terminal window's
 * preset and send buttons, and the texts of the waiting and about windows. The progress tests hand
 * the window to the controller through the fake host. They run their checks from inside a
 * registered page read, where ProgressStart and ProgressStep are called. The terminal test sends
 * through a scripted link under a real device object and checks frames, wait times and log
 * entries.
 */
#include "q9/forms/fAbout.h"
#include "q9/forms/fProgress.h"
#include "q9/forms/fTerminal.h"
#include "q9/forms/fWaiting.h"
#include "q9/link/Exceptions.h"
#include "q9/protocol/DevVelkorQ9.h"
#include "q9/protocol/DeviceController.h"

#include "support/FakeHost.h"
#include "support/RecordingLog.h"
#include "support/ScriptedLink.h"

#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

// A step takes its value at once but is drawn once the next command has gone
// to the device, while it works, not between its reply and that command.
TEST(FormProgress, StepIsDrawnWhileTheNextCommandRuns) {
    QWidget main;
    auto progress = std::make_unique<TFormProgress>(&main);
    // The raw pointer keeps the window reachable for checks after the host moves ownership out.
    TFormProgress* window = progress.get();
    ScriptedLink link;
    // Every command gets this same reply, which ReadParam accepts.
    link.AnswerAll(">1\r\nOK\r\n");
    FakeHost host;
    TPageOperations pages;
    pages.Add("QObject", [](const Firmware&) { return true; },
              [&](TDeviceController& c, QObject&) {
                  c.ProgressStart(4);
                  c.ProgressStep();
                  EXPECT_EQ(window->Bar()->value(), 1);
                  // Updates stay off after a step until the next command goes out; the read below
                  // turns them back on.
                  EXPECT_FALSE(window->Bar()->updatesEnabled()) << "drawn before the next command";
                  QString value;
                  EXPECT_TRUE(c.Device().ReadParam(QStringLiteral("o"), value));
                  EXPECT_TRUE(window->Bar()->updatesEnabled());
                  c.ProgressStep();
                  EXPECT_EQ(window->Bar()->value(), 2);
              },
              {});
    // The host hands out the prepared window when the controller asks for a progress display.
    host.makeProgress = [&]() -> std::unique_ptr<TProgress> { return std::move(progress); };
    TDeviceController controller(link, nullptr, host, pages);
    QObject page;
    controller.ReadPage(page);
    EXPECT_TRUE(link.sent.contains("+o\r"));
}

TEST(FormProgress, CancelSetsTheFlagHidesAndTheNextStepRaises) {
    QWidget main;
    auto progress = std::make_unique<TFormProgress>(&main);
    TFormProgress* window = progress.get();
    EXPECT_EQ(window->windowTitle(), "Прогресс");
    EXPECT_NEAR(window->windowOpacity(), 215.0 / 255.0, 0.01);
    EXPECT_TRUE(window->windowFlags() & Qt::WindowStaysOnTopHint);

    ScriptedLink link;
    link.AnswerAll(">1\r\nOK\r\n");
    FakeHost host;
    TPageOperations pages;
    bool cancelledBeforeSecondRead = false;
    pages.Add("QObject", [](const Firmware&) { return true; },
              [&](TDeviceController& c, QObject&) {
                  c.ProgressStart(2);
                  c.ProgressStep();
                  EXPECT_TRUE(window->isVisible());
                  EXPECT_EQ(window->Bar()->value(), 1);
                  EXPECT_EQ(window->Bar()->maximum(), 2);
                  // Cancel sets the flag and hides the window at once; the exception only comes
                  // with the next step.
                  QTest::mouseClick(window->CancelButton(), Qt::LeftButton);
                  EXPECT_TRUE(window->Cancelled());
                  EXPECT_FALSE(window->isVisible());
                  cancelledBeforeSecondRead = true;
                  c.ProgressStep();  // raises
                  ADD_FAILURE() << "no stop";
              },
              {});
    host.makeProgress = [&]() -> std::unique_ptr<TProgress> { return std::move(progress); };
    TDeviceController controller(link, nullptr, host, pages);
    QObject page;
    try {
        controller.ReadPage(page);
        ADD_FAILURE() << "no exception";
    } catch (const TStopException& e) {
        EXPECT_EQ(e.Message(), "Отмена");
    }
    EXPECT_TRUE(cancelledBeforeSecondRead);
}

TEST(TerminalForm, PresetButtonsFillTheBoxAndSendThroughTheDevice) {
    ScriptedLink link;
    RecordingLog log;
    TDevVelkorQ9 device(link, &log);
    TDevice* connected = &device;
    TTerminalForm terminal(nullptr, [&](const QString& text) {
        return TTerminalForm::SendCommand(connected, text);
    });
    EXPECT_EQ(terminal.windowTitle(), "Terminal");
    EXPECT_EQ(terminal.CommandEdit()->text(), "+v");

    // No "OK": three attempts, each waiting 15 s, each logged both ways.
    link.AnswerAll(">NOK\r\n");
    QTest::mouseClick(terminal.Button("GPRS"), Qt::LeftButton);
    EXPECT_EQ(terminal.CommandEdit()->text(), "+reg3g01");
    EXPECT_EQ(link.sent, QStringList(3, "+reg3g01\r"));
    EXPECT_EQ(link.waits, std::vector<int>(3, 15000));
    // Six entries, an outgoing "<<<<" and an incoming ">>>>" for each attempt, with the send
    // first.
    ASSERT_EQ(log.Entries().size(), 6u);
    EXPECT_EQ(log.Entries()[0].caption, "<<<<");
    EXPECT_EQ(log.Entries()[0].texts, QStringList{"+reg3g01\r"});
    EXPECT_EQ(log.Entries()[1].caption, ">>>>");
    EXPECT_EQ(log.Entries()[1].texts, QStringList{">NOK\r\n"});

    struct Case {
        const char* button;
        const char* frame;
    };
    for (const Case& c : {Case{"Auto", "+reg3g00\r"}, Case{"3G", "+reg3g02\r"}}) {
        link.sent.clear();
        // With "OK" answered, each preset button sends a single frame.
        link.AnswerAll("OK");
        QTest::mouseClick(terminal.Button(c.button), Qt::LeftButton);
        EXPECT_EQ(link.sent, QStringList{c.frame});
    }
    link.sent.clear();
    // Typed text goes out with "+" prefixed and CR appended.
    terminal.CommandEdit()->setText("typepan");
    QTest::mouseClick(terminal.Button("Send"), Qt::LeftButton);
    EXPECT_EQ(link.sent, QStringList{"+typepan\r"});

    link.sent.clear();
    // With no device connected, SendCommand sends nothing.
    connected = nullptr;
    QTest::mouseClick(terminal.Button("Send"), Qt::LeftButton);
    EXPECT_TRUE(link.sent.isEmpty());
}

TEST(SmallWindows, WaitingAndAboutShowTheirTexts) {
    QWidget main;
    TFormWaiting waiting(&main);
    const auto labels = waiting.findChildren<QLabel*>();
    ASSERT_EQ(labels.size(), 1);
    EXPECT_EQ(labels[0]->text(), "Пожалуйста, подождите. Идет удаление истории...");
    EXPECT_TRUE(waiting.windowFlags() & Qt::FramelessWindowHint);

    TFormAbout about(&main);
    EXPECT_EQ(about.windowTitle(), "О программе");
    auto* link = about.findChild<QLabel*>("lbLink");
    ASSERT_NE(link, nullptr);
    EXPECT_TRUE(link->openExternalLinks());
    about.show();
    // Return accepts the dialog, so its result is Accepted.
    QTest::keyClick(&about, Qt::Key_Return);
    EXPECT_EQ(about.result(), QDialog::Accepted);
}
