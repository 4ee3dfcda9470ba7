// What most test sources include, precompiled once for every test program (QVR_PCH).
#include "common.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
