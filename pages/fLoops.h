#pragma once

#include "forms/fIncl.h"

// "Шлейфы": Reactions to the device's two inputs and their events.
class TFormLoops : public TformIncl {
    Q_OBJECT
public:
    explicit TFormLoops(QWidget* parent = nullptr);
};
