#pragma once

#include <QString>

// Where the program keeps its files. "The program's folder" is the
// executable's folder when it is writable (a portable copy, the build tree);
// an installed program keeps current.ini and saved logs in the per-user
// configuration folder instead and reads Messages.txt from its data folder.
namespace apppaths {

// Folder for current.ini and logs, with a trailing separator; created if needed.
QString ProgramFolder();
// A read-only data file shipped with the program (Messages.txt): beside the
// executable when there, else in the installed data folders; the executable's
// folder when found nowhere, so the caller's error names a sensible path.
QString DataFile(const QString& name);

} // namespace apppaths
