#include "pages/fCommon.h"

// Common settings page: the shared page base named "FormCommon" with its title.
TFormCommon::TFormCommon(QWidget* parent) : TformIncl(QStringLiteral("FormCommon"), QStringLiteral("Общие настройки"), parent) {}
