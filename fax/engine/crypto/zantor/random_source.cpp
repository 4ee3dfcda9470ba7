// getrandom(2), read until the count is complete (interrupted and short reads are retried).
#include "zantor/random_source.h"

#include "zantor/codes.h"

#include <cerrno>
#include <sys/random.h>

namespace zantor {

// Fills `out` with bytes from the kernel's generator.
int crypto_random_bytes(std::uint8_t* out, std::size_t count)
{
    while (count > 0) {
        const ssize_t got = getrandom(out, count, 0);
        if (got < 0) {
            if (errno == EINTR)
                continue;
            return ZT_ERR_ARITH;
        }
        out += got;
        count -= std::size_t(got);
    }
    return ZT_OK;
}

} // namespace zantor
