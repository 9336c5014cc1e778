/*
 * Registers two variants of one page class under the class name from Qt's meta-object: one applies
 * to extended firmware and the other to compact firmware. Each typed sequence is wrapped as a
 * QObject operation by a static_cast, so the page passed in must really be a Page. The extended
 * variant is added first, so Find picks it when a firmware reports both.
 */
#pragma once

#include "protocol/DeviceController.h"
#include "protocol/PageOperations.h"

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
