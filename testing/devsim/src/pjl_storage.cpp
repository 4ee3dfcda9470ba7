// The download storage of the simulated device's PJL side: what downloads store and what the
// format removes.
#include "devsim/pjl.h"

#include <algorithm>
#include <cstdlib>

namespace devsim {
namespace {

// The number after `code` in the PCL bytes that open a download ("\x1b&f" ... "Y", "\x1b*c" ... "D").
std::optional<std::uint16_t> pclId(const std::string& data, const std::string& code, char end)
{
    if (data.compare(0, code.size(), code) != 0)
        return std::nullopt;
    std::size_t stop = data.find(end, code.size());
    if (stop == std::string::npos || stop > code.size() + 5)
        return std::nullopt;
    std::string digits = data.substr(code.size(), stop - code.size());
    digits.erase(0, digits.find_first_not_of(' '));
    if (digits.empty() || digits.find_first_not_of("0123456789") != std::string::npos)
        return std::nullopt;
    return static_cast<std::uint16_t>(std::atoi(digits.c_str()));
}

// The text after "key=" in a command line, up to the next blank.
std::string field(const std::string& line, const std::string& key)
{
    std::size_t at = line.find(" " + key + "=");
    if (at == std::string::npos)
        return "";
    at += key.size() + 2;
    return line.substr(at, line.find(' ', at) - at);
}

} // namespace

// Adds the downloaded resource and takes its kilobytes from the free storage.
void PjlResponder::store(const PjlCommand& download)
{
    std::lock_guard<std::mutex> l(lock_);
    const std::string& line = download.line;
    const std::string announced = field(line, "SIZE");
    std::uint64_t size =
        announced.empty() ? download.data.size() : std::strtoull(announced.c_str(), nullptr, 10);
    if (line.find("DOWNLOADMACRO") != std::string::npos) {
        if (auto id = pclId(download.data, "\x1b&f", 'Y');
            id && std::find(pjl_.macros.begin(), pjl_.macros.end(), *id) == pjl_.macros.end())
            pjl_.macros.push_back(*id);
    } else if (line.find("FSDOWNLOADFONT") != std::string::npos ||
               line.find("FSMULTIDOWNLOADFONT") != std::string::npos) {
        if (auto id = pclId(download.data, "\x1b*c", 'D')) {
            std::erase_if(pjl_.fonts, [&](const PjlFont& f) { return f.id == *id; });
            pjl_.fonts.push_back(PjlFont{0, *id, "Downloaded", "8U"});
        }
    } else if (line.find("PSDOWNLOAD") != std::string::npos ||
               line.find("PSMULTIDOWNLOAD") != std::string::npos) {
        const bool form = line.find("FORM ") != std::string::npos;
        auto& items = form ? pjl_.psForms : pjl_.psFonts;
        const std::string name = field(line, "NAME");
        std::erase_if(items, [&](const PjlResource& r) { return r.name == name; });
        items.push_back(PjlResource{name, size});
    } else {
        return;
    }
    const bool hdd = pjl_.psFileSys == "2" || pjl_.psFileSys == "4";
    std::int64_t& free = hdd ? pjl_.hddFree : pjl_.dimmFree;
    const auto kilobytes = static_cast<std::int64_t>((size + 1023) / 1024);
    free = std::max<std::int64_t>(0, free - kilobytes);
}

// Removes every downloaded resource and frees the storage.
void PjlResponder::format()
{
    std::lock_guard<std::mutex> l(lock_);
    formatLocked();
}

void PjlResponder::formatLocked()
{
    pjl_.macros.clear();
    pjl_.fonts.clear();
    pjl_.psFonts.clear();
    pjl_.psForms.clear();
    pjl_.enabledMacro = 65535;
    pjl_.dimmFree = pjl_.dimmTotal;
    pjl_.hddFree = pjl_.hddTotal;
}

Pjl PjlResponder::state() const
{
    std::lock_guard<std::mutex> l(lock_);
    return pjl_;
}

} // namespace devsim
