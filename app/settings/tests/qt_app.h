// The widgets' application of the settings tests, made once per process on the offscreen platform.
#pragma once

#include "qvrtest/qtapp.h"

namespace settingstest {

// The process's QApplication.
inline QApplication& app()
{
    return qvrtest::qtApp("qvrsettings_tests");
}

} // namespace settingstest
