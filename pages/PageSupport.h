#pragma once

#include "protocol/DeviceController.h"
#include "protocol/PageOperations.h"

#include <QString>

// The text without control characters: nothing a settings file holds may
// break a device frame.
inline QString PrintableText(const QString& text) {
    QString out;
    out.reserve(text.size());
    for (QChar c : text)
        if (c.unicode() >= 0x20 && c.unicode() != 0x7F)
            out += c;
    return out;
}

// Registers a page whose sequences come in one extended and one compact variant.
template <class Page>
void AddByGeneration(TPageOperations& operations, void (*readExtended)(TDeviceController&, Page&),
                     void (*writeExtended)(TDeviceController&, Page&),
                     void (*readCompact)(TDeviceController&, Page&),
                     void (*writeCompact)(TDeviceController&, Page&)) {
    const QString cls = QString::fromLatin1(Page::staticMetaObject.className());
    auto bind = [](void (*sequence)(TDeviceController&, Page&)) {
        return [sequence](TDeviceController& c, QObject& page) {
            sequence(c, static_cast<Page&>(page));
        };
    };
    operations.Add(
        cls, [](const Firmware& f) { return f.IsExtended(); }, bind(readExtended),
        bind(writeExtended));
    operations.Add(
        cls, [](const Firmware& f) { return f.IsCompact(); }, bind(readCompact),
        bind(writeCompact));
}
