#pragma once

#include <QDateTime>
#include <QString>
#include <QStringList>

#include <optional>

// What the older device's replies hold, decoded without a link or a device.
namespace devreplies {

// The reply's value: after the first ">" up to the next CR LF.
QString ValueOf(const QString& reply);
// Hexadecimal digits only; nothing for an empty or foreign text.
std::optional<quint32> HexValue(const QString& text);
// "yy/mm/dd,rest" shown as "dd.mm.yy,rest".
QString DisplayTime(const QString& deviceTime);
// Date and time of a 32-character record; nothing when they do not convert.
std::optional<QDateTime> ParseRecordTime(const QString& record);
QChar ContactIdChecksum(const QString& fifteen);

struct ChannelValues {
    quint32 way;
    quint32 type;
    quint32 tries;
    quint32 pause;
    QString phone;
};
// A "+h0N" value: way and type nibbles, tries, pause (low byte first), phone.
std::optional<ChannelValues> DecodeChannel(const QString& value);

// Digits of a loop event's source, code, partition and loop on the wire.
inline constexpr int kLoopEventWidths[] = {1, 3, 2, 3};
// A "+nNN" value: the digits of source, code, partition and loop.
std::optional<QStringList> DecodeLoopEvent(const QString& value);

} // namespace devreplies
