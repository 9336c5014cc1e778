#pragma once

#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

class QCoreApplication;
class QTranslator;

// What both programs do before their QApplication exists.
namespace programstart {

// The arguments after the program's name.
QStringList Arguments(int argc, char** argv);

// Waits and sleeps to the millisecond for the rest of the process. Windows
// otherwise ends them on its 15.6 ms clock tick, which would add up to a
// tick to every exchange with the device. Nothing to do elsewhere.
void FineTimers();

// True for a batch run ("--batch"), which needs no screen: it gets the
// offscreen platform unless the user chose one. On Windows its output goes
// to the console it was started from.
bool PrepareForBatch(const QStringList& arguments);

// "--help" or "--version" among the arguments (the first of them counts):
// the program's name and version, and for "--help" the help, on standard
// output. Answered before any window system is touched, so it works in a
// terminal without a display. The exit status, or nullopt when neither was asked.
std::optional<int> AnswerHelpOrVersion(const QString& program, const QStringList& arguments,
                                       const std::function<QString()>& help);
// "NAME VERSION", the first line of both answers.
QString NameAndVersion(const QString& program);

// Name and version the program reports.
void NameProgram(const QString& name);

// Where Qt's own translations are looked for, first found wins: a
// "translations" folder beside the program (a portable or Windows install),
// then Qt's installed ones.
QStringList QtTranslationFolders();
// Installs Qt's Russian texts (standard buttons, file dialogs) from the first
// folder holding qtbase_ru.qm; the translator belongs to the application.
// Null when no folder has it: Qt's texts stay English, nothing else changes.
QTranslator* InstallQtTranslations(QCoreApplication& app,
                                   const QStringList& folders = QtTranslationFolders());

} // namespace programstart
