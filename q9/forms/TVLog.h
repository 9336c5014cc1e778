#pragma once

#include "common/LogWriter.h"

#include <QColor>

class QTreeWidget;
class QTreeWidgetItem;

// The activity log on the main window's tree: top-level lines with child lines
// for frames, replies and lists. User-interface thread only.
class TTVLog final : public TLogWriter {
public:
    static constexpr int kMaxChildChars = 200;

    explicit TTVLog(QTreeWidget& tree);
    ~TTVLog() override;

    void AddInfo(const QString& text) override;
    void AddError(const QString& text) override;
    void AddText(const QString& text) override;
    void AddDetail(const QString& caption, const QString& text, LogColor color) override;
    void AddList(const QString& caption, const QStringList& texts, LogColor color) override;
    void Idle() override;

    // While held (a command on the device runs), new lines wait and go into
    // the tree together while the device works on the next command: each
    // insertion makes the tree lay out every line of the session again, and
    // the window handles its events between every two commands. Releasing
    // the hold puts in what waits.
    void Hold(bool on);

    // The pieces of a detail text as its child lines.
    static QStringList SplitDetail(const QString& text);

    static QColor InfoBackground();
    static QColor ErrorFont() { return QColor(0xFFFF00); }
    static QColor ErrorBackground() { return QColor(0xFF0000); }

private:
    QTreeWidgetItem* AddTop(const QString& text, const QColor& font, const QColor& background);
    void AddChild(QTreeWidgetItem* parent, const QString& text, const QColor& font);

    void Flush();

    QTreeWidget& m_tree;
    bool m_hold = false;
    QList<QTreeWidgetItem*> m_waiting; // owned until they go into the tree
};
