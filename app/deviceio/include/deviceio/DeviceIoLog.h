// Log component under which the device I/O layer writes its lines.
#pragma once

namespace deviceio {

extern const wchar_t kLogComponent[];

} // namespace deviceio
