// The machine a set-up writes for.
#include "plat/setuproot.h"

#include <cstdlib>

namespace fs = std::filesystem;

namespace plat {

fs::path setupMachinePath(const fs::path& path)
{
    const char* value = std::getenv("QVR_SETUP_ROOT");
    if (!value || value[0] != '/')
        return path;
    const fs::path root = fs::path(value).lexically_normal();
    const fs::path inside = path.lexically_normal().lexically_relative(root);
    if (root == "/" || inside.empty() || *inside.begin() == ".." || inside == ".")
        return path;
    return fs::path("/") / inside;
}

} // namespace plat
