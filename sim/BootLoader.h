#pragma once

#include <QByteArray>
#include <QString>

#include <array>
#include <map>

// The device's boot loader: erases the flash, takes the new code in blocks of
// up to eight 16-byte rows, each checked by the XOR of its bytes, and programs
// it once the four running XORs sent at the end match its own.
class BootLoader {
public:
    enum class Step { Answered, Erasing, Finished };

    struct Answer {
        QByteArray reply;
        Step step = Step::Answered;
    };

    static constexpr int kMaxBlockBytes = 8 * 16;

    bool Active() const { return m_active; }
    void Enter();
    void Leave() { m_active = false; }
    bool Erased() const { return m_erased; }

    // One command without the frame's "+"; every reply ends in OK or is ERROR.
    Answer Handle(const QString& command);

    // The received code in address order.
    QByteArray Image() const;
    int BlocksAccepted() const { return m_accepted; }

    // Faults a test sets; they outlive a new "BL".
    // The next count blocks are not taken and answered with another number.
    void EchoOtherBlock(int count) { m_echoOther = count; }
    // "v" goes unanswered until its tries-th time since the last "BL".
    void AnswerIdentityOnTry(int tries) { m_identityOnTry = tries; }

private:
    Answer Write(const QString& command);
    Answer Finish(const QString& command);

    bool m_active = false;
    bool m_erased = false;
    std::map<quint32, QByteArray> m_rows; // by address
    std::array<quint8, 4> m_xor{};
    int m_accepted = 0;
    int m_lastBlock = -1;
    quint8 m_lastCheck = 0;
    int m_echoOther = 0;
    int m_identityOnTry = 1;
    int m_identityTries = 0;
};
