#pragma once

#include "q9/forms/fIncl.h"

#include <array>

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QSpinBox;
class TMsgFile;
class TPageOperations;

// "Шлейфы": Reactions to the device's two inputs and their events.
class TFormLoops : public TformIncl {
    Q_OBJECT
public:
    // messages: the event texts of the code lists; may be null (empty lists).
    explicit TFormLoops(const TMsgFile* messages = nullptr, QWidget* parent = nullptr);

    void LoadFromIni(const IniFile& ini) override;

    // The controls of one input event, in the device's order: alarm and
    // restore of input 1, then of input 2.
    struct Row {
        QCheckBox* enable;
        QComboBox* code;
        QSpinBox* partition;
        QSpinBox* zone;
        QLabel* codeLabel;
        QLabel* partitionLabel;
        QLabel* zoneLabel;
    };
    static constexpr int kRows = 4;
    const std::array<Row, kRows>& Rows() const { return m_rows; }
    const TMsgFile* Messages() const { return m_messages; }

    // Compact firmware has the SMS group.
    void SetSmsVisible(bool visible);

    QCheckBox* cbResponce1;
    QComboBox* cbRes1;
    QSpinBox* etPartRes1;
    QSpinBox* etLoopRes1;
    QCheckBox* cbRecovery1;
    QComboBox* cbRec1;
    QSpinBox* etPartRec1;
    QSpinBox* etLoopRec1;
    QCheckBox* cbResponce2;
    QComboBox* cbRes2;
    QSpinBox* etPartRes2;
    QSpinBox* etLoopRes2;
    QCheckBox* cbRecovery2;
    QComboBox* cbRec2;
    QSpinBox* etPartRec2;
    QSpinBox* etLoopRec2;
    QGroupBox* gbSMS;
    QCheckBox* cbSMS;
    QLineEdit* etSMS;

private:
    void ApplyRowRule(const Row& row);

    const TMsgFile* m_messages;
    std::array<Row, kRows> m_rows{};
};

// The page's read and write sequences, one per firmware generation.
void RegisterLoopsPage(TPageOperations& operations);
