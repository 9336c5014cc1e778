/*
 * Builds the history form through TformIncl with its object name and caption.
 */
#include "history/fHistory.h"

TFormHistory::TFormHistory(QWidget* parent) : TformIncl(QStringLiteral("FormHistory"), QStringLiteral("История"), parent) {}
