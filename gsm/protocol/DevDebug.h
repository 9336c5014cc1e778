#pragma once

#include <QtGlobal>

class TDevSession;

// A raw command of the debug page: row's text (19), or row's and the next
// row's texts together (20), sent as typed; the reply's value goes to the
// next row.
void RunDebugRow(TDevSession& session, quint8 code, int row);
