// The installer helper's services.
#include "SetupAid.h"
#include "plat/path.h"

#include <faxcommon/Localizer.h>
#include <platbus/systemd.h>

#include <plat/clock.h>
#include <plat/desktopentry.h>
#include <plat/library.h>
#include <plat/nocase.h>
#include <plat/replacefile.h>
#include <plat/text.h>

#include <QStringList>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <utility>
#include <vector>

namespace fs = std::filesystem;

namespace faxsetupaid {

BOOL disableFsRedirection()
{
    return TRUE;
}

BOOL enableFsRedirection()
{
    return FALSE;
}

namespace {

// The locale of a language file's code as desktop entries write it ("zh-cn" gives "zh_CN"); empty for
// a code that names no language.
std::string desktopLocale(std::wstring_view code)
{
    if (code.empty() || code == L"neutral")
        return {};
    std::string locale;
    bool territory = false;
    for (wchar_t c : code) {
        if (c == L'-') {
            if (territory || locale.empty())
                return {};
            territory = true;
            locale += '_';
        } else if ((c >= L'a' && c <= L'z') || (c >= L'A' && c <= L'Z')) {
            locale += static_cast<char>(territory ? plat::upperChar(c) : plat::lowerChar(c));
        } else {
            return {};
        }
    }
    return locale.back() == '_' ? std::string() : locale;
}

// The text of string `id` in each language file of the module, by desktop locale ("" for English).
std::vector<std::pair<std::string, std::wstring>> localizedTexts(const fs::path& module, int id)
{
    std::vector<std::pair<std::string, std::wstring>> texts;
    const std::wstring base = faxloc::ModuleBaseName(module);
    std::error_code ec;
    const fs::path folder = module.has_parent_path() ? module.parent_path() : fs::path(".");
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        const std::wstring name = plat::toWide(it->path().filename());
        if (name.size() < base.size() + 4 || name.compare(0, base.size(), base) != 0 ||
            name.compare(name.size() - 4, 4, L".xml") != 0)
            continue;
        const std::wstring middle = name.substr(base.size(), name.size() - base.size() - 4);
        std::string locale;
        if (!middle.empty()) {
            if (middle[0] != L'.' || (locale = desktopLocale(middle.substr(1))).empty())
                continue;
        }
        faxloc::CLocalizerHelperAbs file;
        std::wstring text;
        if (file.Load(plat::toWide(it->path())) && file.GetString(id, text, {}))
            texts.emplace_back(locale, text);
    }
    return texts;
}

// The key of a desktop entry line ("Name[de]" of "Name[de]=..."), blanks around it dropped.
std::string_view lineKey(std::string_view line)
{
    const std::size_t eq = line.find('=');
    return eq == std::string_view::npos ? std::string_view() : plat::trim(line.substr(0, eq));
}

// Replaces the key and its localised forms in the entry's main group with the given values.
BOOL rewriteEntry(const fs::path& shortcut, const std::string& key,
                  const std::vector<std::pair<std::string, std::wstring>>& values)
{
    std::ifstream in(shortcut, std::ios::binary);
    if (!in)
        return FALSE;
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    if (in.bad())
        return FALSE;
    std::size_t group = lines.size();
    for (std::size_t i = 0; i < lines.size(); ++i)
        if (plat::trim(lines[i]) == "[Desktop Entry]") {
            group = i;
            break;
        }
    if (group == lines.size())
        return FALSE;
    std::size_t end = group + 1;
    while (end < lines.size() && !(lines[end].size() > 0 && lines[end][0] == '['))
        ++end;
    std::vector<std::string> kept(lines.begin(), lines.begin() + static_cast<std::ptrdiff_t>(group) + 1);
    for (std::size_t i = group + 1; i < end; ++i) {
        const std::string_view k = lineKey(lines[i]);
        if (k == key || (k.size() > key.size() + 1 && k.substr(0, key.size()) == key && k[key.size()] == '['))
            continue;
        kept.push_back(lines[i]);
    }
    while (kept.size() > group + 1 && plat::trim(kept.back()).empty())
        kept.pop_back();
    for (const auto& [locale, text] : values)
        kept.push_back(key + (locale.empty() ? "" : "[" + locale + "]") + "=" +
                       plat::desktopStringValue(plat::toUtf8(text)));
    if (end < lines.size())
        kept.emplace_back();
    kept.insert(kept.end(), lines.begin() + static_cast<std::ptrdiff_t>(end), lines.end());
    std::string text;
    for (const std::string& line : kept)
        text += line + '\n';
    return plat::replaceFile(shortcut, text) ? TRUE : FALSE;
}

BOOL setLocalizedKey(const fs::path& shortcut, const fs::path& module, int id, const std::string& key,
                     bool emptyForZero)
{
    std::error_code ec;
    if (!fs::is_regular_file(shortcut, ec))
        return FALSE;
    const int number = id < 0 ? -id : id;
    if (number == 0 && emptyForZero)
        return rewriteEntry(shortcut, key, {{std::string(), std::wstring()}});
    const auto texts = localizedTexts(module, number);
    return texts.empty() ? FALSE : rewriteEntry(shortcut, key, texts);
}

} // namespace

