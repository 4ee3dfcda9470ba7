#include "faxspool/KeptFiles.h"

#include <plat/folders.h>
#include <plat/hex.h>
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
    const char* folder = kind == Kept::Handoff ? "handoffs" : kind == Kept::Runs ? "runs" : "outcomes";
    return plat::userDataDir() / "CALDER PC Fax Port" / folder;
}

std::filesystem::path KeptFile(Kept kind, const std::wstring& printer, std::uint32_t jobId)
{
    return KeptFolder(kind) /
           (plat::percentEncode(plat::toUtf8(printer), "-._~") + "-" + std::to_string(jobId));
}

std::uint32_t KeptJobId(const std::filesystem::path& file)
{
    if (file.extension() == ".part")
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

} // namespace faxspool
