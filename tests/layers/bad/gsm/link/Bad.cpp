#include "serial/SerialPort.h"
#include "gsm/forms/GsmForm.h"
