#pragma once

#include <QString>

#include <optional>

class TMsgFile;

// The event an input or the auto-test reports: qualifier digit, Contact ID
// event code, partition (two digits) and zone (three digits), nine digits in
// all. The pages show it as a message-file item ("1303: text") and two numbers.
struct InputEventValue {
    QString key; // message key: event code, then qualifier
    int partition = 0;
    int zone = 0;

    // The reply's first nine characters; nothing when they are not all digits.
    static std::optional<InputEventValue> Parse(const QString& reply);
    // The nine digits for an item "kkkq: text"; empty when the item does not
    // start with four digits or a number is out of its field.
    static QString Encode(const QString& item, int partition, int zone);
    // The item text of the key as the event-code lists hold it.
    QString ItemText(const TMsgFile* messages) const;
};
