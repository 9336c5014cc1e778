/*
 * Builds the start-up splash: a frameless white window with one centred caption. It starts at
 * 200/255 opacity and is placed in the middle of its screen. FadeIn then raises the opacity step
 * by step to fully opaque.
 */
#include "q9/shell/fLoad.h"

#include <QApplication>
#include <QLabel>
#include <QScreen>
#include <QThread>
#include <QVBoxLayout>

namespace {
constexpr int kStartOpacity = 200;
constexpr int kFadeRounds = 41;
constexpr int kFadeStep = 5;
constexpr int kFadeSleepMs = 5;
} // namespace

TFormLoad::TFormLoad() : QWidget(nullptr, Qt::SplashScreen | Qt::FramelessWindowHint) {
    setObjectName(QStringLiteral("FormLoad"));
    setWindowTitle(QStringLiteral("Зугрузка"));
    setAutoFillBackground(true);
    QPalette p = palette();
    p.setColor(QPalette::Window, Qt::white);
    setPalette(p);

    auto* label = new QLabel(QStringLiteral("Программа настройки VelkorGSM-Q9"), this);
    QFont font(QStringLiteral("Tahoma"));
    font.setPixelSize(17);
    font.setBold(true);
    label->setFont(font);
    QPalette lp = label->palette();
    lp.setColor(QPalette::WindowText, lp.color(QPalette::Active, QPalette::Highlight));
    label->setPalette(lp);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(40, 30, 40, 30);
    layout->addWidget(label);

    setWindowOpacity(kStartOpacity / 255.0);
    // The window is sized to its layout before centring, so rect() gives the final size.
    adjustSize();
    move(screen()->availableGeometry().center() - rect().center());
}

void TFormLoad::FadeIn() {
    int opacity = kStartOpacity;
    for (int i = 0; i < kFadeRounds; ++i) {
        // The loop blocks the caller, so events are processed here to let each opacity change
        // show.
        QApplication::processEvents();
        QThread::msleep(kFadeSleepMs);
        // From 200 in steps of 5, opacity reaches 255 after 11 rounds; qMin holds it there for the
        // other 30 rounds.
        opacity = qMin(255, opacity + kFadeStep);
        setWindowOpacity(opacity / 255.0);
    }
}
