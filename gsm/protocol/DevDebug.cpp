/*
 * Sends one debug page row's text as a raw command, with the next row's text appended for code 20,
 * and writes the reply's value into the next row's edit.
 */
#include "gsm/protocol/DevDebug.h"

#include "gsm/link/OutArray.h"
#include "gsm/link/PageValues.h"
#include "gsm/protocol/DevReplies.h"
#include "gsm/protocol/DevSession.h"

namespace {
constexpr int kRows = 29;
}

void RunDebugRow(TDevSession& session, quint8 code, int row) {
    // Rows 1 to 29 only, so the reply's target row + 1 is at most Edit30.
    if (session.Stopped() || row < 1 || row > kRows)
        return;
    const auto edit = [&](int k) {
        return session.Target(TPage::Debug, QStringLiteral("Edit%1").arg(k));
    };
    QString command = session.Values().Get(edit(row));
    if (code == 20)
        command += session.Values().Get(edit(row + 1));
    session.Out().AddControlValue(edit(row + 1),
                                  devreplies::ValueOf(session.Send(NoLineBreaks(command))));
}
