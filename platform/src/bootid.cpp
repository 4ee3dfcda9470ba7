#include "plat/bootid.h"

#include <fstream>

namespace plat {

// The first line of the kernel's boot id file.
std::string bootId()
{
    std::ifstream in("/proc/sys/kernel/random/boot_id");
    std::string id;
    std::getline(in, id);
    return in || in.eof() ? id : std::string();
}

} // namespace plat
