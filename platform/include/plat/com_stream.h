// Byte streams: ISequentialStream's Read and Write and IStream's Seek, with a stream over a memory
// block of its own that frees the block when the stream is released.
#pragma once

#include "plat/com.h"

#include <cstddef>

constexpr HRESULT STG_E_INVALIDFUNCTION = static_cast<HRESULT>(0x80030001u);
constexpr HRESULT STG_E_INVALIDPOINTER = static_cast<HRESULT>(0x80030009u);
constexpr HRESULT STG_E_MEDIUMFULL = static_cast<HRESULT>(0x80030070u);

// Where a seek counts from.
constexpr DWORD STREAM_SEEK_SET = 0;
constexpr DWORD STREAM_SEEK_CUR = 1;
constexpr DWORD STREAM_SEEK_END = 2;

struct ISequentialStream : IUnknown {
    static constexpr IID iid = plat::com::guid("{0C733A30-2A1C-11CE-ADE5-00AA0044773D}");
    // Reads up to `count` bytes from the current position; S_OK also when fewer were left (see *read).
    virtual HRESULT Read(void* buffer, ULONG count, ULONG* read) = 0;
    // Writes the bytes at the current position, growing the stream as needed.
    virtual HRESULT Write(const void* data, ULONG count, ULONG* written) = 0;

protected:
    ~ISequentialStream() = default;
};

struct IStream : ISequentialStream {
    static constexpr IID iid = plat::com::guid("{0000000C-0000-0000-C000-000000000046}");
    // Moves the position by `move` from the origin (STREAM_SEEK_SET, _CUR or _END); a position
    // before the start is STG_E_INVALIDFUNCTION. The new position goes to *position when given.
    virtual HRESULT Seek(LONGLONG move, DWORD origin, ULONGLONG* position) = 0;

protected:
    ~IStream() = default;
};

inline constexpr IID IID_ISequentialStream = ISequentialStream::iid;
inline constexpr IID IID_IStream = IStream::iid;

namespace plat::com {

template <> struct InterfaceBase<IStream> {
    using type = ISequentialStream;
};

// A new stream at position 0 over a block of its own holding a copy of the `size` bytes at data
// (none when data is null); the block is freed when the last reference goes. E_OUTOFMEMORY when
// the block cannot be had.
HRESULT createMemoryStream(const void* data, std::size_t size, IStream** stream);

} // namespace plat::com
