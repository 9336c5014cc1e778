#pragma once

#include <QString>

// One Contact ID message of sixteen characters: account, message type,
// qualifier, event code, partition, zone and check digit. Any text may be
// assigned; the accessors take what is there and never fail.
class TContactID {
public:
    TContactID() = default;
    explicit TContactID(const QString& text) : m_text(text) {}

    void Assign(const QString& text) { m_text = text; }
    const QString& Text() const { return m_text; }
    QString Account() const { return m_text.mid(0, 4); }
    QChar Qualifier() const { return m_text.size() > 6 ? m_text[6] : QChar(); }
    QString EventCode() const { return m_text.mid(7, 3); }
    QString Partition() const { return m_text.mid(10, 2); }
    QString Zone() const { return m_text.mid(12, 3); }

    // Digits, upper-case A..F and + , / : > only; true for empty text.
    bool CharactersValid() const;
    // The sixteenth character against the check digit of the first fifteen.
    bool CheckDigitValid() const;
    // As the dialer stores it: a check value of ten may be written as "0".
    bool CompactCheckDigitValid() const;

private:
    QString m_text;
};
