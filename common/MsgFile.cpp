#include "common/MsgFile.h"
