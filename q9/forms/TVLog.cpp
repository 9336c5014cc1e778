#include "q9/forms/TVLog.h"

#include <QToolTip>
#include <QTreeWidget>

namespace {

QString JoinLines(QString text) { return text.replace(QLatin1String("\r\n"), QLatin1String(" ")); }

QColor FromLogColor(LogColor c) { return QColor(QRgb(c)); }

} // namespace

TTVLog::TTVLog(QTreeWidget& tree) : m_tree(tree) {}

QColor TTVLog::InfoBackground() {
    return QToolTip::palette().color(QPalette::Inactive, QPalette::ToolTipBase);
}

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
    m_tree.addTopLevelItem(item);
    return item;
}

void TTVLog::AddChild(QTreeWidgetItem* parent, const QString& text, const QColor& font) {
    auto* item = new QTreeWidgetItem(QStringList{text});
    item->setForeground(0, font);
    item->setBackground(0, InfoBackground());
    parent->addChild(item);
}

void TTVLog::AddInfo(const QString& text) { AddTop(text, Qt::black, InfoBackground()); }

void TTVLog::AddError(const QString& text) { AddTop(text, ErrorFont(), ErrorBackground()); }

void TTVLog::AddText(const QString& text) { AddTop(text, Qt::black, Qt::white); }

void TTVLog::AddDetail(const QString& caption, const QString& text, LogColor color) {
    const QColor font = FromLogColor(color);
    QTreeWidgetItem* top = AddTop(caption, font, Qt::white);
    for (const QString& part : SplitDetail(text))
        AddChild(top, part, font);
}

void TTVLog::AddList(const QString& caption, const QStringList& texts, LogColor color) {
    const QColor font = FromLogColor(color);
    QTreeWidgetItem* top = AddTop(caption, font, Qt::white);
    for (const QString& text : texts)
        AddChild(top, JoinLines(text), font);
}
