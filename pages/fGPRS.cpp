#include "pages/fGPRS.h"

// GPRS settings page: the shared page base named "formGPRS" with its title.
TformGPRS::TformGPRS(QWidget* parent) : TformIncl(QStringLiteral("formGPRS"), QStringLiteral("Настройка GPRS"), parent) {}
