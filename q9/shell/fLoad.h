#pragma once

#include <QWidget>

// The splash window shown while the program starts.
class TFormLoad final : public QWidget {
    Q_OBJECT
public:
    TFormLoad();
    // Raises the opacity in small steps until the window is opaque.
    void FadeIn();
};
