#pragma once

#include <QComboBox>
#include <QDialog>
#include <QStringList>

#include <functional>

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace gsm {

// A port list that fills itself each time it drops down.
class TPortCombo : public QComboBox {
public:
    using QComboBox::QComboBox;
    std::function<void()> onDropDown;

protected:
    void showPopup() override;
};

// "Соединение": port, optional telephone number, password and the GSM
// registration choice of one connection.
class TdlgConnect : public QDialog {
public:
    static constexpr int kPhones = 5;
    // The in-process simulator's entry of the port list.
    static const QString kDemoPort;

    using PortLister = std::function<QStringList()>;
    explicit TdlgConnect(QWidget* parent = nullptr, PortLister listPorts = {},
                         bool offerDemo = false);

    QString Port() const;
    void SetPort(const QString& port);
    QString Phone() const;
    void SetPhone(const QString& phone);
    QStringList Phones() const;
    // Appended, as the settings file lists them; a number already listed is not added again.
    void AddPhone(const QString& phone);
    QString Password() const;
    bool WaitForRegistration() const;
    void SetWaitForRegistration(bool on);

    // Refills the port list from the system, keeping names typed before.
    void ComPortsDropDown();
    // Remembers the typed number, newest first, and closes with OK.
    void OKBtnClick();

private:
    PortLister m_listPorts;
    bool m_offerDemo;
    QStringList m_typedPorts;
    TPortCombo* m_ports;
    QComboBox* m_phones;
    QLineEdit* m_password;
    QCheckBox* m_registration;
};

// "Подключение": the status line the link thread fills while connecting.
class TdlgSplash : public QDialog {
public:
    explicit TdlgSplash(QWidget* parent = nullptr);
    QString Status() const;
    void Reset();

private:
    QLabel* m_status;
};

} // namespace gsm
