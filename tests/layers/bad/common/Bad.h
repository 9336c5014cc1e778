#pragma once
#include "common/Clock.h"
#include "link/Communication.h"
