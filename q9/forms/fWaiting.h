#pragma once

#include <QDialog>

// Shown while the device erases its history, which takes up to minutes.
class TFormWaiting final : public QDialog {
    Q_OBJECT
public:
    explicit TFormWaiting(QWidget* mainWindow);
};
