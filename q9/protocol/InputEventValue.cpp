/*
 * Converts between the device's nine-digit event field and a message key with partition and zone
 * numbers. The leading qualifier digit moves to the end of the key and back.
 */
#include "q9/protocol/InputEventValue.h"

#include "common/MsgFile.h"

namespace {

constexpr int kDigits = 9;
constexpr int kMaxPartition = 99;
constexpr int kMaxZone = 999;

bool AllDigits(const QString& text) {
    for (QChar c : text)
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return false;
    return !text.isEmpty();
}

} // namespace

std::optional<InputEventValue> InputEventValue::Parse(const QString& reply) {
    const QString digits = reply.left(kDigits);
    if (digits.size() != kDigits || !AllDigits(digits))
        return std::nullopt;
    // The device's qualifier-first order; the number drops leading zeros as
    // the key convention expects.
    const QString event = QString::number(digits.left(4).toInt());
    InputEventValue v;
    // For "130100012", the first four digits give 1301, the key becomes "3011", the partition is 0
    // and the zone is 12. A leading zero is dropped first, so "0130" gives the key "301".
    v.key = event.mid(1) + event.left(1);
    v.partition = digits.mid(4, 2).toInt();
    v.zone = digits.mid(6, 3).toInt();
    return v;
}

QString InputEventValue::Encode(const QString& item, int partition, int zone) {
    const QString key = item.left(4);
    if (key.size() != 4 || !AllDigits(key) || partition < 0 || partition > kMaxPartition ||
        zone < 0 || zone > kMaxZone)
        return {};
    // Key "3011" with partition 5 and zone 12 gives "1301" + "05" + "012".
    return key.mid(3, 1) + key.left(3) +
           QStringLiteral("%1").arg(partition, 2, 10, QLatin1Char('0')) +
           QStringLiteral("%1").arg(zone, 3, 10, QLatin1Char('0'));
}

QString InputEventValue::ItemText(const TMsgFile* messages) const {
    return key + QStringLiteral(": ") +
           (messages ? messages->MessageTextOf(key) : QStringLiteral(" "));
}
