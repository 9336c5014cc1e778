#include "forms/fIncl.h"
#include "shell/fMain.h"
