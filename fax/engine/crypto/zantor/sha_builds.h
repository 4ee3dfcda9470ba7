// How SHA-1 and SHA-256 choose their compression: the processor's SHA instructions where they may
// run, else the portable code, which is built for every processor of its kind and, on x86, once more
// for those with BMI1 and BMI2 (and-not, and rotations that keep their source: fewer instructions a
// round).
#pragma once

#include "zantor/cpu_kernels.h"

#include <cstddef>
#include <cstdint>

namespace zantor {

using ShaBlocks = void (*)(std::uint32_t* state, const std::uint8_t* data, std::size_t blocks);

// The portable compression `Blocks` (always inlined) in its build for every processor.
template <ShaBlocks Blocks>
void shaBaselineBuild(std::uint32_t* state, const std::uint8_t* data, std::size_t blocks)
{
    Blocks(state, data, blocks);
}

#if defined(__x86_64__) || defined(__i386__)
template <ShaBlocks Blocks>
__attribute__((target("bmi,bmi2"))) void shaBmiBuild(std::uint32_t* state, const std::uint8_t* data,
                                                     std::size_t blocks)
{
    Blocks(state, data, blocks);
}
#endif

// Compresses whole blocks with the instruction kernel `Kernel` or one of the portable builds.
template <ShaBlocks Kernel, ShaBlocks Blocks>
void shaCompress(std::uint32_t* state, const std::uint8_t* data, std::size_t blocks)
{
    if (cpu_sha_kernels())
        return Kernel(state, data, blocks);
#if defined(__x86_64__) || defined(__i386__)
    if (cpu_bmi_kernels())
        return shaBmiBuild<Blocks>(state, data, blocks);
#endif
    shaBaselineBuild<Blocks>(state, data, blocks);
}

} // namespace zantor
