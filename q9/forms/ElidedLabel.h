#pragma once

#include <QLabel>

// A label that keeps its whole text (text(), the tool tip) and draws it cut
// in the middle when it does not fit: both ends of a long port path or
// version stay readable.
class TElidedLabel final : public QLabel {
    Q_OBJECT
public:
    explicit TElidedLabel(const QString& text, QWidget* parent = nullptr);

    // Sets the text and the tool tip to the whole text.
    void SetFullText(const QString& text);
    // The text as drawn now.
    QString ShownText() const;

protected:
    void paintEvent(QPaintEvent* event) override;
};
