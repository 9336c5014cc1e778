#pragma once

#include "q9/forms/Dialogs.h"

#include <QDialog>
#include <QStringList>

#include <functional>

#include <vector>

// Answers every dialog at once and records what the program showed.
class RecordingDialogs final : public TUserDialogs {
public:
    void Information(QWidget*, const QString& text) override { informations << text; }
    void Warning(QWidget*, const QString& text) override { warnings << text; }
    // Runs the test's stand-in for the user; rejects when there is none.
    int Exec(QDialog& dialog) override {
        ++dialogsShown;
        return onExec ? onExec(dialog) : int(QDialog::Rejected);
    }
    void Error(QWidget*, const QString& text) override { errors << text; }
    QString SaveFileName(QWidget*) override { return fileName; }
    QString OpenFileName(QWidget*) override { return fileName; }
    void ShowErrors(QWidget*, const QStringList& list) override { errorWindows.push_back(list); }

    QString fileName;  // what the file dialogs answer; empty = cancelled
    QStringList informations;
    QStringList warnings;
    std::function<int(QDialog&)> onExec;
    int dialogsShown = 0;
    QStringList errors;
    std::vector<QStringList> errorWindows;
};
