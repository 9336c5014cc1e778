#pragma once

#include "q9/forms/fIncl.h"
#include "q9/protocol/Firmware.h"

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class TMaskEdit;
class TPageOperations;

// "Настройка GPRS": GPRS access of both SIM cards and the server settings.
class TformGPRS : public TformIncl {
    Q_OBJECT
public:
    explicit TformGPRS(QWidget* parent = nullptr);

    void SetDefaults() override;
    void LoadFromIni(const IniFile& ini) override;

    // Which fields, captions and defaults the connected firmware has.
    void SetUpForFirmware(const Firmware& firmware, bool connected);

    // Captions of the two address groups: bound to SIM cards or main and backup.
    void CheckSIMLinkClick();
    // Blanks count as "0"; a text that is no number counts as 300; kept within lo..600.
    static QString ClampPause(const QString& text, int lo);
    void etPauseGPRSChange();
    void etPauseServerChange();
    void etSIM1SPSWDChange();
    // Values from the device or a file are kept within the same limits; an
    // empty field stays empty.
    void ClampPauses();

    static constexpr int kPauseGprsMin = 60;
    static constexpr int kPauseServerMin = 15;
    static constexpr int kPauseMax = 600;
    static constexpr int kPauseUnreadable = 300;
    static constexpr int kTriesOffset = 2; // list item 0 is two tries

    QLabel* lbcbZTime;
    QComboBox* cbZTime;
    QLabel* lbcbZTimeUnit;
    QLabel* lbetTryesGPRS;
    QComboBox* etTryesGPRS;
    QLabel* lbetTryesServer;
    QComboBox* etTryesServer;
    QLabel* lbetPauseGPRS;
    TMaskEdit* etPauseGPRS;
    QLabel* lbetPauseServer;
    TMaskEdit* etPauseServer;
    QLabel* lbetSIM1SPSWD;
    TMaskEdit* etSIM1SPSWD;
    QLabel* lbRoumCheck;
    QCheckBox* RoumCheck;
    QLabel* lbCheckSIMLink;
    QCheckBox* CheckSIMLink;
    QGroupBox* gbServer1;
    QLabel* lbetSIM1IP;
    QLineEdit* etSIM1IP;
    QLabel* lbetSIM1Port;
    QLineEdit* etSIM1Port;
    QGroupBox* gbServer2;
    QLineEdit* etSIM1IP2;
    QLineEdit* etSIM1PORT2;
    QLineEdit* etSIM1Phone;
    QLineEdit* etSIM1ADDR;
    QLineEdit* etSIM1LOGIN;
    QLineEdit* etSIM1PSWD;
    QLineEdit* etSIM2Phone;
    QLineEdit* etSIM2Addr;
    QLineEdit* etSIM2Login;
    QLineEdit* etSIM2Pswd;

private:
    static void ClampPauseEdit(TMaskEdit* edit, int lo);
};

// The page's read and write sequences, one per firmware generation.
void RegisterGprsPage(TPageOperations& operations);