BOOL setShortcutLocalizedName(const fs::path& shortcut, const fs::path& module, int id)
{
    return setLocalizedKey(shortcut, module, id, "Name", false);
}

BOOL setShortcutLocalizedDescription(const fs::path& shortcut, const fs::path& module, int id)
{
    return setLocalizedKey(shortcut, module, id, "Comment", true);
}

int setPortIpV4(const std::wstring& address, const fs::path& portLibrary)
{
    if (!portLibrary.is_absolute())
        return -1;
    plat::SharedLibrary library(portLibrary);
    using SetIpAddressFn = HRESULT (*)(const wchar_t*, const wchar_t*);
    const auto setIpAddress = library.function<SetIpAddressFn>("SetIpAddress");
    if (setIpAddress == nullptr)
        return -1;
    return SUCCEEDED(setIpAddress(kFaxPortName, address.c_str())) ? 0 : -1;
}

fs::path portLibraryBesideThis()
{
    return faxloc::ThisModule().parent_path() / "Portwarden.so";
}

namespace {

bool stopped(const QString& state)
{
    return state == QLatin1String("inactive") || state == QLatin1String("failed");
}

// Stops the unit and waits until the manager reports it stopped.
HRESULT stopAndWait(const QString& unit)
{
    const std::uint64_t start = plat::tickMs();
    HRESULT hr = plat::bus::systemd::stopUnit(unit);
    if (FAILED(hr))
        return hr;
    for (;;) {
        const QString state = plat::bus::systemd::activeState(unit);
        if (state.isEmpty())
            return E_FAIL;
        if (stopped(state))
            return S_OK;
        if (plat::tickMs() - start >= kStopTimeoutMs)
            return E_FAIL;
        plat::sleepMs(kStopPollMs);
    }
}

} // namespace

BOOL restartPrintSpooler()
{
    const QString scheduler = QString::fromLatin1(kSchedulerUnit);
    QStringList requirers;
    if (FAILED(plat::bus::systemd::unitRequirers(scheduler, requirers)))
        return FALSE;
    QStringList active;
    for (const QString& unit : requirers) {
        const QString state = plat::bus::systemd::activeState(unit);
        if (!state.isEmpty() && !stopped(state) && !active.contains(unit))
            active << unit;
    }
    bool allStopped = true;
    for (const QString& unit : active)
        if (FAILED(stopAndWait(unit))) {
            allStopped = false;
            break;
        }
    if (allStopped)
        allStopped = SUCCEEDED(stopAndWait(scheduler));
    plat::bus::systemd::startUnit(scheduler);
    for (auto it = active.crbegin(); it != active.crend(); ++it)
        plat::bus::systemd::startUnit(*it);
    return allStopped ? TRUE : FALSE;
}

} // namespace faxsetupaid
