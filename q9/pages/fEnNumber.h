#pragma once

#include "q9/forms/fIncl.h"

#include <array>

class QCheckBox;
class QGroupBox;
class QLineEdit;
class TPageOperations;

// "Инженерные номера": Service telephone numbers and their enable flag.
class TFormEnNumber : public TformIncl {
    Q_OBJECT
public:
    static constexpr int kNumbers = 5;
    static constexpr int kExtendedLength = 30;
    static constexpr int kCompactLength = 10;
    // The compact firmware's example number and first number's default.
    static const QString kExampleNumber;

    explicit TFormEnNumber(QWidget* parent = nullptr);

    // Only with the flag shown: the edits follow the flag.
    void UpdateNumberEdits();
    void SetCompactLayout();
    void SetExtendedLayout();
    // The flag is shown in the extended layout only.
    bool ExtendedLayout() const;

    const std::array<QLineEdit*, kNumbers>& Numbers() const { return m_numbers; }

    QCheckBox* CheckBox1;
    QLineEdit* etN1;
    QLineEdit* etN2;
    QLineEdit* etN3;
    QLineEdit* etN4;
    QLineEdit* etN5;
    QGroupBox* gbRules;

private:
    void SetEditsEnabled(bool enabled);

    std::array<QLineEdit*, kNumbers> m_numbers{};
};

// The page's read and write sequences, one per firmware generation.
void RegisterEnNumberPage(TPageOperations& operations);
