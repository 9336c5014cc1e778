#pragma once

#include <QString>
#include <QStringList>

// What both programs do before their QApplication exists.
namespace programstart {

// The arguments after the program's name.
QStringList Arguments(int argc, char** argv);

// True for a batch run ("--batch"), which needs no screen: it gets the
// offscreen platform unless the user chose one. On Windows its output goes
// to the console it was started from.
bool PrepareForBatch(const QStringList& arguments);

// Name and version the program reports.
void NameProgram(const QString& name);

} // namespace programstart
