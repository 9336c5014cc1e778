/*
 * Builds the about dialog in code. It stacks an icon from the current style, a link that opens in
 * the external browser, the project name with the build's version, and two description lines over
 * an OK button that accepts the dialog. The dialog is then fixed at its size hint.
 */
#include "q9/forms/fAbout.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QLabel>
#include <QStyle>
#include <QVBoxLayout>

namespace {
// Our own neutral details; the about box names no maker.
constexpr auto kProjectName = "Проект Velkor";
// The texts are plain byte literals holding Cyrillic, which is why the labels read them through
// QString::fromUtf8.
constexpr auto kAddressLines = "Программы настройки GSM-коммуникатора\nс открытым исходным кодом";
constexpr auto kWebSite = "https://velkor.example.org";
} // namespace

TFormAbout::TFormAbout(QWidget* mainWindow) : QDialog(mainWindow) {
    setObjectName(QStringLiteral("FormAbout"));
    setWindowTitle(QStringLiteral("О программе"));
    auto* layout = new QVBoxLayout(this);

    auto* picture = new QLabel(this);
    picture->setPixmap(style()->standardIcon(QStyle::SP_ComputerIcon).pixmap(64, 64));
    picture->setAlignment(Qt::AlignCenter);
    layout->addWidget(picture);

    // The single %1 fills both the href and the visible text with the same address.
    auto* link = new QLabel(QStringLiteral("<a href=\"%1\">%1</a>").arg(QLatin1String(kWebSite)), this);
    link->setObjectName(QStringLiteral("lbLink"));
    // Without this, clicking the link would only emit linkActivated and open nothing.
    link->setOpenExternalLinks(true);
    link->setAlignment(Qt::AlignCenter);
    layout->addWidget(link);

    auto* name = new QLabel(QString::fromUtf8(kProjectName) + QStringLiteral("\nверсия ") +
                                QStringLiteral(VELKOR_VERSION),
                            this);
    name->setAlignment(Qt::AlignCenter);
    layout->addWidget(name);
    auto* address = new QLabel(QString::fromUtf8(kAddressLines), this);
    address->setAlignment(Qt::AlignCenter);
    layout->addWidget(address);

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    layout->addWidget(buttons);
    // This must come last, because sizeHint covers only the widgets already in the layout.
    setFixedSize(sizeHint());
}
