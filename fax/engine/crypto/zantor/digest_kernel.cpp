// The digest kernel table.
#include "zantor/digest_kernel.h"

#include "zantor/md5.h"
#include "zantor/sha1.h"
#include "zantor/sha256.h"
#include "zantor/sha512.h"

namespace zantor {

namespace {

template <typename Ctx, void (*Start)(Ctx*), void (*Feed)(Ctx*, const std::uint8_t*, std::size_t),
          void (*Finish)(Ctx*, std::uint8_t*)>
constexpr DigestKernel kernel(std::size_t digestSize, std::size_t blockSize)
{
    return {sizeof(Ctx),
            digestSize,
            blockSize,
            [](void* c) { Start(static_cast<Ctx*>(c)); },
            [](void* c, const std::uint8_t* d, std::size_t n) { Feed(static_cast<Ctx*>(c), d, n); },
            [](void* c, std::uint8_t* out) { Finish(static_cast<Ctx*>(c), out); }};
}

const DigestKernel kKernels[5] = {
    kernel<Md5Context, md5_start, md5_feed, md5_finish>(MD5_DIGEST_SIZE, 64),
    kernel<Sha1Context, sha1_start, sha1_feed, sha1_finish>(SHA1_DIGEST_SIZE, 64),
    kernel<Sha256Context, sha256_start, sha256_feed, sha256_finish>(SHA256_DIGEST_SIZE, 64),
    kernel<Sha512Context, sha384_start, sha384_feed, sha384_finish>(SHA384_DIGEST_SIZE, 128),
    kernel<Sha512Context, sha512_start, sha512_feed, sha512_finish>(SHA512_DIGEST_SIZE, 128),
};

} // namespace

// The kernel of a digest identifier, or null.
const DigestKernel* digest_kernel(std::uint32_t id)
{
    return id >= 1021 && id <= 1025 ? &kKernels[id - 1021] : nullptr;
}

} // namespace zantor
