#pragma once

#include <QComboBox>
#include <QGroupBox>
#include <QLineEdit>
#include <QStringList>

class QButtonGroup;
class QRadioButton;
class QVBoxLayout;

// Control kinds of the settings pages beyond Qt's own: the page base treats
// each kind by its own rules, so these are distinct classes.

// An edit box with an input mask; saved with its mask characters.
class TMaskEdit final : public QLineEdit {
    Q_OBJECT
public:
    explicit TMaskEdit(const QString& mask, QWidget* parent = nullptr);
};

// A combo box whose items carry pictures.
class TExtComboBox final : public QComboBox {
    Q_OBJECT
public:
    using QComboBox::QComboBox;
};

// A titled group of radio buttons with one item index.
class TRadioGroup final : public QGroupBox {
    Q_OBJECT
public:
    TRadioGroup(const QString& title, const QStringList& items, QWidget* parent = nullptr);

    int ItemIndex() const;
    // -1 selects nothing.
    void SetItemIndex(int index);
    int Count() const;

Q_SIGNALS:
    void ItemIndexChanged(int index);

private:
    QButtonGroup* m_buttons;
    QVBoxLayout* m_layout;
};

// A bar of equal segments of which the first N are lit (signal level and the like).
class TSegmentedBar final : public QWidget {
    Q_OBJECT
public:
    explicit TSegmentedBar(int segments = 10, QWidget* parent = nullptr);

    int Segments() const { return m_segments; }
    int Lit() const { return m_lit; }
    void SetLit(int lit);

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    int m_segments;
    int m_lit = 0;
};

// Shows a value from the device or a settings file as it came. A typing limit
// (a maximum length or an input mask) must not cut it, or a later write would
// send the cut value back as if the device held it; the write's own checks
// refuse what does not fit. The limit holds again for typing once the text
// fits it.
void ShowUncut(QLineEdit* edit, const QString& text);
