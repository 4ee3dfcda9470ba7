// Files opened for another user and judged on their descriptor, and access-list entries (libacl).
#include "plat/fileaccess.h"

#include "plat/system.h"

#include <acl/libacl.h>
#include <sys/acl.h>

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace plat {
namespace {

// The platform error of an errno value from opening a file.
DWORD openError(int e)
{
    switch (e) {
    case ENOENT:
        return ERROR_FILE_NOT_FOUND;
    case ENOTDIR:
        return ERROR_PATH_NOT_FOUND;
    case ENOMEM:
        return ERROR_NOT_ENOUGH_MEMORY;
    case EEXIST:
        return ERROR_FILE_EXISTS;
    case ENOTSUP:
        return ERROR_NOT_SUPPORTED;
    default:
        return ERROR_ACCESS_DENIED; // ELOOP (a link), EACCES, EPERM, ...
    }
}

// Whether the permission bits (4 read, 2 write) hold everything asked for.
bool holds(unsigned bits, unsigned access)
{
    return (bits & access) == access;
}

// The read, write and execute bits of an access-list entry.
unsigned entryBits(acl_entry_t entry)
{
    acl_permset_t set = nullptr;
    if (acl_get_permset(entry, &set) != 0)
        return 0;
    return (acl_get_perm(set, ACL_READ) == 1 ? 4u : 0u) | (acl_get_perm(set, ACL_WRITE) == 1 ? 2u : 0u) |
           (acl_get_perm(set, ACL_EXECUTE) == 1 ? 1u : 0u);
}

// The id an ACL_USER or ACL_GROUP entry names.
bool entryId(acl_entry_t entry, std::uint32_t& id)
{
    void* q = acl_get_qualifier(entry);
    if (!q)
        return false;
    id = static_cast<std::uint32_t>(*static_cast<id_t*>(q));
    acl_free(q);
    return true;
}

// The access-list check of acl(5) over the file's owner, its groups and the list.
bool aclAllows(acl_t acl, const struct stat& st, const FileUser& user, const std::vector<std::uint32_t>& groups,
               unsigned access)
{
    unsigned owner = 0, other = 0, mask = 7;
    bool named = false, groupMatched = false, groupGrants = false;
    unsigned namedBits = 0;
    std::vector<unsigned> matchedGroups;
    acl_entry_t entry = nullptr;
    for (int which = ACL_FIRST_ENTRY; acl_get_entry(acl, which, &entry) == 1; which = ACL_NEXT_ENTRY) {
        acl_tag_t tag = ACL_UNDEFINED_TAG;
        if (acl_get_tag_type(entry, &tag) != 0)
            continue;
        const unsigned bits = entryBits(entry);
        std::uint32_t id = 0;
        switch (tag) {
        case ACL_USER_OBJ:
            owner = bits;
            break;
        case ACL_USER:
            if (entryId(entry, id) && id == user.uid) {
                named = true;
                namedBits = bits;
            }
            break;
        case ACL_GROUP_OBJ:
            if (std::find(groups.begin(), groups.end(), static_cast<std::uint32_t>(st.st_gid)) != groups.end())
                matchedGroups.push_back(bits);
            break;
        case ACL_GROUP:
            if (entryId(entry, id) && std::find(groups.begin(), groups.end(), id) != groups.end())
                matchedGroups.push_back(bits);
            break;
        case ACL_MASK:
            mask = bits;
            break;
        case ACL_OTHER:
            other = bits;
            break;
        default:
            break;
        }
    }
    if (user.uid == st.st_uid)
        return holds(owner, access);
    if (named)
        return holds(namedBits & mask, access);
    for (unsigned bits : matchedGroups) {
        groupMatched = true;
        groupGrants = groupGrants || holds(bits & mask, access);
    }
    if (groupMatched)
        return groupGrants;
    return holds(other, access);
}

} // namespace

bool userMayAccess(int fd, const FileUser& user, unsigned access)
{
    struct stat st {};
    if (fd < 0 || ::fstat(fd, &st) != 0)
        return false;
    if (user.uid == 0)
        return true;
    const std::vector<std::uint32_t> groups = userGroups(user.uid, user.gid);
    if (acl_t acl = acl_get_fd(fd)) {
        const bool ok = aclAllows(acl, st, user, groups, access);
        acl_free(acl);
        return ok;
    }
    // No access lists on this file system: the mode alone.
    const unsigned mode = static_cast<unsigned>(st.st_mode);
    if (user.uid == st.st_uid)
        return holds((mode >> 6) & 7, access);
    if (std::find(groups.begin(), groups.end(), static_cast<std::uint32_t>(st.st_gid)) != groups.end())
        return holds((mode >> 3) & 7, access);
    return holds(mode & 7, access);
}

UserFile& UserFile::operator=(UserFile&& other) noexcept
{
    if (this != &other) {
        close();
        fd_ = other.fd_;
        other.fd_ = -1;
    }
    return *this;
}

DWORD UserFile::open(const std::filesystem::path& p, const FileUser& user, unsigned access)
{
    close();
    const int flags = (access & kFileWrite) ? O_RDWR : O_RDONLY;
    // Non-blocking, so that a named FIFO cannot hold the open; a link at the end is refused.
    const int fd = ::open(p.c_str(), flags | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (fd < 0)
        return openError(errno);
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || !userMayAccess(fd, user, access)) {
        ::close(fd);
        return ERROR_ACCESS_DENIED;
    }
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    fd_ = fd;
    return ERROR_SUCCESS;
}

void UserFile::close()
{
    if (fd_ >= 0)
        ::close(fd_);
    fd_ = -1;
}

long long UserFile::size() const
{
    struct stat st {};
    if (fd_ < 0 || ::fstat(fd_, &st) != 0)
        return -1;
    return static_cast<long long>(st.st_size);
}

DWORD UserFile::readAll(std::vector<char>& out, std::size_t limit) const
{
    out.clear();
    const long long n = size();
    if (n < 0)
        return ERROR_READ_FAULT;
    if (static_cast<unsigned long long>(n) > limit)
        return ERROR_BUFFER_OVERFLOW;
    out.resize(static_cast<std::size_t>(n));
    std::size_t done = 0;
    while (done < out.size()) {
        const ssize_t r = ::pread(fd_, out.data() + done, out.size() - done, static_cast<off_t>(done));
        if (r < 0 && errno == EINTR)
            continue;
        if (r <= 0)
            break;
        done += static_cast<std::size_t>(r);
    }
    if (done != out.size()) {
        out.clear();
        return ERROR_READ_FAULT;
    }
    return ERROR_SUCCESS;
}

namespace {

// Writes every byte at the descriptor's position.
bool writeAll(int fd, const char* data, std::size_t size)
{
    while (size > 0) {
        const ssize_t w = ::write(fd, data, size);
        if (w < 0 && errno == EINTR)
            continue;
        if (w <= 0)
            return false;
        data += w;
        size -= static_cast<std::size_t>(w);
    }
    return true;
}

} // namespace

DWORD UserFile::replaceContents(const void* data, std::size_t size)
{
    if (fd_ < 0 || ::ftruncate(fd_, 0) != 0 || ::lseek(fd_, 0, SEEK_SET) != 0)
        return ERROR_WRITE_FAULT;
    return writeAll(fd_, static_cast<const char*>(data), size) ? ERROR_SUCCESS : ERROR_WRITE_FAULT;
}

DWORD UserFile::copyTo(const std::filesystem::path& dest, bool exclusive, std::uint64_t limit) const
{
    if (fd_ < 0)
        return ERROR_READ_FAULT;
    const long long length = size();
    if (length < 0)
        return ERROR_READ_FAULT;
    if (static_cast<unsigned long long>(length) > limit)
        return ERROR_FILE_TOO_LARGE;
    const int out =
        ::open(dest.c_str(), O_WRONLY | O_CREAT | O_NOFOLLOW | O_CLOEXEC | (exclusive ? O_EXCL : O_TRUNC), 0600);
    if (out < 0)
        return openError(errno);
    struct stat st {};
    if (::fstat(out, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(out);
        return ERROR_ACCESS_DENIED;
    }
    if (!exclusive && ::ftruncate(out, 0) != 0) {
        ::close(out);
        return ERROR_WRITE_FAULT;
    }
    DWORD result = ERROR_SUCCESS;
    char buffer[65536];
    off_t at = 0;
    for (;;) {
        const ssize_t r = ::pread(fd_, buffer, sizeof buffer, at);
        if (r < 0 && errno == EINTR)
            continue;
        if (r < 0) {
            result = ERROR_READ_FAULT;
            break;
        }
        if (r == 0)
            break;
        // A file its owner grows while it is copied is followed no further than the limit.
        if (static_cast<std::uint64_t>(at) + static_cast<std::uint64_t>(r) > limit) {
            result = ERROR_FILE_TOO_LARGE;
            break;
        }
        if (!writeAll(out, buffer, static_cast<std::size_t>(r))) {
            result = ERROR_WRITE_FAULT;
            break;
        }
        at += r;
    }
    if (result != ERROR_SUCCESS && !exclusive && ::ftruncate(out, 0) != 0)
        result = ERROR_WRITE_FAULT;
    if (::close(out) != 0 && result == ERROR_SUCCESS)
        result = ERROR_WRITE_FAULT;
    if (result != ERROR_SUCCESS && exclusive)
        ::unlink(dest.c_str());
    return result;
}

DWORD grantFileAccess(const std::filesystem::path& p, std::uint32_t uid)
{
    const int fd = ::open(p.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (fd < 0)
        return openError(errno);
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        return ERROR_ACCESS_DENIED;
    }
    DWORD result = ERROR_SUCCESS;
    acl_t acl = acl_get_fd(fd);
    if (!acl) {
        result = errno == ENOTSUP ? ERROR_NOT_SUPPORTED : ERROR_ACCESS_DENIED;
        ::close(fd);
        return result;
    }
    acl_entry_t entry = nullptr, mine = nullptr;
    for (int which = ACL_FIRST_ENTRY; acl_get_entry(acl, which, &entry) == 1; which = ACL_NEXT_ENTRY) {
        acl_tag_t tag = ACL_UNDEFINED_TAG;
        std::uint32_t id = 0;
        if (acl_get_tag_type(entry, &tag) == 0 && tag == ACL_USER && entryId(entry, id) && id == uid) {
            mine = entry;
            break;
        }
    }
    const uid_t qualifier = static_cast<uid_t>(uid);
    acl_permset_t set = nullptr;
    bool ok = true;
    if (!mine)
        ok = acl_create_entry(&acl, &mine) == 0 && acl_set_tag_type(mine, ACL_USER) == 0 &&
             acl_set_qualifier(mine, &qualifier) == 0;
    ok = ok && acl_get_permset(mine, &set) == 0 && acl_add_perm(set, ACL_READ) == 0 &&
         acl_add_perm(set, ACL_WRITE) == 0 && acl_add_perm(set, ACL_EXECUTE) == 0 && acl_set_permset(mine, set) == 0 &&
         acl_calc_mask(&acl) == 0;
    if (!ok)
        result = ERROR_NOT_ENOUGH_MEMORY;
    else if (acl_set_fd(fd, acl) != 0)
        result = errno == ENOTSUP ? ERROR_NOT_SUPPORTED : ERROR_ACCESS_DENIED;
    acl_free(acl);
    ::close(fd);
    return result;
}

bool privateFolder(const std::filesystem::path& p)
{
    if (::mkdir(p.c_str(), 0700) != 0 && errno != EEXIST)
        return false;
    struct stat st {};
    if (::lstat(p.c_str(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != ::geteuid())
        return false;
    return (st.st_mode & 077) == 0 || ::chmod(p.c_str(), 0700) == 0;
}

} // namespace plat
