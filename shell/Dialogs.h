#pragma once

#include <QString>
#include <QStringList>

class QWidget;

// Every message box and file dialog of the program goes through here, so that
// tests and batch mode can answer them without a person at the screen.
class TUserDialogs {
public:
    virtual ~TUserDialogs() = default;

    virtual void Warning(QWidget* parent, const QString& text) = 0;
    virtual void Error(QWidget* parent, const QString& text) = 0;
    // Text files ("*.txt"); empty when the user cancelled.
    virtual QString SaveFileName(QWidget* parent) = 0;
    virtual QString OpenFileName(QWidget* parent) = 0;
    // The errors window "Ошибки", modal.
    virtual void ShowErrors(QWidget* parent, const QStringList& errors) = 0;
};

// The real dialogs.
class TQtDialogs final : public TUserDialogs {
public:
    void Warning(QWidget* parent, const QString& text) override;
    void Error(QWidget* parent, const QString& text) override;
    QString SaveFileName(QWidget* parent) override;
    QString OpenFileName(QWidget* parent) override;
    void ShowErrors(QWidget* parent, const QStringList& errors) override;
};
