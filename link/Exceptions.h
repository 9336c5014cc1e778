#pragma once

#include "common/Exception.h"

// The user pressed "Отмена"; ends the running page operation.
class TStopException : public TException {
public:
    TStopException() : TException(QStringLiteral("Отмена")) {}
};

// Base of link failures: whoever catches one drops the connection.
class TCommException : public TException {
public:
    using TException::TException;
};

// A modem result text or too many modem errors.
class TModemException : public TCommException {
public:
    using TCommException::TCommException;
};

// The serial port could not be opened or used; the message gives the system's reason.
class TSerialPortException : public TCommException {
public:
    using TCommException::TCommException;
};
