#pragma once

#include "common/MsgFile.h"
#include "gsm/forms/GsmForm.h"

class QCheckBox;
class QComboBox;
class QLineEdit;

namespace gsm {

// "Шлейфы": the two loops, the events their alarm and restore send, and SMS.
// Event slots: 1 = loop 1 alarm, 2 = loop 1 restore, 3 = loop 2 alarm,
// 4 = loop 2 restore; each holds a qualifier digit and a three-digit code,
// picked from the message file as "key: text".
class TformSh final : public TGsmForm {
public:
    static constexpr int kSlots = 4;

    // messages: the message file; empty for the program's Messages.txt.
    explicit TformSh(TGsmHost& host, QWidget* parent = nullptr, const QString& messages = {});

private:
    void Build();
    QWidget* BuildLoop(int loop);
    QWidget* BuildSlot(int slot);
    void LoadMessages(const QString& path);
    void SlotPicked(int slot);
    void CodeChanged(int slot);
    // A loop switched off takes its events and its state display with it.
    void LoopRules(int loop);

    QComboBox* Pick(int slot) const;
    QLineEdit* Edit(const char* field, int slot) const;
    QCheckBox* Box(const char* name, int loop) const;

    TMsgFile m_messages;
};

} // namespace gsm
