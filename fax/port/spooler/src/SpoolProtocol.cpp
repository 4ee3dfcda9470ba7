// faxportd's messages and the client side of its socket.
#include "faxspool/SpoolProtocol.h"

#include <plat/pipe.h>
#include <plat/text.h>

#include <grp.h>
#include <pwd.h>
#include <unistd.h>

#include <vector>

namespace faxspool {

SpoolWriter& SpoolWriter::u32(std::uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        data_.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
    return *this;
}

SpoolWriter& SpoolWriter::text(const std::wstring& v)
{
    return bytes(plat::toUtf8(v));
}

SpoolWriter& SpoolWriter::bytes(std::string_view v)
{
    u32(static_cast<std::uint32_t>(v.size()));
    data_.append(v);
    return *this;
}

std::optional<std::string_view> SpoolReader::take(std::size_t n)
{
    if (!ok_ || n > data_.size() - at_) {
        ok_ = false;
        return std::nullopt;
    }
    const std::string_view out = data_.substr(at_, n);
    at_ += n;
    return out;
}

std::uint32_t SpoolReader::u32()
{
    const auto b = take(4);
    if (!b)
        return 0;
    std::uint32_t v = 0;
    for (int i = 0; i < 4; ++i)
        v |= static_cast<std::uint32_t>(static_cast<unsigned char>((*b)[i])) << (8 * i);
    return v;
}

std::string SpoolReader::bytes()
{
    const std::uint32_t n = u32();
    const auto b = take(n);
    return b ? std::string(*b) : std::string();
}

std::wstring SpoolReader::text()
{
    const std::string b = bytes();
    return ok_ ? plat::fromUtf8(b) : std::wstring();
}

DWORD SpoolCall(const std::string& request, std::string& reply, int fd, std::uint64_t timeoutMs)
{
    reply.clear();
    plat::PipeConnection pipe;
    DWORD e = pipe.connect(kSpoolerPipeName, 15000);
    if (e != ERROR_SUCCESS)
        return e;
    e = fd >= 0 ? pipe.sendWithDescriptor(request, fd, timeoutMs) : pipe.send(request, timeoutMs);
    if (e != ERROR_SUCCESS)
        return e;
    return pipe.receive(reply, kMaxSpoolMessage, timeoutMs);
}

bool IsSpoolerAdmin(std::uint32_t uid)
{
    if (uid == 0 || uid == ::geteuid())
        return true;
    const group* admins = ::getgrnam("lpadmin");
    const passwd* user = ::getpwuid(uid);
    if (!admins || !user)
        return false;
    const gid_t adminGid = admins->gr_gid;
    int count = 64;
    std::vector<gid_t> groups(count);
    if (::getgrouplist(user->pw_name, user->pw_gid, groups.data(), &count) < 0) {
        groups.resize(count);
        if (::getgrouplist(user->pw_name, user->pw_gid, groups.data(), &count) < 0)
            return false;
    }
    for (int i = 0; i < count; ++i)
        if (groups[i] == adminGid)
            return true;
    return false;
}

} // namespace faxspool
