#include "pages/fLoops.h"

// Loops page: the shared page base named "FormLoops" with its title.
TFormLoops::TFormLoops(QWidget* parent) : TformIncl(QStringLiteral("FormLoops"), QStringLiteral("Шлейфы"), parent) {}
