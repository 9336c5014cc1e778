#pragma once

#include <QString>

// Why a serial port cannot be used, told so that a user can fix it. On a
// fresh Linux desktop the usual one is a device file of a group (dialout)
// the user is not in.
enum class PortProblem {
    NoAccess, // the device file's permissions refuse this user
    Busy,     // another program holds the port
    Missing,  // no such device
    Vanished, // gone while in use: adapter unplugged, far side closed
    Other,    // anything else; the system's reason is shown
};

struct PortProblemFacts {
    PortProblem problem = PortProblem::Other;
    QString port;
    QString group;        // owner group of the device file (NoAccess)
    QString user;         // who runs the program (NoAccess)
    QString systemReason; // the system's own words (Other)
};

// The Russian message for the connection error box and batch mode.
QString PortProblemText(const PortProblemFacts& facts);

// Looks at the device file after a failed open: missing, not ours to open,
// or present and open to us (then the caller's own error decides).
// Fills group and user for NoAccess.
PortProblemFacts ExaminePortFile(const QString& port);
