#include "settings/ManagementLogic.h"

#include <cwchar>
#include <filesystem>
#include <utility>

#include <plat/text.h>

#include "common/FileUtil.h"
#include "uimanager/IUIManager.h"

namespace QVR::DevSett::PCLManagement {

namespace {

// What the page buffer of a logic class holds, its terminating zero included.
constexpr std::size_t kPageChars = 260;

} // namespace

// A screen registered under `name` whose page document is `pageFile` in the UIScripts folder.
ManagementLogic::ManagementLogic(std::wstring name, std::wstring pageFile)
    : name_(std::move(name)), pageFile_(std::move(pageFile))
{
}

// The page document's full path; empty when the data folder cannot be had.
std::wstring ManagementLogic::GetPagePath() const
{
    std::wstring folder = FileUtil::GetAllUsersFolder();
    if (folder.empty())
        return {};
    return plat::fromUtf8(
        (std::filesystem::path(plat::toUtf8(folder)) / "UIScripts" / plat::toUtf8(pageFile_)).string());
}

// Copies the page document's path with its zero into the buffer.
int ManagementLogic::initialize(const wchar_t* szScreenId, wchar_t* page)
{
    (void)szScreenId;
    if (page == nullptr)
        return 0;
    std::wstring path = GetPagePath();
    if (path.empty() || path.size() >= kPageChars) {
        page[0] = L'\0';
        return 0;
    }
    std::wmemcpy(page, path.c_str(), path.size() + 1);
    return 1;
}

// Keeps the UI manager and registers the screen's name with it.
int ManagementLogic::initLogicClass(IUIManager* manager)
{
    manager_ = manager;
    if (manager_ != nullptr)
        manager_->RegisterLogicClass(name_.c_str(), this);
    return 1;
}

// Removes the registration and forgets the UI manager.
int ManagementLogic::unInitLogicClass()
{
    if (manager_ != nullptr)
        manager_->UnRegisterLogicClass(name_.c_str());
    manager_ = nullptr;
    return 1;
}

// Nothing to do when the popup is shown.
int ManagementLogic::OnShow(const wchar_t* data, wchar_t* result)
{
    (void)data;
    (void)result;
    return 1;
}

// Nothing to do when the popup is hidden.
int ManagementLogic::OnHide(const wchar_t* data, wchar_t* result)
{
    (void)data;
    (void)result;
    return 1;
}

// The emulation page handles the popup's actions itself: every event is answered with 1.
int ManagementLogic::OnEvent(const wchar_t* szControlId, const wchar_t* szEvent, const wchar_t* szData,
                             wchar_t* result)
{
    (void)szControlId;
    (void)szEvent;
    (void)szData;
    (void)result;
    return 1;
}

} // namespace QVR::DevSett::PCLManagement
