#pragma once

#include <QString>
#include <QStringList>

class QDialog;
class QWidget;

// Every message box and file dialog of the program goes through here, so that
// tests and batch mode can answer them without a person at the screen.
class TUserDialogs {
public:
    virtual ~TUserDialogs() = default;

    virtual void Information(QWidget* parent, const QString& text) = 0;
    virtual void Warning(QWidget* parent, const QString& text) = 0;
    virtual void Error(QWidget* parent, const QString& text) = 0;
    // Shows a dialog modally; its result (QDialog::Accepted or Rejected).
    virtual int Exec(QDialog& dialog) = 0;
    // Text files ("*.txt"); empty when the user cancelled.
    virtual QString SaveFileName(QWidget* parent) = 0;
    virtual QString OpenFileName(QWidget* parent) = 0;
    // The errors window "Ошибки", modal.
    virtual void ShowErrors(QWidget* parent, const QStringList& errors) = 0;
};

// The real dialogs.
class TQtDialogs final : public TUserDialogs {
public:
    void Information(QWidget* parent, const QString& text) override;
    int Exec(QDialog& dialog) override;
    void Warning(QWidget* parent, const QString& text) override;
    void Error(QWidget* parent, const QString& text) override;
    QString SaveFileName(QWidget* parent) override;
    QString OpenFileName(QWidget* parent) override;
    void ShowErrors(QWidget* parent, const QStringList& errors) override;
};
