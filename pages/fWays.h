#pragma once

#include "forms/fIncl.h"

// "Каналы связи": Delivery channels, their kinds and directions, online links.
class TformWays : public TformIncl {
    Q_OBJECT
public:
    explicit TformWays(QWidget* parent = nullptr);
};
