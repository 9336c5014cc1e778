/*
 * Tests TOutArray, the bounded queue that carries output elements from a producing thread to a
 * consumer, and TOutApplier, which takes those elements and applies each one to a Qt control found
 * by a "form/control" target. The queue tests cover order and loss when the producer outruns the
 * consumer, the limit of kSlots - 1 pending elements, dropping a post after Abandon, and clock
 * stamps on memo lines. The applier tests build a Form whose resolver looks up the part after '/'
 * among its root's children. They queue values, colours, grid cells and messages, then check each
 * widget class.
 */
#include "gsm/link/OutArray.h"
#include "common/Clock.h"
#include "gsm/forms/OutApply.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTableWidget>
#include <QWidget>

#include <gtest/gtest.h>

#include <thread>

namespace {

// Valid only for memo elements: the cast is unchecked. The first test asserts the kind before it
// calls this.
QString TextOf(const TOutElement& e) {
    return static_cast<const TMemoOut&>(e).text;
}

// The producer posts kCount memo lines while this thread takes them. Every line must arrive
// exactly once and in posting order, even though the producer has to wait for free room many
// times.
TEST(OutArray, ProducerWaitsWhenFullAndNothingIsLost) {
    RealClock clock;
    TOutArray queue(clock);
    constexpr int kCount = 5000; // several times the ring
    std::thread producer([&] {
        for (int i = 0; i < kCount; ++i)
            queue.AddMemoLine(QString::number(i), true, false);
    });
    int next = 0;
    while (next < kCount) {
        // TakeNext gives null while nothing is pending. The loop then yields and polls again
        // instead of blocking.
        if (std::unique_ptr<TOutElement> e = queue.TakeNext()) {
            ASSERT_EQ(e->kind, TOutElement::Memo);
            // Each text is its posting index, so a lost or reordered line fails at the first index
            // that differs.
            ASSERT_EQ(TextOf(*e), QString::number(next));
            ++next;
        } else {
            std::this_thread::yield();
        }
    }
    // Joining first ensures every post has returned. All kCount lines were taken, so nothing may
    // be left.
    producer.join();
    EXPECT_FALSE(queue.HasPending());
}

// Posts kSlots messages from another thread. Only kSlots - 1 of them may return before the
// consumer takes one, so the queue never holds a full ring.
TEST(OutArray, HoldsAtMost1023Pending) {
    RealClock clock;
    TOutArray queue(clock);
    // Atomic because the producer writes it and this thread reads it.
    std::atomic<int> posted{0};
    std::thread producer([&] {
        for (int i = 0; i < TOutArray::kSlots; ++i) {
            queue.AddMessage(QString::number(i));
            ++posted;
        }
    });
    while (posted < TOutArray::kSlots - 1)
        std::this_thread::yield();
    // The pause gives a last post that wrongly did not wait time to return and bump the count to
    // kSlots.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_EQ(posted.load(), TOutArray::kSlots - 1); // the last one waits for room
    // Taking one element frees a slot, so the waiting post completes and join can return.
    EXPECT_TRUE(queue.TakeNext());
    producer.join();
    int left = 0;
    while (queue.TakeNext())
        ++left;
    // One element taken above plus kSlots - 1 left here accounts for all kSlots posts.
    EXPECT_EQ(left, TOutArray::kSlots - 1);
}

// With the queue filled to its limit and then abandoned, Post returns false right away instead of
// waiting for a consumer that will never come.
TEST(OutArray, AbandonedQueueDropsInsteadOfWaiting) {
    RealClock clock;
    TOutArray queue(clock);
    for (int i = 0; i < TOutArray::kSlots - 1; ++i)
        queue.AddMessage(QStringLiteral("x"));
    queue.Abandon();
    EXPECT_FALSE(queue.Post(std::make_unique<TMsgOut>(QStringLiteral("late"))));
}

// The first test's lines come out bare when the last argument is false. Here that argument is
// true, so the FakeClock's fixed time leads the text as day.month.year hours:minutes:seconds, zero
// padded (9:05:07 becomes 09:05:07).
TEST(OutArray, StampPutsTheClockInFront) {
    FakeClock clock(QDateTime(QDate(2026, 12, 13), QTime(9, 5, 7)));
    TOutArray queue(clock);
    queue.AddMemoLine(QStringLiteral("text"), true, true);
    const auto e = queue.TakeNext();
    EXPECT_EQ(TextOf(*e), QStringLiteral("13.12.2026 09:05:07 text"));
    EXPECT_TRUE(static_cast<TMemoOut&>(*e).show);
}

// A small window the applier finds by name.
struct Form {
    // Names the root "formTest" and gives each control a short object name under it, so the
    // resolver finds them with findChild. The root owns the children and deletes them with the
    // Form.
    Form() {
        root.setObjectName(QStringLiteral("formTest"));
        const auto add = [&](QWidget* w, const char* name) {
            w->setObjectName(QLatin1String(name));
            w->setParent(&root);
            return w;
        };
        add(edit = new QLineEdit, "et");
        add(label = new QLabel, "lb");
        add(spin = new QSpinBox, "se");
        add(check = new QCheckBox, "cb");
        add(combo = new QComboBox, "combo");
        add(group = new QGroupBox, "gb");
        add(button = new QPushButton, "btn");
        // The grid has 33 rows and 11 columns, so row index 33 is one past the end.
        add(grid = new QTableWidget(33, 11), "grid");
        // Three items, indices 0 to 2, so the value "2" selects the last one.
        combo->addItems({QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c")});
        // The range 0 to 1000 lets "120" be taken as it stands.
        spin->setRange(0, 1000);
        // Collects message elements so a test can compare them in order.
        applier.onMessage = [this](const QString& t) { messages << t; };
    }
    QWidget root;
    QLineEdit* edit;
    QLabel* label;
    QSpinBox* spin;
    QCheckBox* check;
    QComboBox* combo;
    QGroupBox* group;
    QPushButton* button;
    QTableWidget* grid;
    // Keeps everything after the first '/' and ignores the form part. A target without '/' gives
    // an empty name and so null, the same as an unknown control. Declared after root, so root
    // exists when the lambda first runs.
    TOutApplier applier{[this](const QString& target) -> QObject* {
        const QString name = target.section(QLatin1Char('/'), 1);
        return name.isEmpty() ? nullptr : root.findChild<QObject*>(name);
    }};
    QStringList messages;
};

// Queues eleven elements. Three of them never land: text that is no number for a spin box, an
// unknown control, and a grid cell in row 33. ApplyPending counts only the other 8.
TEST(OutApply, ValuesGoToControlsByClass) {
    Form f;
    FakeClock clock;
    TOutArray q(clock);
    q.AddControlValue(QStringLiteral("formTest/et"), QStringLiteral("abc"));
    // For this text the label's text colour also becomes green (0, 128, 0), as checked below.
    q.AddControlValue(QStringLiteral("formTest/lb"), QStringLiteral("СОЕДИНЕНИЕ УСТАНОВЛЕНО"));
    q.AddControlValue(QStringLiteral("formTest/se"), QStringLiteral("x12")); // dropped
    q.AddControlValue(QStringLiteral("formTest/se"), QStringLiteral("120"));
    q.AddControlValue(QStringLiteral("formTest/cb"), QStringLiteral("true"));
    q.AddControlValue(QStringLiteral("formTest/combo"), QStringLiteral("2"));
    // On a button, "false" disables it rather than setting its caption.
    q.AddControlValue(QStringLiteral("formTest/btn"), QStringLiteral("false"));
    q.AddControlValue(QStringLiteral("formTest/nothing"), QStringLiteral("1")); // dropped
    // The third argument is the column and the fourth the row, as the later check of item(3, 8)
    // shows.
    q.AddGridCell(QStringLiteral("formTest/grid"), QStringLiteral("cell"), 8, 3);
    q.AddGridCell(QStringLiteral("formTest/grid"), QStringLiteral("below"), 8, 33); // dropped
    q.AddMessage(QStringLiteral("Готово"));
    EXPECT_EQ(f.applier.ApplyPending(q), 8);
    EXPECT_EQ(f.edit->text(), QStringLiteral("abc"));
    EXPECT_EQ(f.label->text(), QStringLiteral("СОЕДИНЕНИЕ УСТАНОВЛЕНО"));
    EXPECT_EQ(f.label->palette().color(QPalette::WindowText), QColor(0, 128, 0));
    EXPECT_EQ(f.spin->value(), 120);
    EXPECT_TRUE(f.check->isChecked());
    EXPECT_EQ(f.combo->currentIndex(), 2);
    EXPECT_FALSE(f.button->isEnabled());
    EXPECT_EQ(f.grid->item(3, 8)->text(), QStringLiteral("cell"));
    EXPECT_EQ(f.messages, QStringList{QStringLiteral("Готово")});
}

// A colour name such as clRed is applied by widget class: an edit gets it as Base, a label as
// WindowText. A group box's palette is left exactly as it was, compared as a whole.
TEST(OutApply, ColoursByClassAndGroupBoxesKeepTheirs) {
    Form f;
    FakeClock clock;
    TOutArray q(clock);
    const QPalette groupBefore = f.group->palette();
    q.AddControlColor(QStringLiteral("formTest/gb"), QStringLiteral("clRed"));
    q.AddControlColor(QStringLiteral("formTest/et"), QStringLiteral("clRed"));
    q.AddControlColor(QStringLiteral("formTest/lb"), QStringLiteral("clBlue"));
    f.applier.ApplyPending(q);
    EXPECT_EQ(f.group->palette(), groupBefore);
    EXPECT_EQ(f.edit->palette().color(QPalette::Base), QColor(255, 0, 0));
    EXPECT_EQ(f.label->palette().color(QPalette::WindowText), QColor(0, 0, 255));
}

// "Click" emits clicked only while the button is enabled. The "false" in between disables it, so
// the second Click does nothing and the count stays at 1.
TEST(OutApply, ClickRunsTheHandlerOnlyOfAnEnabledButton) {
    Form f;
    FakeClock clock;
    TOutArray q(clock);
    int clicks = 0;
    QObject::connect(f.button, &QPushButton::clicked, [&] { ++clicks; });
    q.AddControlValue(QStringLiteral("formTest/btn"), QStringLiteral("Click"));
    q.AddControlValue(QStringLiteral("formTest/btn"), QStringLiteral("false"));
    q.AddControlValue(QStringLiteral("formTest/btn"), QStringLiteral("Click"));
    f.applier.ApplyPending(q);
    EXPECT_EQ(clicks, 1);
}

// FindInWindows starts from top-level widgets. The first part of the target may name the window
// itself or a widget inside it. A name with no control part gives that widget, and an unknown
// control gives null.
TEST(OutApply, TargetsAreFoundByFormAndControlName) {
    QWidget window;
    window.setObjectName(QStringLiteral("Form1TestWindow"));
    auto* page = new QWidget(&window);
    page->setObjectName(QStringLiteral("formCommonTest"));
    auto* edit = new QLineEdit(page);
    edit->setObjectName(QStringLiteral("etObjNum"));
    EXPECT_EQ(TOutApplier::FindInWindows(QStringLiteral("formCommonTest/etObjNum")), edit);
    EXPECT_EQ(TOutApplier::FindInWindows(QStringLiteral("Form1TestWindow/formCommonTest")), page);
    EXPECT_EQ(TOutApplier::FindInWindows(QStringLiteral("formCommonTest")), page);
    EXPECT_EQ(TOutApplier::FindInWindows(QStringLiteral("formCommonTest/none")), nullptr);
}

} // namespace
