// The module's version record and build date.
#include "CFileVersionInfo.h"

#include "DriverInternal.h"

#include <plat/fileversion.h>
#include <plat/library.h>
#include <plat/text.h>

#include <QDate>
#include <QLocale>

#include <cstdio>
#include <cstring>
#include <cwchar>
#include <fstream>
#include <iterator>

namespace faxdrv {
namespace {

constexpr std::string_view kStringStamp = "QVR-VERSION-STRING ";
constexpr std::size_t kMaxRecordFile = 256u << 20;

} // namespace

bool CFileVersionInfo::Load(const std::filesystem::path& path)
{
    unsigned v[4];
    if (!plat::readFileVersion(path, v))
        return false;
    const std::uint64_t version = (std::uint64_t(v[0]) << 48) | (std::uint64_t(v[1]) << 32) |
                                  (std::uint64_t(v[2]) << 16) | std::uint64_t(v[3]);
    fileVersion_ = productVersion_ = version;
    strings_.clear();
    std::error_code ec;
    if (std::filesystem::file_size(path, ec) > kMaxRecordFile || ec)
        return true;
    std::ifstream in(path, std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    for (std::size_t at = bytes.find(kStringStamp); at != std::string::npos;
         at = bytes.find(kStringStamp, at + kStringStamp.size())) {
        const std::size_t start = at + kStringStamp.size();
        const std::size_t end = bytes.find('\0', start);
        const std::size_t equals = bytes.find('=', start);
        if (end == std::string::npos || equals == std::string::npos || equals > end)
            continue;
        strings_.emplace(bytes.substr(start, equals - start), bytes.substr(equals + 1, end - equals - 1));
    }
    return true;
}

bool CFileVersionInfo::QueryString(const std::wstring& name, std::wstring& out) const
{
    if (name.empty())
        return false;
    const std::string key = plat::toUtf8(name);
    for (const char* block : {"040904B0", "04090000"})
        if (const auto found = strings_.find(std::string(block) + "\\" + key); found != strings_.end()) {
            out = plat::fromUtf8(found->second);
            return true;
        }
    if (const auto found = strings_.find("040904E4\\" + key); found != strings_.end()) {
        out = plat::fromCodePage(found->second, "CP1252");
        return true;
    }
    return false;
}

std::wstring BuildDateText(const char* compilerDate)
{
    static const char* const kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                          "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    char month[16] = {};
    int day = 0, year = 0;
    if (!compilerDate || std::sscanf(compilerDate, "%15s %i %i", month, &day, &year) != 3)
        return {};
    int m = 0;
    for (int i = 0; i < 12; ++i)
        if (std::strcmp(month, kMonths[i]) == 0)
            m = i + 1;
    const QDate date(year, m, day);
    if (year == 0 || m == 0 || day == 0 || !date.isValid())
        return {};
    std::wstring text = QLocale::system().toString(date, QLocale::ShortFormat).toStdWString();
    // The multilingual library beside the driver may write it in the language of the interface.
    const std::filesystem::path library = plat::locateLibrary(L"ORVELMUIDLL.so", DriverDir());
    if (library.empty())
        return text;
    plat::SharedLibrary orvel(library);
    using Convert = int (*)(int, int, int, int, wchar_t*);
    if (const auto convert = orvel.function<Convert>("OrvelconvertLocaleDateW")) {
        wchar_t buffer[64] = {};
        std::wcsncpy(buffer, text.c_str(), 63);
        convert(year, m, day, 64, buffer);
        buffer[63] = 0;
        text = buffer;
    }
    return text;
}

std::wstring GetBuildDateText()
{
    return BuildDateText(__DATE__);
}

} // namespace faxdrv
