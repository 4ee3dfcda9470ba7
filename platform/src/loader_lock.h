#pragma once

#include <mutex>

namespace plat::detail {

// Held around loading, unloading and walking the loaded objects: the loader's own locks order
// them, but a thread checker cannot see those, so the walk's read of a name and the unload's free
// of it would look unordered. Recursive, as constructors and destructors of a library may walk.
std::recursive_mutex& loaderLock();

} // namespace plat::detail
