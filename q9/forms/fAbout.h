#pragma once

#include <QDialog>

// "О программе": the program's name and version, and where it comes from.
class TFormAbout final : public QDialog {
    Q_OBJECT
public:
    explicit TFormAbout(QWidget* mainWindow);
};
