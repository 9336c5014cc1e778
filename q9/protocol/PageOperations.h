#pragma once

#include "q9/protocol/Firmware.h"

#include <QObject>
#include <QString>

#include <array>
#include <functional>
#include <map>
#include <vector>

class TDeviceController;

// The eight delivery ways as the history decodes them: which are in use, and
// which are joined to the next one by "Или" (the same direction).
struct ChannelLayout {
    std::array<bool, 8> used{};
    std::array<bool, 7> orNext{};
};

// The read and write sequences of each settings page, per firmware variant.
// Pages register here so the controller can dispatch on a page's class without
// depending on the pages.
class TPageOperations {
public:
    using Applies = std::function<bool(const Firmware&)>;
    using Operation = std::function<void(TDeviceController&, QObject& page)>;

    struct Variant {
        Applies applies;
        Operation read;   // may be empty: the variant has no read
        Operation write;  // may be empty
    };

    // Variants of one class are tried in the order they were added.
    void Add(const QString& pageClass, Applies applies, Operation read, Operation write);
    // One variant for extended and one for compact firmware, running the same
    // sequences told which word set to speak.
    using GenOperation = std::function<void(TDeviceController&, QObject& page, Gen)>;
    void AddPerGeneration(const QString& pageClass, const GenOperation& read,
                          const GenOperation& write);
    // Forgets every variant of the class.
    void Remove(const QString& pageClass) { m_variants.erase(pageClass); }
    // The first variant of the page's class that applies, or null.
    const Variant* Find(const QString& pageClass, const Firmware& firmware) const;

    // Runs before any write of the class, whichever variant applies.
    void SetPrepareWrite(const QString& pageClass, std::function<void(QObject& page)> prepare);
    void PrepareWrite(const QString& pageClass, QObject& page) const;

    // The history learns the device's communication ways before it decodes
    // delivery records; the ways page registers how they are read.
    using ChannelsReader = std::function<ChannelLayout(TDeviceController&)>;
    void SetChannelsForHistory(ChannelsReader reader) { m_channelsReader = std::move(reader); }
    const ChannelsReader& ChannelsForHistory() const { return m_channelsReader; }

private:
    std::map<QString, std::vector<Variant>> m_variants;
    ChannelsReader m_channelsReader;
    std::map<QString, std::function<void(QObject&)>> m_prepareWrite;
};
