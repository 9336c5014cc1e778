#pragma once

#include "forms/fIncl.h"

// "Инженерные номера": Service telephone numbers and their enable flag.
class TFormEnNumber : public TformIncl {
    Q_OBJECT
public:
    explicit TFormEnNumber(QWidget* parent = nullptr);
};
