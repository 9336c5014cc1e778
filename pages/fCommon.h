#pragma once

#include "shell/fIncl.h"

// "Общие настройки": Common settings: object number, clock, handshake, signal, master key.
class TFormCommon : public TformIncl {
    Q_OBJECT
public:
    explicit TFormCommon(QWidget* parent = nullptr);
};
