#pragma once

#include <QString>

#include <optional>

// The two command sets of the communicator's firmware.
enum class Generation { Compact, Extended };

// A firmware version text such as "REV 11.004.335": V is the middle number,
// B the last one. V of 2 and below speaks the compact one-letter words.
struct FirmwareVersion {
    QString text;
    int version = 0;
    int build = 0;
    Generation generation = Generation::Extended;

    // Nothing for a text that is not "REV nn.nnn.nnn".
    static std::optional<FirmwareVersion> Parse(const QString& text);
    // Finds the version text a firmware image carries inside its code.
    static std::optional<FirmwareVersion> FindIn(const QByteArray& image);

    // Words that came with a later build; every build of V 5 and up has them all.
    bool HasBuild(int minBuild) const { return version > 4 || build >= minBuild; }
};
