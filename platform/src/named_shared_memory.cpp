// SharedMemory: a named shared block handed to the caller as it is.
#include "plat/named.h"

#include "named_block.h"

namespace plat {

// An unopened handle.
SharedMemory::SharedMemory() : block_(std::make_unique<detail::SharedBlock>()) {}
// Closes the handle.
SharedMemory::~SharedMemory()
{
    close();
}
// Moves a handle.
SharedMemory::SharedMemory(SharedMemory&&) noexcept = default;

// Moves a handle; the handle moved into is closed first.
SharedMemory& SharedMemory::operator=(SharedMemory&& o) noexcept
{
    if (this != &o) {
        close();
        block_ = std::move(o.block_);
        name_ = std::move(o.name_);
    }
    return *this;
}

// Creates the object or opens the existing one of that name.
DWORD SharedMemory::create(std::wstring_view name, std::size_t size)
{
    close();
    if (size == 0)
        return ERROR_INVALID_PARAMETER;
    if (!block_)
        block_ = std::make_unique<detail::SharedBlock>();
    DWORD err = block_->open(
        detail::posixName('k', name), detail::OpenMode::createOrOpen, size, [](void*) {},
        [](const void*) { return true; });
    if (err == ERROR_SUCCESS)
        name_ = name;
    return err;
}

// Opens an existing object of that name.
DWORD SharedMemory::open(std::wstring_view name, std::size_t size)
{
    close();
    if (name.empty())
        return ERROR_INVALID_PARAMETER;
    if (!block_)
        block_ = std::make_unique<detail::SharedBlock>();
    DWORD err = block_->open(
        detail::posixName('k', name), detail::OpenMode::openExisting, size, [](void*) {},
        [](const void*) { return true; });
    if (err == ERROR_SUCCESS)
        name_ = name;
    return err;
}

// Closes the handle; the last close in the system removes the object.
void SharedMemory::close()
{
    if (block_)
        block_->close();
    name_.clear();
}

// Whether the handle is open.
bool SharedMemory::isOpen() const
{
    return block_ && block_->isOpen();
}
// Whether the name existed when the handle was made.
bool SharedMemory::alreadyExisted() const
{
    return isOpen() && block_->alreadyExisted();
}
// The mapped memory.
void* SharedMemory::data() const
{
    return isOpen() ? block_->data() : nullptr;
}
// The mapped size.
std::size_t SharedMemory::size() const
{
    return isOpen() ? block_->size() : 0;
}

} // namespace plat
