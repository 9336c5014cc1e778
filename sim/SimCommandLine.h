#pragma once

#include "sim/SimOptions.h"

#include <QString>
#include <QStringList>

// The options of the velkor-sim program.
struct SimCommandLine {
    SimOptions options;
    QString linkPath; // a symlink to the port, made while the program runs
    int tcpPort = 0;  // 0: no TCP service
    bool help = false;
    bool version = false;
    QString error; // empty when the arguments were understood

    // arguments[0] is the program name.
    static SimCommandLine Parse(const QStringList& arguments);
    static QString Usage();
    static QString NameAndVersion(); // "velkor-sim VERSION", a whole line
};
