#pragma once

#include "shell/Dialogs.h"

#include <QStringList>

#include <vector>

// Answers every dialog at once and records what the program showed.
class RecordingDialogs final : public TUserDialogs {
public:
    void Warning(QWidget*, const QString& text) override { warnings << text; }
    void Error(QWidget*, const QString& text) override { errors << text; }
    QString SaveFileName(QWidget*) override { return fileName; }
    QString OpenFileName(QWidget*) override { return fileName; }
    void ShowErrors(QWidget*, const QStringList& list) override { errorWindows.push_back(list); }

    QString fileName;  // what the file dialogs answer; empty = cancelled
    QStringList warnings;
    QStringList errors;
    std::vector<QStringList> errorWindows;
};
