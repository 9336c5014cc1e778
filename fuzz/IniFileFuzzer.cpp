// Settings files: loaded, changed and saved, nothing else in them changes.
#include "FuzzCheck.h"

#include "common/IniFile.h"

namespace {

// A file whose lines end as its first one does, or whose first line ends in
// LF alone: either way, nothing for a save to change.
bool KeptAsItIs(const QByteArray& bytes) {
    const qsizetype first = bytes.indexOf('\n');
    if (first <= 0 || bytes[first - 1] != '\r')
        return true;
    for (qsizetype at = first; at >= 0; at = bytes.indexOf('\n', at + 1))
        if (bytes[at - 1] != '\r')
            return false;
    return true;
}

void CheckSameContent(const IniFile& a, const IniFile& b) {
    FUZZ_CHECK(a.Sections() == b.Sections());
    for (const QString& section : a.Sections()) {
        FUZZ_CHECK(a.Keys(section) == b.Keys(section));
        for (const QString& key : a.Keys(section))
            FUZZ_CHECK(a.ReadString(section, key) == b.ReadString(section, key));
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QByteArray bytes = fuzz::Bytes(data, size);
    IniFile file;
    file.LoadFromBytes(bytes);
    const QByteArray saved = file.ToBytes();
    if (KeptAsItIs(bytes))
        FUZZ_CHECK(saved == bytes);
    IniFile again;
    again.LoadFromBytes(saved);
    FUZZ_CHECK(again.ToBytes() == saved);
    CheckSameContent(file, again);

    // Changing one value changes only that value.
    const QStringList sections = file.Sections();
    if (sections.isEmpty())
        return 0;
    const QString section = sections.back();
    const QStringList keys = file.Keys(section);
    const QString key = keys.isEmpty() ? QStringLiteral("Added") : keys.back();
    const QString value = QStringLiteral("Значение 1");
    IniFile changed;
    changed.LoadFromBytes(bytes);
    changed.WriteString(section, key, value);
    IniFile reread;
    reread.LoadFromBytes(changed.ToBytes());
    FUZZ_CHECK(reread.ReadString(section, key) == value);
    for (const QString& other : sections)
            if (other.compare(section, Qt::CaseInsensitive) != 0)
                for (const QString& k : file.Keys(other))
                    FUZZ_CHECK(reread.ReadString(other, k) == file.ReadString(other, k));
    return 0;
}
