#pragma once

#include <QDialog>

#include <functional>

class QLineEdit;
class QPushButton;
class TDevice;

// "Terminal": sends one raw command to the connected device. Frames and
// replies appear only in the activity log; the window shows nothing.
class TTerminalForm final : public QDialog {
    Q_OBJECT
public:
    static constexpr int kWaitMs = 5000;  // tripled per attempt by ExecuteEx
    static constexpr int kAttempts = 3;

    // currentDevice gives the connected device, or null when there is none.
    TTerminalForm(QWidget* parent, std::function<TDevice*()> currentDevice);

    // The exchange behind "Send": nothing is sent without a device.
    static bool SendCommand(TDevice* device, const QString& text, QString* reply = nullptr);

    QLineEdit* CommandEdit() const { return m_command; }
    QPushButton* Button(const QString& caption) const;

private:
    void Send();
    void SendPreset(const QString& text);

    std::function<TDevice*()> m_currentDevice;
    QLineEdit* m_command;
};
