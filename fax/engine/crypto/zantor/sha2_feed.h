// The feeding rule that SHA-256 and SHA-512 share: fill the buffer up to one block; when the
// buffer and the new data reach a block, compress the buffered block and then every whole block
// straight from the caller's data, keep the rest, and count the compressed bytes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

namespace zantor {

// Ctx has `waiting`, `buffer` and `compressed`; Compress(ctx, data, blocks) compresses blocks.
template <std::size_t Block, typename Ctx, typename Compress>
void sha2_feed(Ctx* ctx, const std::uint8_t* data, std::size_t length, Compress compress)
{
    if (length == 0)
        return;
    const std::size_t room = Block - ctx->waiting;
    const std::size_t take = length < room ? length : room;
    std::memcpy(ctx->buffer + ctx->waiting, data, take);
    if (ctx->waiting + length < Block) {
        ctx->waiting += std::uint32_t(length);
        return;
    }
    const std::size_t rest = length - take;
    const std::size_t blocks = rest / Block;
    compress(ctx, ctx->buffer, 1);
    compress(ctx, data + take, blocks);
    const std::size_t tail = rest % Block;
    std::memcpy(ctx->buffer, data + take + blocks * Block, tail);
    ctx->waiting = std::uint32_t(tail);
    ctx->compressed += (blocks + 1) * Block;
}

} // namespace zantor
