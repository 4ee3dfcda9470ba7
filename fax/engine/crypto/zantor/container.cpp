// Container creation and release, and the two thin families: the random container and the digest
// containers.
#include "zantor/container.h"

#include "zantor/codes.h"
#include "zantor/container_family.h"
#include "zantor/digest_kernel.h"
#include "zantor/rbg.h"

#include <cstdio>
#include <cstring>

namespace zantor {

namespace {

const ContainerFamily* const kFamilies[] = {&kRandomFamily, &kDigestFamily, &kMacFamily, &kCipherFamily,
                                            &kRsaFamily,    &kDsaFamily,    &kEcFamily};

// The family that accepts an identifier, or null.
const ContainerFamily* familyOf(std::uint32_t id)
{
    for (const ContainerFamily* f : kFamilies)
        if (f->accepts(id))
            return f;
    return nullptr;
}

// Random container: the context is the generator state (16 bytes).
int rngSeed(ZantorContainer* c, const std::uint8_t* seed)
{
    std::uint8_t* state = container_context<std::uint8_t>(c);
    if (!state || !seed)
        return ZT_ERR_NULL;
    std::memcpy(state, seed, 16);
    return ZT_OK;
}

int rngGenerate(ZantorContainer* c, std::uint32_t bits, std::uint8_t* out)
{
    std::uint8_t* state = container_context<std::uint8_t>(c);
    if (!state || !out)
        return ZT_ERR_NULL;
    return rbg_generate(state, bits, out);
}

} // namespace

const ContainerFamily kRandomFamily = {
    [](std::uint32_t id) { return id == ZT_ALG_RNG; },
    [](std::uint32_t) { return ZTMalloc(16); },
    [](std::uint32_t, void* ctx) {
        ZTWipe(ctx, 16);
        ZTFree(ctx);
    },
    [](ZantorContainer* c) {
        c->rng_seed = rngSeed;
        c->rng_generate = rngGenerate;
    },
};

namespace {

// Digest containers: the context is the kernel's context.
int hashInit(ZantorContainer* c)
{
    void* ctx = container_context<void>(c);
    if (!ctx)
        return ZT_ERR_NULL;
    digest_kernel(c->algorithm)->start(ctx);
    return ZT_OK;
}

int hashUpdate(ZantorContainer* c, const std::uint8_t* data, std::uint32_t length)
{
    void* ctx = container_context<void>(c);
    if (!ctx || (!data && length))
        return ZT_ERR_NULL;
    if (length)
        digest_kernel(c->algorithm)->feed(ctx, data, length);
    return ZT_OK;
}

int hashFinal(ZantorContainer* c, std::uint8_t* out)
{
    void* ctx = container_context<void>(c);
    if (!ctx || !out)
        return ZT_ERR_NULL;
    digest_kernel(c->algorithm)->finish(ctx, out);
    return ZT_OK;
}

int hashDigest(ZantorContainer* c, const std::uint8_t* data, std::uint32_t length, std::uint8_t* out)
{
    void* ctx = container_context<void>(c);
    if (!ctx || !out || (!data && length))
        return ZT_ERR_NULL;
    const DigestKernel* k = digest_kernel(c->algorithm);
    k->start(ctx);
    if (length)
        k->feed(ctx, data, length);
    k->finish(ctx, out);
    return ZT_OK;
}

} // namespace

const ContainerFamily kDigestFamily = {
    [](std::uint32_t id) { return digest_kernel(id) != nullptr; },
    [](std::uint32_t id) { return ZTMalloc(digest_kernel(id)->contextSize); },
    [](std::uint32_t id, void* ctx) {
        ZTWipe(ctx, digest_kernel(id)->contextSize);
        ZTFree(ctx);
    },
    [](ZantorContainer* c) {
        c->hash_init = hashInit;
        c->hash_update = hashUpdate;
        c->hash_final = hashFinal;
        c->hash_digest = hashDigest;
    },
};


// A new container for the identifier, or null.
ZantorContainer* create_ZantorContainer(std::uint32_t algorithm)
{
    ZantorContainer* c = static_cast<ZantorContainer*>(ZTMalloc(sizeof(ZantorContainer)));
    if (!c) {
        std::printf("[CrAL] create_ZantorContainer : ZTMalloc(crt) fail.\n");
        return nullptr;
    }
    c->ctx = static_cast<void**>(ZTMalloc(sizeof(void*)));
    if (!c->ctx) {
        std::printf("[CrAL] create_ZantorContainer : ZTMalloc(crt->ctx) fail.\n");
        ZTFree(c);
        return nullptr;
    }
    c->algorithm = algorithm;
    const ContainerFamily* family = algorithm >= 1011 && algorithm <= 1072 ? familyOf(algorithm) : nullptr;
    if (!family) {
        ZTFree(c->ctx);
        ZTFree(c);
        return nullptr;
    }
    *c->ctx = family->create(algorithm);
    family->fill(c);
    return c;
}

// Frees the container with its context.
void free_ZantorContainer(ZantorContainer* container)
{
    if (!container)
        return;
    if (const ContainerFamily* family = familyOf(container->algorithm)) {
        if (container->ctx && *container->ctx)
            family->destroy(container->algorithm, *container->ctx);
    }
    ZTFree(container->ctx);
    container->algorithm = 0;
    ZTFree(container);
}

} // namespace zantor
