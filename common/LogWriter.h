#pragma once

#include <QString>
#include <QStringList>

// 0xRRGGBB; the log's colours without pulling in the GUI library.
using LogColor = quint32;

namespace logcolor {
constexpr LogColor Black = 0x000000;
constexpr LogColor Blue = 0x0000FF;     // frames sent to the device
constexpr LogColor Magenta = 0xFF00FF;  // replies from the device
} // namespace logcolor

// Where the device, the link and the controllers report what they do.
class TLogWriter {
public:
    virtual ~TLogWriter() = default;

    virtual void AddInfo(const QString& text) = 0;
    virtual void AddError(const QString& text) = 0;
    virtual void AddText(const QString& text) = 0;
    virtual void AddDetail(const QString& caption, const QString& text, LogColor color) = 0;
    virtual void AddList(const QString& caption, const QStringList& texts, LogColor color) = 0;
    // A command has just gone to the device, which takes a while to answer:
    // the moment for work the log would otherwise do between its reply and
    // the next command.
    virtual void Idle() {}
};
