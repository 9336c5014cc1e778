#pragma once

#include <QDialog>

class QListWidget;

// "Ошибки": the parameter errors of the last page command, one per row.
class TFormErrors final : public QDialog {
    Q_OBJECT
public:
    TFormErrors(QWidget* mainWindow, const QStringList& errors);

    QListWidget* List() const { return m_list; }

private:
    QListWidget* m_list;
};
