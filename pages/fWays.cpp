#include "pages/fWays.h"

// Channels page: the shared page base named "formWays" with its title.
TformWays::TformWays(QWidget* parent) : TformIncl(QStringLiteral("formWays"), QStringLiteral("Каналы связи"), parent) {}
