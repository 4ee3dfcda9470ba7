// The fax command's entries for the file managers.
#include "Registration.h"

#include "CCtxMenu.h"

#include <plat/desktopentry.h>
#include <plat/folders.h>
#include <plat/replacefile.h>
#include <plat/setuproot.h>
#include <plat/text.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <optional>
#include <system_error>

namespace fs = std::filesystem;

namespace faxverb {

namespace {

fs::path applicationsFile(bool perUser)
{
    return DataFolder(perUser) / "applications" / (std::string(kEntryName) + ".desktop");
}

fs::path serviceMenuFile(bool perUser)
{
    return DataFolder(perUser) / "kio" / "servicemenus" / (std::string(kEntryName) + ".desktop");
}

// The program as the machine whose entries these are sees it.
std::string actionExec(const fs::path& program, std::size_t offset, const std::wstring& printer)
{
    return plat::desktopExecValue({plat::setupMachinePath(program).string(), "--invoke", std::to_string(offset),
                                   plat::toUtf8(printer)}) +
           " %F";
}

// The copies of the entries as this module wrote them: their removal takes only an entry that is
// still what it wrote, never one of the same name another wrote or changed.
fs::path writtenCopy(bool perUser, const fs::path& entry)
{
    return DataFolder(perUser) / "qvr" / "written" /
           (entry.parent_path().filename().string() + "-" + entry.filename().string());
}

std::optional<std::string> readWhole(const fs::path& file)
{
    std::ifstream in(file, std::ios::binary);
    if (!in)
        return std::nullopt;
    return std::string(std::istreambuf_iterator<char>(in), {});
}

struct MenuText {
    std::wstring submenu;
    std::vector<std::wstring> printers;
};

// What the handler puts in a menu.
HRESULT readMenu(MenuText& out)
{
    auto handler = plat::com::makeObject<CCtxMenu>();
    if (HRESULT hr = handler->FinalConstruct(); FAILED(hr))
        return hr;
    ShellMenu menu;
    const HRESULT used = handler->QueryContextMenu(&menu, 0, 0, 0xFFFF, 0);
    if (FAILED(used) || menu.items.empty())
        return E_FAIL;
    const ShellMenuItem& top = menu.items.front();
    if (top.submenu) {
        out.submenu = top.text;
        for (const ShellMenuItem& item : top.submenu->items)
            out.printers.push_back(item.text);
    } else {
        out.printers.push_back(top.text);
    }
    return S_OK;
}

// The entry's text: the main group's keys, then one action group per printer.
std::string entryText(const std::vector<std::pair<std::string, std::string>>& keys, const MenuText& menu,
                      const fs::path& program)
{
    std::string text = "[Desktop Entry]\n";
    for (const auto& [key, value] : keys)
        text += key + "=" + value + "\n";
    std::string actions;
    for (std::size_t i = 0; i < menu.printers.size(); ++i)
        actions += "fax" + std::to_string(i) + ";";
    text += "Actions=" + actions + "\n";
    for (std::size_t i = 0; i < menu.printers.size(); ++i)
        text += "\n[Desktop Action fax" + std::to_string(i) + "]\nName=" +
                plat::desktopStringValue(plat::toUtf8(menu.printers[i])) + "\nIcon=printer\nExec=" +
                actionExec(program, i, menu.printers[i]) + "\n";
    return text;
}

bool writeFile(const fs::path& file, const std::string& text, int mode)
{
    std::error_code ec;
    fs::create_directories(file.parent_path(), ec);
    return plat::replaceFile(file, text, mode);
}

} // namespace

fs::path DataFolder(bool perUser)
{
    if (perUser)
        return plat::userDataDir();
    const char* dirs = std::getenv("XDG_DATA_DIRS");
    std::string first = dirs ? std::string(dirs).substr(0, std::string(dirs).find(':')) : std::string();
    return first.empty() || first[0] != '/' ? fs::path("/usr/local/share") : fs::path(first);
}

HRESULT RegisterMenuEntries(bool perUser, const fs::path& program)
{
    MenuText menu;
    if (HRESULT hr = readMenu(menu); FAILED(hr))
        return hr;
    const std::string name = plat::desktopStringValue(plat::toUtf8(menu.submenu.empty() ? menu.printers[0] : menu.submenu));
    const std::string application = entryText({{"Type", "Application"},
                                               {"Name", name},
                                               {"Icon", "printer"},
                                               {"NoDisplay", "true"},
                                               {"MimeType", "application/octet-stream;"},
                                               {"Exec", actionExec(program, 0, menu.printers[0])}},
                                              menu, program);
    std::vector<std::pair<std::string, std::string>> serviceKeys = {{"Type", "Service"},
                                                                    {"MimeType", "all/allfiles;"}};
    if (!menu.submenu.empty())
        serviceKeys.emplace_back("X-KDE-Submenu", name);
    const std::string service = entryText(serviceKeys, menu, program);
    // The file manager runs only a service menu its owner may execute. A copy of each goes first.
    const fs::path applications = applicationsFile(perUser), services = serviceMenuFile(perUser);
    if (!writeFile(writtenCopy(perUser, applications), application, 0644) ||
        !writeFile(writtenCopy(perUser, services), service, 0644) ||
        !writeFile(applications, application, 0644) || !writeFile(services, service, 0755)) {
        UnregisterMenuEntries(perUser);
        return E_FAIL;
    }
    return S_OK;
}

HRESULT UnregisterMenuEntries(bool perUser)
{
    std::error_code failed;
    for (const fs::path& entry : {applicationsFile(perUser), serviceMenuFile(perUser)}) {
        const fs::path copy = writtenCopy(perUser, entry);
        const std::optional<std::string> wrote = readWhole(copy);
        if (!wrote)
            continue; // not written here
        std::error_code ec;
        if (readWhole(entry) == wrote)
            fs::remove(entry, ec);
        if (!ec)
            fs::remove(copy, ec);
        if (ec && !failed)
            failed = ec;
    }
    return failed ? HRESULT_FROM_WIN32(static_cast<DWORD>(failed.value())) : S_OK;
}

} // namespace faxverb
