#pragma once

class IniFile;
class TPageValues;

// The page sections of VelkorGSM's settings file (the same layout as its
// current.ini), between the file and the page values. Sections the pages do
// not own ("Connect", "Debug", "fDebug") are left as the file has them.
namespace gsmsettings {
// Every page value the file carries, with the load defaults for missing keys.
void Load(const IniFile& ini, TPageValues& values);
void Save(const TPageValues& values, IniFile& ini);
// True when the file holds at least one page section.
bool HasPages(const IniFile& ini);
} // namespace gsmsettings
