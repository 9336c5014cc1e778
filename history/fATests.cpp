/*
 * Builds the system-events form through TformIncl with its object name and caption.
 */
#include "history/fATests.h"

TformATests::TformATests(QWidget* parent) : TformIncl(QStringLiteral("formATests"), QStringLiteral("Системные события"), parent) {}
