// Log component of the device I/O layer.
#include "deviceio/DeviceIoLog.h"

namespace deviceio {

const wchar_t kLogComponent[] = L"qvr.devio";

} // namespace deviceio
