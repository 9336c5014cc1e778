#pragma once

#include "q9/forms/fIncl.h"

#include <array>

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QSpinBox;
class TMaskEdit;
class TMsgFile;
class TPageOperations;

// "Системные события": System events, battery logic and the auto-test schedule.
class TformATests : public TformIncl {
    Q_OBJECT
public:
    static const QString kDefaultEvent; // the item the auto-test event defaults to
    static constexpr int kTests = 3;

    // messages: the event texts of the auto-test event list; may be null.
    explicit TformATests(const TMsgFile* messages = nullptr, QWidget* parent = nullptr);

    void SetDefaults() override;
    void LoadFromIni(const IniFile& ini) override;

    const TMsgFile* Messages() const { return m_messages; }

    // The firmware knows the battery options (set on connection).
    void SetExtendedFlag(bool on) { m_extendedFlag = on; }
    bool ExtendedFlag() const { return m_extendedFlag; }
    // The main window's battery mode: 1 shows the two battery groups.
    void SetBatteryMode(int mode);
    int BatteryMode() const { return m_batteryMode; }

    // The enable rules, as a click or a change of the list applies them.
    void ApplyCountRule();
    void ApplyMainsRule();
    void ApplyBatteryRules();

    // Times of auto-tests 1 to 3 as (hour list, minute list).
    std::array<std::pair<QComboBox*, QComboBox*>, kTests> Times() const;
    // Hundredths of a volt of a threshold edit, clamped.
    static int Hundredths(const TMaskEdit* edit);
    // The edit's digits with blanks as "0", as a number; -1 when not a number.
    static int Number(const TMaskEdit* edit);

    QComboBox* ComboBox1;
    QComboBox* cbH1;
    QComboBox* cbM1;
    QComboBox* cbH2;
    QComboBox* cbM2;
    QComboBox* cbH3;
    QComboBox* cbM3;
    QGroupBox* gbASt;
    QLabel* lbcbASt;
    QComboBox* cbASt;
    QLabel* lbetPartAS;
    QSpinBox* etPartAS;
    QLabel* lbetLoopAS;
    QSpinBox* etLoopAS;
    QGroupBox* gbExATest;
    QComboBox* ExATestH;
    QComboBox* ExATestM;
    QCheckBox* reload;
    QCheckBox* vosst;
    QGroupBox* gbZadav;
    TMaskEdit* zadav;
    QLabel* lbzadav;
    QGroupBox* GroupBox2;
    QCheckBox* cbAKBlogN;
    QLabel* lbmeAKBtreshN;
    TMaskEdit* meAKBtreshN;
    QLabel* lbetAKBlogTime;
    TMaskEdit* etAKBlogTime;
    QGroupBox* GroupBox5;
    QCheckBox* cbAKBlogR;
    QLabel* lbmeAKBTreshR;
    TMaskEdit* meAKBTreshR;

private:
    void ClampNumber(TMaskEdit* edit, int lo, int hi, int digits);
    void ClampThreshold(TMaskEdit* edit);

    const TMsgFile* m_messages;
    bool m_extendedFlag = false;
    int m_batteryMode = 0;
};

// The page's read and write sequences: the full set and build 41's old set.
void RegisterATestsPage(TPageOperations& operations);
