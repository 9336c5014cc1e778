/*
 * A label that draws its full text cut in the middle to fit the room inside its margins, while
 * SetFullText keeps the whole text as both text and tool tip.
 */
#include "q9/forms/ElidedLabel.h"

#include <QPainter>

TElidedLabel::TElidedLabel(const QString& text, QWidget* parent) : QLabel(parent) {
    SetFullText(text);
}

void TElidedLabel::SetFullText(const QString& text) {
    setText(text);
    setToolTip(text);
}

QString TElidedLabel::ShownText() const {
    // Margins are taken off both sides, and the room is clamped to zero so that a very narrow
    // label never passes a negative width.
    const int room = contentsRect().width() - 2 * margin();
    return fontMetrics().elidedText(text(), Qt::ElideMiddle, qMax(room, 0));
}

void TElidedLabel::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    drawFrame(&painter);
    const QRect area = contentsRect().adjusted(margin(), margin(), -margin(), -margin());
    painter.drawText(area, int(alignment()), ShownText());
}
