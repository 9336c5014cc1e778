#pragma once

#include "forms/fIncl.h"

// "Системные события": System events, battery logic and the auto-test schedule.
class TformATests : public TformIncl {
    Q_OBJECT
public:
    explicit TformATests(QWidget* parent = nullptr);
};
