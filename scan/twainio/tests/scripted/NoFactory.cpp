// A library beside the I/O manager that is no port module: it has no CreateDevicePort.
#include "PortScript.h"

namespace {

// Records the library's load and unload.
struct ModuleLife {
    ModuleLife() { twainiotest::portScript().record({"usb", "load"}); }
    ~ModuleLife() { twainiotest::portScript().record({"usb", "unload"}); }
} g_life;

} // namespace
