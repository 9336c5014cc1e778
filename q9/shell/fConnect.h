#pragma once

#include "common/Clock.h"
#include "serial/SerialPort.h"

#include <QDialog>

#include <functional>
#include <vector>

class IniFile;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class TUserDialogs;

// "Подключение к панели": port, kind of link, telephone number, board edition
// and master key; can search every port for the device; keeps its choices in
// the settings file.
class TFormConnect final : public QDialog {
    Q_OBJECT
public:
    static constexpr int kSearchWaitMs = 5000;
    static constexpr int kMaxPhones = 5;
    static constexpr int kPollMs = 20;

    struct Environment {
        std::function<QStringList()> listPorts = SystemSerialPorts;
        // Adapter description shown beside a port's name in the list.
        std::function<QString(const QString&)> portDetails = SystemSerialPortDetails;
        std::function<std::unique_ptr<SerialPort>()> openPort = MakeSystemSerialPort;
        Clock* clock = &SystemClock();
        // Starts the demo device on first use and gives the port it serves;
        // empty, with the reason, when there is none.
        std::function<QString(QString* error)> startDemo;
    };

    TFormConnect(QWidget* parent, TUserDialogs& dialogs, const QString& defaultMasterKey,
                 Environment environment);
    TFormConnect(QWidget* parent, TUserDialogs& dialogs, const QString& defaultMasterKey)
        : TFormConnect(parent, dialogs, defaultMasterKey, Environment()) {}

    // The system's ports, the demo device and the names typed before. The
    // item text is the port's name alone (what is stored and opened); USB
    // adapters show their description beside it in the drop-down list.
    void ListComPorts();
    // A port list entry as the drop-down list shows it.
    QString PortListEntry(int index) const;
    // "Автоматический поиск": true when a device answered; the dialog then closes with OK.
    bool FindDevice();
    // Puts the number box's text at the top of the telephone list.
    void RememberPhone();

    void LoadFromIni(const IniFile& ini);
    void SaveToIni(IniFile& ini) const;

    QString PortName() const;
    bool ModemChosen() const;
    bool AdcBoardChosen() const;
    QString Phone() const;
    QString MasterKey() const;
    QStringList Phones() const;

    QComboBox* ComPorts;
    QPushButton* btnRefresh;
    QPushButton* btnFind;
    QLineEdit* MasterKeyEdit;
    QRadioButton* rb1;
    QRadioButton* rb2;
    QLabel* lbPhones;
    QComboBox* cbPhones;
    QRadioButton* rbWithoutAKB;
    QRadioButton* rbWithAKB;
    QLabel* imgWithoutAKB;
    QLabel* imgWithAKB;

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    void UpdateLinkKind();
    void UpdateEdition();
    // Tries one port; true when the device answered on it.
    bool ProbePort(const QString& name);

    TUserDialogs& m_dialogs;
    Environment m_env;
    std::vector<QWidget*> m_controls;
    QStringList m_typedPorts;
    bool m_escPressed = false;
    bool m_searching = false;
};

// The name under which the port list offers the built-in demo device.
extern const QString kDemoPortName;
