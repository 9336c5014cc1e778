#pragma once

#include "forms/fIncl.h"

// "История": The device's event history.
class TFormHistory : public TformIncl {
    Q_OBJECT
public:
    explicit TFormHistory(QWidget* parent = nullptr);
};
