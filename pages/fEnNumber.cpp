#include "pages/fEnNumber.h"

// Engineering numbers page: the shared page base named "FormEnNumber" with its title.
TFormEnNumber::TFormEnNumber(QWidget* parent) : TformIncl(QStringLiteral("FormEnNumber"), QStringLiteral("Инженерные номера"), parent) {}
