// What each container family gives the container: the identifiers it accepts, its context's
// creation and release, and the entries it fills. Only the container and the families include this.
#pragma once

#include "zantor/container.h"

#include <cstdint>

namespace zantor {

struct ContainerFamily {
    bool (*accepts)(std::uint32_t id);
    void* (*create)(std::uint32_t id); // null when the context cannot be allocated
    void (*destroy)(std::uint32_t id, void* context);
    void (*fill)(ZantorContainer* c);
};

extern const ContainerFamily kRandomFamily;
extern const ContainerFamily kDigestFamily;
extern const ContainerFamily kMacFamily;
extern const ContainerFamily kCipherFamily;
extern const ContainerFamily kRsaFamily;
extern const ContainerFamily kDsaFamily;
extern const ContainerFamily kEcFamily;

// The container's context, or null when the container, its cell or its context is missing.
template <typename T>
T* container_context(ZantorContainer* c)
{
    return c && c->ctx && *c->ctx ? static_cast<T*>(*c->ctx) : nullptr;
}

} // namespace zantor
