// ImageMill's module object: its lock count (live objects and locked class factories), the class
// table with the Kiln class and its registration scripts.
#pragma once

#include "frame/HelperModule.h"

namespace imagemill {

scanframe::HelperModule& ImageMillModule();

} // namespace imagemill
