#include "snmp/SNMPDataType.h"

#include <cstdint>
#include <new>

#if defined(__SANITIZE_ADDRESS__)
#define QVRSNMP_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define QVRSNMP_ASAN 1
#endif
#endif
#ifdef QVRSNMP_ASAN
#include <sanitizer/asan_interface.h>
#endif

namespace snmp {

namespace {

// Blocks a thread keeps at most.
constexpr std::size_t maxKept = 512;

// The link to the next kept block lies behind the object's room, so that a use of a freed object
// still meets poisoned memory under the address checker.
struct FreeBlock {
    void* next;
};

// The link of a block.
FreeBlock* linkOf(void* block)
{
    return reinterpret_cast<FreeBlock*>(static_cast<unsigned char*>(block) + SNMPDataType::blockSize);
}

// Marks a kept block's object room unusable, or usable again (under the address checker only).
void poison(void* block, bool on)
{
#ifdef QVRSNMP_ASAN
    if (on)
        ASAN_POISON_MEMORY_REGION(block, SNMPDataType::blockSize);
    else
        ASAN_UNPOISON_MEMORY_REGION(block, SNMPDataType::blockSize);
#else
    (void)block;
    (void)on;
#endif
}

// A thread's free blocks. Plain data, set up without a guard and reached without a call into the
// loader (the library's own static TLS); given back to the heap by Release when the thread ends.
struct KeptBlocks {
    void* head;
    std::size_t count;
    bool releaseSet; // Release is set up for this thread
    bool gone;       // given back: later frees go straight to the heap
};
[[gnu::tls_model("initial-exec")]] thread_local KeptBlocks kept{};

// Gives the thread's kept blocks back to the heap when the thread ends.
struct Release {
    ~Release()
    {
        kept.gone = true;
        while (kept.head) {
            void* next = linkOf(kept.head)->next;
            poison(kept.head, false);
            ::operator delete(kept.head);
            kept.head = next;
        }
        kept.count = 0;
    }
};

// Sets up the release of the thread's blocks, once per thread.
void setRelease()
{
    static thread_local Release release;
    (void)release;
    kept.releaseSet = true;
}

} // namespace

// A kept block for a small object, else memory from the heap.
void* SNMPDataType::operator new(std::size_t size)
{
    if (size > blockSize)
        return ::operator new(size);
    if (void* b = kept.head) {
        kept.head = linkOf(b)->next;
        --kept.count;
        poison(b, false);
        return b;
    }
    return ::operator new(blockSize + sizeof(FreeBlock));
}

// Keeps a small object's block for reuse while there is room, else gives it back.
void SNMPDataType::operator delete(void* p, std::size_t size) noexcept
{
    if (p && size <= blockSize && !kept.gone && kept.count < maxKept) {
        if (!kept.releaseSet)
            setRelease();
        linkOf(p)->next = kept.head;
        kept.head = p;
        ++kept.count;
        poison(p, true);
        return;
    }
    ::operator delete(p);
}

} // namespace snmp
