/*
 * Shows a modal list of error texts, one row per string, under a sunken panel holding their count.
 * OK accepts the dialog, and List() exposes the list widget created in the initialiser.
 */
#include "q9/forms/fErrors.h"

#include <QDialogButtonBox>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QVBoxLayout>

TFormErrors::TFormErrors(QWidget* mainWindow, const QStringList& errors)
    : QDialog(mainWindow), m_list(new QListWidget(this)) {
    setObjectName(QStringLiteral("FormErrors"));
    setWindowTitle(QStringLiteral("Ошибки"));
    setModal(true);

    auto* layout = new QVBoxLayout(this);
    auto* top = new QHBoxLayout;
    top->addWidget(new QLabel(QStringLiteral("Количество ошибок"), this));
    // The count is taken once from the list passed in; rows added to the list widget later do not
    // change it.
    auto* count = new QLabel(QString::number(errors.size()), this);
    count->setObjectName(QStringLiteral("lbCount"));
    count->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    count->setMinimumWidth(60);
    count->setAlignment(Qt::AlignCenter);
    top->addWidget(count);
    top->addStretch();
    layout->addLayout(top);

    // Each string becomes one row, in the given order.
    m_list->addItems(errors);
    m_list->setMinimumWidth(500);
    layout->addWidget(m_list);

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    layout->addWidget(buttons);
}
