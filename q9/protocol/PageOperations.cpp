/*
 * Keeps, for each page class name, an ordered list of firmware-conditioned read and write
 * operations, plus an optional write preparation. Lookup returns the first entry whose condition
 * accepts the firmware.
 */
#include "q9/protocol/PageOperations.h"

void TPageOperations::Add(const QString& pageClass, Applies applies, Operation read,
                          Operation write) {
    m_variants[pageClass].push_back({std::move(applies), std::move(read), std::move(write)});
}

void TPageOperations::AddPerGeneration(const QString& pageClass, const GenOperation& read,
                                       const GenOperation& write) {
    for (const Gen gen : {Gen::Extended, Gen::Compact}) {
        Add(
            pageClass,
            [gen](const Firmware& f) {
                return gen == Gen::Compact ? f.IsCompact() : f.IsExtended();
            },
            [read, gen](TDeviceController& c, QObject& page) { read(c, page, gen); },
            [write, gen](TDeviceController& c, QObject& page) { write(c, page, gen); });
    }
}

const TPageOperations::Variant* TPageOperations::Find(const QString& pageClass,
                                                      const Firmware& firmware) const {
    const auto it = m_variants.find(pageClass);
    // An unknown class and a class whose variants all decline both give null.
    if (it == m_variants.end())
        return nullptr;
    for (const Variant& v : it->second)
        if (v.applies(firmware))
            return &v;
    return nullptr;
}

void TPageOperations::SetPrepareWrite(const QString& pageClass,
                                      std::function<void(QObject& page)> prepare) {
    m_prepareWrite[pageClass] = std::move(prepare);
}

void TPageOperations::PrepareWrite(const QString& pageClass, QObject& page) const {
    const auto it = m_prepareWrite.find(pageClass);
    // A registered but empty preparation is skipped, like an unregistered class.
    if (it != m_prepareWrite.end() && it->second)
        it->second(page);
}
