#pragma once

#include <QColor>
#include <QSpinBox>
#include <QString>

class QCheckBox;
class QGridLayout;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;

// Builders for VelkorGSM's page controls: each one named (the name is what
// output targets, page values and the settings file use), with its default
// and its key filter.
namespace gsm {

// A spin edit of the common page: a typed number above the maximum becomes the
// maximum at once; one below the minimum is left for the user to finish and
// is brought into range when the mouse passes over the box.
class TClampSpin : public QSpinBox {
public:
    TClampSpin(int digits, QWidget* parent = nullptr);
    // The shown number into minimum to maximum; a text that is no number stays.
    void Clamp();

protected:
    QValidator::State validate(QString& input, int& pos) const override;
    // A number below the minimum left in the box becomes the minimum.
    void fixup(QString& input) const override;
    bool event(QEvent* e) override;
    bool eventFilter(QObject* watched, QEvent* e) override;

private:
    int m_digits;
};

QLabel* NewLabel(const QString& name, const QString& text, QWidget* parent = nullptr);
// maxLength 0: no limit; keys: FilterKeys class body, empty for any key.
QLineEdit* NewEdit(const QString& name, int maxLength = 0, const QString& hint = {},
                   const QString& keys = {}, QWidget* parent = nullptr);
QCheckBox* NewCheck(const QString& name, const QString& text = {}, const QString& hint = {},
                    QWidget* parent = nullptr);
QPushButton* NewButton(const QString& name, const QString& text, QWidget* parent = nullptr);
TClampSpin* NewClampSpin(const QString& name, int min, int max, int step, const QString& hint,
                         int digits = 3, QWidget* parent = nullptr);
// A state lamp: its background is the colour the link thread posts; grey
// until the state is read.
inline const QColor kLampUnread{128, 128, 128};
QWidget* NewLamp(const QString& name, QWidget* parent = nullptr);
void SetLamp(QWidget* lamp, const QColor& colour);
QGroupBox* NewGroup(const QString& title, const QString& name = {}, QWidget* parent = nullptr);

// A caption in column 0 and its control in column 1 of the next free row.
void AddRow(QGridLayout* grid, QWidget* caption, QWidget* control);

// A decimal text as four hex digits ("16" -> "0010"); empty when it is none.
QString HexOfDecimal(const QString& decimal);

} // namespace gsm
