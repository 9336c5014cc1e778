/*
 * Builds a small non-modal terminal with a command edit, a Send button and three preset buttons.
 * Each preset writes its command into the edit and then sends it. Sending goes through the
 * callback given to the constructor, so the window does no exchange itself. SendCommand is a
 * static exchange with a device that such a callback can call.
 */
#include "q9/forms/fTerminal.h"

#include "q9/protocol/Device.h"

#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

TTerminalForm::TTerminalForm(QWidget* parent, std::function<bool(const QString&)> send)
    : QDialog(parent), m_send(std::move(send)),
      m_command(new QLineEdit(QStringLiteral("+v"), this)) {
    setObjectName(QStringLiteral("TerminalForm"));
    setWindowTitle(QStringLiteral("Terminal"));
    setModal(false);
    m_command->setObjectName(QStringLiteral("etCommand"));
    m_command->setMinimumWidth(240);

    auto* layout = new QGridLayout(this);
    layout->addWidget(new QLabel(QStringLiteral("Command"), this), 0, 0);
    layout->addWidget(m_command, 0, 1, 1, 3);
    // Each button's object name is "btn" plus its caption, which Button() relies on to find it
    // again.
    auto addButton = [&](const QString& caption, int column, std::function<void()> action) {
        auto* b = new QPushButton(caption, this);
        b->setObjectName(QStringLiteral("btn") + caption);
        connect(b, &QPushButton::clicked, this, std::move(action));
        layout->addWidget(b, 1, column);
    };
    addButton(QStringLiteral("Send"), 0, [this] { Send(); });
    addButton(QStringLiteral("Auto"), 1, [this] { SendPreset(QStringLiteral("+reg3g00")); });
    addButton(QStringLiteral("GPRS"), 2, [this] { SendPreset(QStringLiteral("+reg3g01")); });
    addButton(QStringLiteral("3G"), 3, [this] { SendPreset(QStringLiteral("+reg3g02")); });
    setFixedSize(sizeHint());
}

QPushButton* TTerminalForm::Button(const QString& caption) const {
    // Returns null when no button has that caption.
    return findChild<QPushButton*>(QStringLiteral("btn") + caption);
}

bool TTerminalForm::SendCommand(TDevice* device, const QString& text, QString* reply) {
    if (!device)
        return false;
    // scratch takes the reply when the caller passes no reply string.
    QString scratch;
    // The wait and attempt count come from the class constants; the two trailing true flags are
    // passed unchanged.
    return device->ExecuteEx(text, reply ? *reply : scratch, kWaitMs, true, kAttempts, true);
}

void TTerminalForm::Send() {
    // With an empty callback, Send does nothing.
    if (m_send)
        m_send(m_command->text());
}

void TTerminalForm::SendPreset(const QString& text) {
    m_command->setText(text);
    Send();
}
