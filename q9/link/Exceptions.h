#pragma once

#include "common/Exception.h"
#include "serial/CommException.h"

// The user pressed "Отмена"; ends the running page operation.
class TStopException : public TException {
public:
    TStopException() : TException(QStringLiteral("Отмена")) {}
};

// A modem result text or too many modem errors.
class TModemException : public TCommException {
public:
    using TCommException::TCommException;
};
