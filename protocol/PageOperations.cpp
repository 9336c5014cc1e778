/*
 * Holds, for each page class name, the read and write operations of its firmware variants, each
 * with a predicate, together with optional prepare-write hooks. Find returns the first variant, in
 * order of adding, whose predicate accepts the firmware. It returns null when the class is unknown
 * or when no variant matches. PrepareWrite does nothing when the class has no hook or has an empty
 * function, and SetPrepareWrite replaces any earlier hook.
 */
#include "protocol/PageOperations.h"

void TPageOperations::Add(const QString& pageClass, Applies applies, Operation read,
                          Operation write) {
    m_variants[pageClass].push_back({std::move(applies), std::move(read), std::move(write)});
}

const TPageOperations::Variant* TPageOperations::Find(const QString& pageClass,
                                                      const Firmware& firmware) const {
    const auto it = m_variants.find(pageClass);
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
    if (it != m_prepareWrite.end() && it->second)
        it->second(page);
}
