#pragma once

#include "q9/protocol/ControllerHost.h"

#include <QDialog>

class QProgressBar;
class QPushButton;

// "Прогресс": accompanies one page read or write; "Отмена" sets the cancel
// flag, and the controller's next step stops the operation.
class TFormProgress final : public QDialog, public TProgress {
    Q_OBJECT
public:
    explicit TFormProgress(QWidget* mainWindow);

    void Start(int count) override;
    bool Cancelled() const override { return m_cancelled; }
    void ProcessMessages() override;
    void Show() override;
    void StepIt() override;
    void Hide() override;
    void Cancel() override;
    void Idle() override;

    QProgressBar* Bar() const { return m_bar; }
    QPushButton* CancelButton() const { return m_cancel; }

private:
    // A step that changes the bar's percentage would redraw the window at
    // once, between the device's reply and the next command: the bar takes
    // its value then and is drawn at the next Idle, while the device works.
    void DrawStep();

    QProgressBar* m_bar;
    QPushButton* m_cancel;
    bool m_cancelled = false;
    bool m_stepUndrawn = false;
};

// The same steps and cancel flag with no window, for runs nobody watches.
class TQuietProgress final : public TProgress {
public:
    void Start(int) override { m_cancelled = false; }
    // Nobody is at the screen to press "Отмена": Ctrl+C is its button.
    bool Cancelled() const override;
    void ProcessMessages() override;
    void Show() override {}
    void StepIt() override {}
    void Hide() override {}
    void Cancel() override { m_cancelled = true; }

private:
    bool m_cancelled = false;
};

// Centres a small window on its parent (or the screen) and gives it the
// translucency of the program's overlays.
void PlaceOverlay(QWidget& window, double opacity);
