/*
 * Builds fifteen debug rows, each with a command edit, a value edit and Read and Write buttons.
 * While the host is connected, these buttons ask the host for request 19 or 20, passing the number
 * of the row's command edit.
 */
#include "gsm/pages/fDebug.h"

#include "gsm/forms/GsmControls.h"

#include <QGridLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace gsm {

namespace {

constexpr quint8 kRead = 19;
constexpr quint8 kWrite = 20;
constexpr int kCommandWidth = 60;

} // namespace

Tform_Debug::Tform_Debug(TGsmHost& host, QWidget* parent)
    : TGsmForm(QStringLiteral("form_Debug"), QStringLiteral("Debug"), host, parent) {
    auto* page = new QVBoxLayout(Body());
    auto* grid = new QGridLayout;
    for (int i = 1; i <= kRows; ++i) {
        // The link thread takes Edit(row) as the command and Edit(row + 1) as
        // the value, row being the command edit's number.
        const int row = 2 * i - 1;
        // Example: i = 1 gives Edit1, Edit2, Button1 and Button2, and i = 15 gives Edit29 and
        // Edit30.
        QLineEdit* command = NewEdit(QStringLiteral("Edit%1").arg(row));
        command->setFixedWidth(kCommandWidth);
        QPushButton* read = NewButton(QStringLiteral("Button%1").arg(row), QStringLiteral("Read"));
        QPushButton* write =
            NewButton(QStringLiteral("Button%1").arg(row + 1), QStringLiteral("Write"));
        for (const auto& [button, request] : {std::pair{read, kRead}, std::pair{write, kWrite}})
            connect(button, &QPushButton::clicked, this, [this, request = request, row] {
                if (Host().Connected())
                    Host().Request(request, row);
            });
        grid->addWidget(command, i, 0);
        grid->addWidget(NewEdit(QStringLiteral("Edit%1").arg(row + 1)), i, 1);
        grid->addWidget(read, i, 2);
        grid->addWidget(write, i, 3);
    }
    page->addLayout(grid);
    page->addStretch();
}

} // namespace gsm
