#pragma once

#include "forms/fIncl.h"

// "Настройка GPRS": GPRS access of both SIM cards and the server settings.
class TformGPRS : public TformIncl {
    Q_OBJECT
public:
    explicit TformGPRS(QWidget* parent = nullptr);
};
