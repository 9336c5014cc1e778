#pragma once

#include <QString>

// Where the program keeps its files. "The program's folder" is the
// executable's folder when it is a writable portable copy (as on Windows, or
// the build tree); an installed program (bin/ beside share/velkor/) keeps
// current.ini, logs and Windows.ini in the per-user configuration folder and
// reads Messages.txt from its data folder.
namespace apppaths {

// Folder for current.ini and logs, with a trailing separator; created if needed.
QString ProgramFolder();
// A read-only data file shared by both programs (Messages.txt): beside the
// executable, else in <exe>/../share/velkor/ (an install under any prefix,
// a scratch root too), else in the system data folders; the executable's
// folder when found nowhere, so the caller's error names a sensible path.
QString DataFile(const QString& name);

} // namespace apppaths
