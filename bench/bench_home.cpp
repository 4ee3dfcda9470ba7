// Compiled into every benchmark program: its temporary home is taken before its main runs.
#include "bench_home.h"

namespace {

// Takes the home at the program's start.
const bool g_home = [] {
    qvrbench::useTemporaryHome();
    return true;
}();

} // namespace
