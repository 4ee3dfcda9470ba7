// NamedHandle: the part that every named-object handle shares.
#include "plat/named.h"

#include "named_block.h"

namespace plat::detail {

// An unopened handle of one kind.
NamedHandle::NamedHandle(char kind, KeepMapping keepMapping)
    : block_(std::make_unique<SharedBlock>()), kind_(kind), keepMapping_(keepMapping)
{
}

// Closes the handle.
NamedHandle::~NamedHandle()
{
    close();
}

// Moves a handle.
NamedHandle::NamedHandle(NamedHandle&&) noexcept = default;

// Moves a handle; the handle moved into is closed first.
NamedHandle& NamedHandle::operator=(NamedHandle&& o) noexcept
{
    if (this != &o) {
        close();
        block_ = std::move(o.block_);
        name_ = std::move(o.name_);
    }
    return *this;
}

// Closes the block, keeping its mapping when the kind asks for it.
void NamedHandle::close()
{
    if (isOpen())
        block_->close(keepMapping_ && keepMapping_(block_->data()));
    name_.clear();
}

// Whether the handle is open.
bool NamedHandle::isOpen() const
{
    return block_ && block_->isOpen();
}

// Whether the name existed when the handle was made.
bool NamedHandle::alreadyExisted() const
{
    return isOpen() && block_->alreadyExisted();
}

// Closes, then creates or opens the block of the name; the name is kept when that worked.
DWORD NamedHandle::openBlock(std::wstring_view name, OpenMode mode, std::size_t size,
                             const std::function<void(void*)>& init,
                             const std::function<bool(const void*)>& isReady)
{
    close();
    if (mode == OpenMode::openExisting && name.empty())
        return ERROR_INVALID_PARAMETER;
    if (!block_)
        block_ = std::make_unique<SharedBlock>(); // this handle was moved from
    DWORD err = block_->open(posixName(kind_, name), mode, size, init, isReady);
    if (err == ERROR_SUCCESS)
        name_ = name;
    return err;
}

// The mapped block of an open handle.
void* NamedHandle::blockData() const
{
    return isOpen() ? block_->data() : nullptr;
}

// The size of an open handle's block.
std::size_t NamedHandle::blockSize() const
{
    return isOpen() ? block_->size() : 0;
}

} // namespace plat::detail
