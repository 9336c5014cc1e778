/*
 * Qt implementation of the program's dialogs: message boxes with fixed titles, open and save
 * dialogs for text files, and the modal errors window.
 */
#include "q9/forms/Dialogs.h"

#include "q9/forms/fErrors.h"

#include <QFileDialog>
#include <QMessageBox>

namespace {
const QString kTextFiles = QStringLiteral("Текстовые файлы (*.txt)");

// A dot anywhere counts, directories included: "C:/out/log" gets ".txt", but "C:/my.dir/log" is
// kept as it is.
QString WithTxt(const QString& name) {
    if (name.isEmpty() || name.contains(QLatin1Char('.')))
        return name;
    return name + QStringLiteral(".txt");
}
} // namespace

void TQtDialogs::Information(QWidget* parent, const QString& text) {
    QMessageBox::information(parent, QStringLiteral("Информация"), text);
}

int TQtDialogs::Exec(QDialog& dialog) { return dialog.exec(); }

void TQtDialogs::Warning(QWidget* parent, const QString& text) {
    QMessageBox::warning(parent, QStringLiteral("Внимание"), text);
}

void TQtDialogs::Error(QWidget* parent, const QString& text) {
    QMessageBox::critical(parent, QStringLiteral("Ошибка"), text);
}

QString TQtDialogs::SaveFileName(QWidget* parent) {
    // Built by hand rather than through the static helper so that it can set save mode and a
    // default suffix. Cancelling gives an empty name.
    QFileDialog dialog(parent, QStringLiteral("Сохранить"), QString(), kTextFiles);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setDefaultSuffix(QStringLiteral("txt"));
    return dialog.exec() == QDialog::Accepted ? WithTxt(dialog.selectedFiles().value(0)) : QString();
}

QString TQtDialogs::OpenFileName(QWidget* parent) {
    return QFileDialog::getOpenFileName(parent, QStringLiteral("Загрузить"), QString(), kTextFiles);
}

void TQtDialogs::ShowErrors(QWidget* parent, const QStringList& errors) {
    TFormErrors(parent, errors).exec();
}
