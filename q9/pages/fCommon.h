#pragma once

#include "q9/forms/fIncl.h"
#include "q9/protocol/Firmware.h"

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QSpinBox;
class TPageOperations;
class TSegmentedBar;

// "Общие настройки": object number, device clock, handshake timing, GSM signal,
// voice Contact ID speed, pre-handshake pause, master key, IMEI ident, and the
// clock, restart and output-test actions.
class TFormCommon : public TformIncl {
    Q_OBJECT
public:
    explicit TFormCommon(QWidget* parent = nullptr);

    // Which groups and captions the connected firmware has.
    void SetUpForFirmware(const Firmware& firmware);
    // The four actions work only with a device.
    void SetActionsEnabled(bool connected);

    QLineEdit* etO;
    QLineEdit* etTime;
    QPushButton* btnSync;
    QSpinBox* etDlit1400;
    QSpinBox* etPause;
    QSpinBox* etDlit2300;
    QLabel* lbPrehstime;
    QComboBox* cbPrehstime;
    QLabel* lbPrehstimeUnit;
    TSegmentedBar* PSignal;
    QLineEdit* etSignal;
    TSegmentedBar* PEr;
    QLineEdit* etError;
    QGroupBox* gbSlowCID;
    QRadioButton* rbSlowCID1;
    QRadioButton* rbSlowCID2;
    QGroupBox* gbCS;
    QRadioButton* rbCS1;
    QRadioButton* rbCS2;
    QGroupBox* gbHS;
    QSpinBox* etHSGSM;
    QSpinBox* etHSLan;
    QGroupBox* gbOuts;
    QPushButton* btnOnOuts;
    QPushButton* btnOffOuts;
    QPushButton* Button1;
    QGroupBox* MasterKeyGroup;
    QLineEdit* MKEdit;
    QGroupBox* IMEIIdent;
    QCheckBox* IMEIidentCHB;
    QGroupBox* gbModemMode;
    QComboBox* cbModemMode;

Q_SIGNALS:
    void SyncRequested();
    void RebootRequested();
    void OutputsOnRequested();
    void OutputsOffRequested();
};

// The page's read and write sequences, one per firmware generation.
void RegisterCommonPage(TPageOperations& operations);
