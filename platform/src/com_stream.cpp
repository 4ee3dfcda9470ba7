// A stream over a memory block of its own.
#include "plat/com_stream.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <mutex>
#include <new>
#include <vector>

namespace plat::com {
namespace {

// The block and the position, one caller at a time.
class MemoryStream : public ComObject<IStream> {
public:
    HRESULT Read(void* buffer, ULONG count, ULONG* read) override
    {
        if (read)
            *read = 0;
        if (!buffer && count)
            return STG_E_INVALIDPOINTER;
        std::lock_guard g(lock_);
        const std::size_t left = position_ < bytes_.size() ? bytes_.size() - position_ : 0;
        const std::size_t n = std::min<std::size_t>(count, left);
        if (n)
            std::memcpy(buffer, bytes_.data() + position_, n);
        position_ += n;
        if (read)
            *read = static_cast<ULONG>(n);
        return S_OK;
    }

    HRESULT Write(const void* data, ULONG count, ULONG* written) override
    {
        if (written)
            *written = 0;
        if (!data && count)
            return STG_E_INVALIDPOINTER;
        std::lock_guard g(lock_);
        try {
            if (position_ + count > bytes_.size())
                bytes_.resize(position_ + count);
        } catch (const std::bad_alloc&) {
            return STG_E_MEDIUMFULL;
        }
        if (count)
            std::memcpy(bytes_.data() + position_, data, count);
        position_ += count;
        if (written)
            *written = count;
        return S_OK;
    }

    HRESULT Seek(LONGLONG move, DWORD origin, ULONGLONG* position) override
    {
        std::lock_guard g(lock_);
        LONGLONG base = 0;
        switch (origin) {
        case STREAM_SEEK_SET:
            break;
        case STREAM_SEEK_CUR:
            base = static_cast<LONGLONG>(position_);
            break;
        case STREAM_SEEK_END:
            base = static_cast<LONGLONG>(bytes_.size());
            break;
        default:
            return STG_E_INVALIDFUNCTION;
        }
        if ((move < 0 && base + move < 0) || (move > 0 && base > std::numeric_limits<LONGLONG>::max() - move))
            return STG_E_INVALIDFUNCTION;
        position_ = static_cast<std::size_t>(base + move);
        if (position)
            *position = position_;
        return S_OK;
    }

    std::vector<unsigned char> bytes_;

private:
    std::mutex lock_;
    std::size_t position_ = 0;
};

} // namespace

// Copies the bytes into the new stream's block.
HRESULT createMemoryStream(const void* data, std::size_t size, IStream** stream)
{
    if (!stream)
        return E_POINTER;
    *stream = nullptr;
    try {
        auto s = makeObject<MemoryStream>();
        if (data && size) {
            const auto* p = static_cast<const unsigned char*>(data);
            s->bytes_.assign(p, p + size);
        }
        *stream = s.detach();
    } catch (const std::bad_alloc&) {
        return E_OUTOFMEMORY;
    }
    return S_OK;
}

} // namespace plat::com
