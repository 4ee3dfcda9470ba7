// The five exports of ImageMill.so over its module object.
#include "ImageMillModule.h"

#include "frame/ModuleExports.h"

QVR_SCAN_HELPER_EXPORTS(imagemill::ImageMillModule())
