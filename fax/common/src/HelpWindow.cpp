// The fax dialogs' help pages, opened through the help-guide's page launcher.
#include "faxcommon/HelpWindow.h"

#include "HelpPageLauncher.h"

#include <plat/text.h>

#include <filesystem>
#include <mutex>

namespace faxui {
namespace {

std::mutex g_hookLock;
std::function<bool(const std::wstring&)> g_hook;

} // namespace

std::wstring FindHelpFolder(const std::filesystem::path& module)
{
    return faxloc::FindDriverFolderFile(module, L"FaxHelp");
}

bool OpenHelpTopic(const std::wstring& folder, const std::wstring& topic)
{
    if (folder.empty() || topic.empty())
        return false;
    const std::wstring page = folder + L"/" + topic;
    if (!std::filesystem::is_regular_file(std::filesystem::path(plat::toUtf8(page))))
        return false;
    std::function<bool(const std::wstring&)> hook;
    {
        std::lock_guard<std::mutex> l(g_hookLock);
        hook = g_hook;
    }
    if (hook)
        return hook(page);
    return SUCCEEDED(HelpPageLauncher().OpenPage(folder + L"/", topic));
}

void SetHelpHook(std::function<bool(const std::wstring& page)> hook)
{
    std::lock_guard<std::mutex> l(g_hookLock);
    g_hook = std::move(hook);
}

} // namespace faxui
