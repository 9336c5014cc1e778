#pragma once

#include <QDateTime>
#include <QString>

// A factory-fresh device opens with the key the configurator offers.
#ifndef VELKOR_DEFAULT_MASTER_KEY
#define VELKOR_DEFAULT_MASTER_KEY "1234"
#endif

// The older device, served instead of the current one when SimOptions::legacy
// is set: its own single-letter command set.
struct LegacyOptions {
    QString firmware = QStringLiteral("REV 11.003.000");
    // Indices 0..ringSize-1; the pointers wrap at ringSize.
    int ringSize = 0x10000;
    // Events written since the memory was erased; more than ringSize wraps.
    qint64 events = 120;
    // The additional pointer: records before it count as passed on.
    int sentPointer = 100;
};

// How the simulated communicator is built and how its serial line behaves.
// The defaults are a current extended-firmware device on a 19200 baud cable.
struct SimOptions {
    // Firmware version text the device reports; its last digits choose the
    // command set ("REV 11.002.041" and "REV 11.002.035" are compact firmware).
    QString firmware = QStringLiteral("REV 11.004.335");
    // Hardware variant byte answered to "typepan": PIC18F67K22, M45PE16, with ADC.
    quint8 panelType = 0x98;
    // Initial access code, four decimal digits.
    QString masterKey = QStringLiteral(VELKOR_DEFAULT_MASTER_KEY);

    // Events in the history ring at start; with wrapped the ring is full and
    // these are the events written since it wrapped.
    int historySize = 120;
    bool wrapped = false;
    // Device clock at start; invalid means the PC's clock.
    QDateTime clockStart;

    // The line is in this process (common/MemoryLine, "memory://N") instead
    // of a pseudo-terminal: the programs' demo device. Windows has only this.
    bool memoryLine = false;
    // Line: pause before a reply starts, and pacing of its bytes at a baud rate
    // (10 bits a byte); 0 sends at once.
    int latencyMs = 20;
    int baud = 19200;

    // How long the device is busy or silent for its slow operations.
    int restartMs = 3000;    // after "reset"
    int eraseMs = 1500;      // history erase
    int flashEraseMs = 1500; // boot loader "BE"
    int flashWriteMs = 4000; // boot loader "EE": programming before the restart

    // A GSM modem in front of the device: the line starts in its command
    // state and reaches the device only during a call.
    bool modem = false;
    // The text after "+CREG:" in the registration answer, blanks as sent:
    // " 0,1" registered, " 0,5" roaming, " 0,2" searching.
    QString registration = QStringLiteral(" 0,1");
    int dialDelayMs = 1500; // from "ATD" to its result
    // Silence before and after "+++" for it to count as the escape: a real
    // modem's default guard time (S12 = 50, in fiftieths of a second).
    int escapeGuardMs = 1000;

    // The older device (VelkorGSM's) instead of the current one.
    bool legacy = false;
    LegacyOptions legacyDevice;

    // Parameters, clock and history are loaded from and saved to this file.
    QString stateFile;
    // Every received frame and every reply is appended to this file.
    QString logFile;
};
