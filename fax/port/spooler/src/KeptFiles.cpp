#include "faxspool/KeptFiles.h"

#include <plat/folders.h>
#include <plat/hex.h>
#include <plat/replacefile.h>
#include <plat/text.h>

#include <cstdlib>
#include <fstream>

namespace faxspool {

namespace {

std::uint32_t number(const std::string& text)
{
    char* end = nullptr;
    const unsigned long n = text.empty() ? 0 : std::strtoul(text.c_str(), &end, 10);
    return text.empty() || *end != '\0' || n > 0xFFFFFFFEul ? 0 : static_cast<std::uint32_t>(n);
}

} // namespace

std::filesystem::path KeptFolder(Kept kind)
{
    const char* folder = kind == Kept::Handoff   ? "handoffs"
                         : kind == Kept::Runs    ? "runs"
                         : kind == Kept::Outcome ? "outcomes"
                         : kind == Kept::Awaited ? "awaited"
                                                 : "compounds";
    return plat::userDataDir() / "CALDER PC Fax Port" / folder;
}

std::filesystem::path KeptFile(Kept kind, const std::wstring& printer, std::uint32_t jobId)
{
    return KeptFolder(kind) /
           (plat::percentEncode(plat::toUtf8(printer), "-._~") + "-" + std::to_string(jobId));
}

std::uint32_t KeptJobId(const std::filesystem::path& file)
{
    // A file being written, or left so by a process that ended, is no job's.
    if (file.extension() == ".part" || plat::isReplacementFile(file))
        return 0;
    const std::string name = file.filename().string();
    const std::size_t dash = name.rfind('-');
    return dash == std::string::npos ? 0 : number(name.substr(dash + 1));
}

std::uint32_t HandoffFax(const std::filesystem::path& file)
{
    std::ifstream in(file);
    std::string first;
    return std::getline(in, first) ? number(first) : 0;
}

bool KeepAwaited(const std::wstring& printer, std::uint32_t jobId, const std::wstring& uuid, Awaits what)
{
    const std::filesystem::path file = KeptFile(Kept::Awaited, printer, jobId);
    std::error_code ec;
    std::filesystem::create_directories(file.parent_path(), ec);
    int error = 0;
    return !ec && plat::replaceFile(file,
                                    std::string(what == Awaits::User ? "user" : "device") + '\n' +
                                        plat::toUtf8(uuid) + '\n',
                                    plat::kKeepFileMode, &error);
}

Awaits KeptAwaited(const std::wstring& printer, std::uint32_t jobId, const std::wstring& uuid)
{
    std::ifstream in(KeptFile(Kept::Awaited, printer, jobId));
    std::string what, kept;
    if (!std::getline(in, what) || !std::getline(in, kept) || kept != plat::toUtf8(uuid))
        return Awaits::Nothing;
    return what == "user" ? Awaits::User : what == "device" ? Awaits::Device : Awaits::Nothing;
}

void DropAwaited(const std::wstring& printer, std::uint32_t jobId)
{
    std::error_code ec;
    std::filesystem::remove(KeptFile(Kept::Awaited, printer, jobId), ec);
}

std::string KeptUuid(Kept kind, const std::filesystem::path& file)
{
    // An end kept: its outcome, then the uuid; an outcome awaited: what, then the uuid.
    std::ifstream in(file);
    std::string first, uuid;
    if ((kind != Kept::Outcome && kind != Kept::Awaited) || !std::getline(in, first) ||
        !std::getline(in, uuid))
        return {};
    return uuid;
}

} // namespace faxspool
