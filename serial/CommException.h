#pragma once

#include "common/Exception.h"

// Base of link failures: whoever catches one drops the connection.
class TCommException : public TException {
public:
    using TException::TException;
};

// The serial port could not be opened or used; the message gives the system's reason.
class TSerialPortException : public TCommException {
public:
    using TCommException::TCommException;
};
