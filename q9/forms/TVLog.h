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

    void AddInfo(const QString& text) override;
    void AddError(const QString& text) override;
    void AddText(const QString& text) override;
    void AddDetail(const QString& caption, const QString& text, LogColor color) override;
    void AddList(const QString& caption, const QStringList& texts, LogColor color) override;

    // The pieces of a detail text as its child lines.
    static QStringList SplitDetail(const QString& text);

    static QColor InfoBackground();
    static QColor ErrorFont() { return QColor(0xFFFF00); }
    static QColor ErrorBackground() { return QColor(0xFF0000); }

private:
    QTreeWidgetItem* AddTop(const QString& text, const QColor& font, const QColor& background);
    void AddChild(QTreeWidgetItem* parent, const QString& text, const QColor& font);

    QTreeWidget& m_tree;
};
