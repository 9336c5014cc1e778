/*
 * Tests the tree-view log: splitting detail text into child lines of at most 200 characters,
 * turning CR LF into a blank, the colours of each line kind, and appending at the top level. A
 * small fixture pairs a tree widget with the log writing into it, and helpers read item texts and
 * colours.
 */
#include "q9/forms/TVLog.h"

#include <QSignalSpy>
#include <QTreeWidget>

#include <gtest/gtest.h>

namespace {

struct Tree {
    QTreeWidget tree;
    TTVLog log{tree};

    // Newest top-level item; tests call it only after adding a line, since an empty tree would
    // give index -1.
    QTreeWidgetItem* Last() { return tree.topLevelItem(tree.topLevelItemCount() - 1); }
    QStringList Children(QTreeWidgetItem* item) {
        QStringList out;
        for (int i = 0; i < item->childCount(); ++i)
            out << item->child(i)->text(0);
        return out;
    }
};

QColor Font(QTreeWidgetItem* item) { return item->foreground(0).color(); }
QColor Back(QTreeWidgetItem* item) { return item->background(0).color(); }

} // namespace

TEST(TVLog, DetailSplitsIntoChildLinesOfAtMost200) {
    struct Case {
        int length;
        std::vector<int> pieces;
    };
    // Pieces of 200 with the remainder last, so 450 gives 200, 200 and 50. Empty text still yields
    // one empty piece.
    const Case cases[] = {{0, {0}},          {5, {5}},           {200, {200}},
                          {201, {200, 1}},   {400, {200, 200}},  {450, {200, 200, 50}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.length);
        QString text;
        for (int i = 0; i < c.length; ++i)
            text += QChar('a' + i % 26);
        const QStringList parts = TTVLog::SplitDetail(text);
        ASSERT_EQ(parts.size(), qsizetype(c.pieces.size()));
        for (size_t i = 0; i < c.pieces.size(); ++i)
            EXPECT_EQ(parts[i].size(), c.pieces[i]);
        EXPECT_EQ(parts.join(QString()), text);
    }
}

TEST(TVLog, DetailTurnsCrLfIntoABlankBeforeSplitting) {
    Tree t;
    t.log.AddDetail(">>>>", "OK\r\n", 0xFF00FF);
    QTreeWidgetItem* top = t.Last();
    EXPECT_EQ(top->text(0), ">>>>");
    EXPECT_EQ(t.Children(top), QStringList{"OK "});
    // The heading takes the given colour on white, and its children take the same colour on the
    // info background.
    EXPECT_EQ(Font(top), QColor(0xFF, 0x00, 0xFF));
    EXPECT_EQ(Back(top), QColor(Qt::white));
    EXPECT_EQ(Font(top->child(0)), QColor(0xFF, 0x00, 0xFF));
    EXPECT_EQ(Back(top->child(0)), TTVLog::InfoBackground());

    // 199 characters plus CR LF make 200: still one child line.
    t.log.AddDetail("<<<<", QString(199, 'x') + "\r\n" + "y", 0x0000FF);
    EXPECT_EQ(t.Children(t.Last()), (QStringList{QString(199, 'x') + " ", "y"}));
}

TEST(TVLog, LineKindsHaveTheirColours) {
    Tree t;
    t.log.AddInfo("info");
    t.log.AddError("error");
    t.log.AddText("text");
    ASSERT_EQ(t.tree.topLevelItemCount(), 3);
    EXPECT_EQ(Font(t.tree.topLevelItem(0)), QColor(Qt::black));
    EXPECT_EQ(Back(t.tree.topLevelItem(0)), TTVLog::InfoBackground());
    // Error lines are yellow on red; info and plain lines are black, on the info background and on
    // white.
    EXPECT_EQ(Font(t.tree.topLevelItem(1)), QColor(0xFF, 0xFF, 0x00));
    EXPECT_EQ(Back(t.tree.topLevelItem(1)), QColor(0xFF, 0x00, 0x00));
    EXPECT_EQ(Font(t.tree.topLevelItem(2)), QColor(Qt::black));
    EXPECT_EQ(Back(t.tree.topLevelItem(2)), QColor(Qt::white));
}

TEST(TVLog, ListGivesOneChildPerEntryInOrder) {
    Tree t;
    // Each list entry becomes one child with CR LF turned into a blank. There is no 200-character
    // split, so the 300-character entry stays whole.
    t.log.AddList("Ошибки", {"первая\r\nстрока", "", QString(300, 'z')}, 0x0000FF);
    EXPECT_EQ(t.Last()->text(0), "Ошибки");
    EXPECT_EQ(t.Children(t.Last()), (QStringList{"первая строка", "", QString(300, 'z')}));
    EXPECT_EQ(Font(t.Last()->child(2)), QColor(0, 0, 0xFF));
}

TEST(TVLog, LinesAreAppendedAtTheTopLevelAndAnnounced) {
    Tree t;
    QSignalSpy added(t.tree.model(), &QAbstractItemModel::rowsInserted);
    t.log.AddDetail("<<<<", "+v\r", 0x0000FF);
    t.log.AddText("after");
    EXPECT_EQ(t.tree.topLevelItemCount(), 2);
    EXPECT_EQ(t.tree.topLevelItem(1)->text(0), "after");
    // At least two insertions, because the detail's child lines may be announced as well.
    EXPECT_GE(added.count(), 2);
}
