// Keeping a damaged file aside under a name of its own.
#include "plat/keepaside.h"

#include <cerrno>
#include <fcntl.h>
#include <stdio.h>
#include <string>

namespace plat {

// Tries "<name>.damaged", then "<name>.damaged-2" and on, each taken only when free.
std::filesystem::path keepAside(const std::filesystem::path& file)
{
    for (int n = 1; n <= 1000; ++n) {
        std::filesystem::path aside = file;
        aside += n == 1 ? std::string(".damaged") : ".damaged-" + std::to_string(n);
        if (::renameat2(AT_FDCWD, file.c_str(), AT_FDCWD, aside.c_str(), RENAME_NOREPLACE) == 0)
            return aside;
        if (errno != EEXIST)
            return {};
    }
    return {};
}

} // namespace plat
