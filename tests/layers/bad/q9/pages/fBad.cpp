#include "q9/forms/fIncl.h"
#include "q9/shell/fMain.h"
#include "gsm/link/Modem.h"
