/*
 * A frameless tool window with one waiting message, centred and made translucent by PlaceOverlay
 * at the same opacity as the progress dialog.
 */
#include "q9/forms/fWaiting.h"

#include "q9/forms/fProgress.h"

#include <QLabel>
#include <QVBoxLayout>

TFormWaiting::TFormWaiting(QWidget* mainWindow)
    : QDialog(mainWindow, Qt::FramelessWindowHint | Qt::Tool) {
    setObjectName(QStringLiteral("FormWaiting"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(24, 24, 24, 24);
    layout->addWidget(new QLabel(QStringLiteral("Пожалуйста, подождите. Идет удаление истории..."), this));
    PlaceOverlay(*this, 215.0 / 255.0);
}
