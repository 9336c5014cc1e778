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

    // send runs the exchange behind "Send" (the main window's).
    TTerminalForm(QWidget* parent, std::function<bool(const QString&)> send);

    // The exchange behind "Send": nothing is sent without a device.
    static bool SendCommand(TDevice* device, const QString& text, QString* reply = nullptr);

    QLineEdit* CommandEdit() const { return m_command; }
    QPushButton* Button(const QString& caption) const;

private:
    void Send();
    void SendPreset(const QString& text);

    std::function<bool(const QString&)> m_send;
    QLineEdit* m_command;
};
