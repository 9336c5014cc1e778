#include "common/MsgFile.h"

#include <gtest/gtest.h>
