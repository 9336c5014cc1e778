/*
 * Implements the progress dialog the controller drives during a page read or write, plus a variant
 * with no window that keeps the same cancel flag. Start resets the flag and the bar's range.
 * StepIt advances the bar with its painting switched off, and Idle, Hide or the next Start switch
 * painting back on. The bar is therefore drawn while the device works rather than straight after a
 * reply. Cancel, also reached from the button, sets the flag and hides the dialog.
 */
#include "q9/forms/fProgress.h"

#include "common/StopSignal.h"

#include <QApplication>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>

#include <utility>

namespace {
// About 0.84, shared with the other overlays through PlaceOverlay.
constexpr double kOpacity = 215.0 / 255.0;
}

void PlaceOverlay(QWidget& window, double opacity) {
    window.setWindowOpacity(opacity);
    // Sizing comes first so that rect() already has the final size when the window is centred.
    window.adjustSize();
    const QWidget* parent = window.parentWidget();
    // The area is the parent's top-level window frame, not the parent widget itself; with no
    // parent it is the screen's available area.
    const QRect area = parent ? parent->window()->frameGeometry()
                              : window.screen()->availableGeometry();
    window.move(area.center() - window.rect().center());
}

TFormProgress::TFormProgress(QWidget* mainWindow)
    : QDialog(mainWindow, Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint | Qt::Tool),
      m_bar(new QProgressBar(this)), m_cancel(new QPushButton(QStringLiteral("Отмена"), this)) {
    setObjectName(QStringLiteral("FormProgress"));
    setWindowTitle(QStringLiteral("Прогресс"));
    auto* layout = new QVBoxLayout(this);
    m_bar->setMinimumWidth(300);
    layout->addWidget(m_bar);
    layout->addWidget(m_cancel, 0, Qt::AlignHCenter);
    connect(m_cancel, &QPushButton::clicked, this, &TFormProgress::Cancel);
    PlaceOverlay(*this, kOpacity);
}

void TFormProgress::Cancel() {
    m_cancelled = true;
    hide();
}

void TFormProgress::Start(int count) {
    // Switches back on any painting a previous run left off before the bar gets its new range.
    DrawStep();
    m_cancelled = false;
    m_bar->setRange(0, count);
    m_bar->setValue(0);
}

void TFormProgress::ProcessMessages() { QApplication::processEvents(); }

void TQuietProgress::ProcessMessages() { QApplication::processEvents(); }

// A process-wide stop request from stopsignal also counts as cancelling.
bool TQuietProgress::Cancelled() const { return m_cancelled || stopsignal::Requested(); }

void TFormProgress::Show() {
    if (!isVisible()) {
        // The window is re-centred each time it appears, since the main window may have moved
        // meanwhile.
        PlaceOverlay(*this, kOpacity);
        show();
    }
}

void TFormProgress::StepIt() {
    m_stepUndrawn = true;
    m_bar->setUpdatesEnabled(false);
    // The value is clamped at the maximum, so steps beyond the count given to Start leave the bar
    // full.
    m_bar->setValue(qMin(m_bar->value() + 1, m_bar->maximum()));
}

void TFormProgress::DrawStep() {
    // std::exchange reads and clears the flag in one step, so painting is switched on once per
    // undrawn step.
    if (std::exchange(m_stepUndrawn, false))
        m_bar->setUpdatesEnabled(true); // drawn when the window next handles its events
}

void TFormProgress::Idle() {
    if (!m_stepUndrawn)
        return;
    DrawStep();
    // repaint draws the bar at once instead of waiting for the event loop.
    if (isVisible())
        m_bar->repaint();
}

void TFormProgress::Hide() {
    DrawStep();
    hide();
}
