/*
 * Writes the program's activity log into a tree widget. Each Add call makes one top-level line,
 * and detail and list calls hang child lines under it in the caption's colour on the info
 * background. While Hold is on, new top-level lines collect in m_waiting instead of entering the
 * tree, and Flush moves them all in with one call. Hold(false) and Idle both flush, and Idle also
 * lays the tree out at once. Child lines go straight to their parent even while it waits, so they
 * enter the tree with it.
 */
#include "q9/forms/TVLog.h"

#include <QToolTip>
#include <QTreeWidget>

#include <utility>

namespace {

// Only the pair "\r\n" becomes a space, so "a\r\nb" gives "a b"; a lone "\r" or "\n" stays in the
// text.
QString JoinLines(QString text) { return text.replace(QLatin1String("\r\n"), QLatin1String(" ")); }

// LogColor converts directly to a QRgb value, so the enum's numbers are the colours themselves.
QColor FromLogColor(LogColor c) { return QColor(QRgb(c)); }

} // namespace

TTVLog::TTVLog(QTreeWidget& tree) : m_tree(tree) {}

// Only items still waiting are deleted here; items already added belong to the tree, which deletes
// them.
TTVLog::~TTVLog() { qDeleteAll(m_waiting); }

void TTVLog::Hold(bool on) {
    m_hold = on;
    // Releasing the hold must flush, or the lines collected while held would stay out of the tree
    // until the next Idle.
    if (!on)
        Flush();
}

void TTVLog::Idle() {
    // Without this check an idle tick with nothing waiting would still force a full layout of the
    // tree.
    if (m_waiting.isEmpty())
        return;
    Flush();
    // Laid out now, while the device works, rather than when the window next
    // handles its events, after the reply.
    m_tree.doItemsLayout();
}

void TTVLog::Flush() {
    if (m_waiting.isEmpty())
        return;
    // The list is emptied before insertion, so ownership passes to the tree and neither a later
    // Flush nor the destructor touches these items again.
    const QList<QTreeWidgetItem*> lines = std::exchange(m_waiting, {});
    m_tree.addTopLevelItems(lines);
}

QColor TTVLog::InfoBackground() {
    return QToolTip::palette().color(QPalette::Inactive, QPalette::ToolTipBase);
}

// Lines are joined first, then cut every kMaxChildChars characters: 450 characters give 200, 200
// and 50; exactly 200 give one piece; empty text gives one empty piece, so a detail always has at
// least one child line.
QStringList TTVLog::SplitDetail(const QString& text) {
    const QString t = JoinLines(text);
    QStringList parts;
    qsizetype at = 0;
    while (t.size() - at > kMaxChildChars) {
        parts << t.mid(at, kMaxChildChars);
        at += kMaxChildChars;
    }
    parts << t.mid(at);
    return parts;
}

QTreeWidgetItem* TTVLog::AddTop(const QString& text, const QColor& font,
                                const QColor& background) {
    auto* item = new QTreeWidgetItem(QStringList{text});
    item->setForeground(0, font);
    item->setBackground(0, background);
    // While held, the item only waits in m_waiting, yet its pointer is returned so that children
    // can be attached before it reaches the tree.
    if (m_hold)
        m_waiting.append(item);
    else
        m_tree.addTopLevelItem(item);
    return item;
}

void TTVLog::AddChild(QTreeWidgetItem* parent, const QString& text, const QColor& font) {
    auto* item = new QTreeWidgetItem(QStringList{text});
    item->setForeground(0, font);
    // Child lines always take the info background, whatever the background of their top line.
    item->setBackground(0, InfoBackground());
    parent->addChild(item);
}

void TTVLog::AddInfo(const QString& text) { AddTop(text, Qt::black, InfoBackground()); }

void TTVLog::AddError(const QString& text) { AddTop(text, ErrorFont(), ErrorBackground()); }

void TTVLog::AddText(const QString& text) { AddTop(text, Qt::black, Qt::white); }

void TTVLog::AddDetail(const QString& caption, const QString& text, LogColor color) {
    const QColor font = FromLogColor(color);
    QTreeWidgetItem* top = AddTop(caption, font, Qt::white);
    // Each piece becomes its own child line under the caption, all in the caption's colour.
    for (const QString& part : SplitDetail(text))
        AddChild(top, part, font);
}

void TTVLog::AddList(const QString& caption, const QStringList& texts, LogColor color) {
    const QColor font = FromLogColor(color);
    QTreeWidgetItem* top = AddTop(caption, font, Qt::white);
    // List entries are not split, only joined, so a long entry stays on one child line.
    for (const QString& text : texts)
        AddChild(top, JoinLines(text), font);
}
