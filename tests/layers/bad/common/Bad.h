#pragma once
#include "common/Clock.h"
#include "q9/link/Communication.h"
