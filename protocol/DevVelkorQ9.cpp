#include "protocol/DevVelkorQ9.h"

// Gives the base device the Q9 texts "OK", CR, "+" and "REV 11".
TDevVelkorQ9::TDevVelkorQ9(TCommunication& link, TLogWriter* log)
    : TDevice(link, log, QStringLiteral("OK"), QStringLiteral("\r"), QStringLiteral("+"),
              QStringLiteral("REV 11")) {}
