#pragma once

#include "q9/protocol/DeviceController.h"
#include "q9/protocol/PageOperations.h"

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
    using Sequence = void (*)(TDeviceController&, Page&);
    auto pick = [](Sequence extended, Sequence compact) {
        return [extended, compact](TDeviceController& c, QObject& page, Gen gen) {
            (gen == Gen::Compact ? compact : extended)(c, static_cast<Page&>(page));
        };
    };
    operations.AddPerGeneration(QString::fromLatin1(Page::staticMetaObject.className()),
                                pick(readExtended, readCompact), pick(writeExtended, writeCompact));
}
