// What most test sources of Qt programs include, precompiled once for them (QVR_PCH).
#include "qt.h"
#include "tests.h"
