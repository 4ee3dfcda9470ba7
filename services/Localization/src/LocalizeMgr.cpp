#include "LocalizeMgr.h"

#include "LocText.h"

#include "Localization/IQVRLocalize_CALDER.h"
#include "Localization/MUIHelper.h"
#include "common/FileUtil.h"
#include "plat/text.h"
#include "plat/trace.h"

#include <filesystem>
#include <system_error>

namespace {

// The highest client type.
constexpr int kLastClientType = LOCALIZATION_CLIENT_TYPE_QVRALERT;

} // namespace

// Made once, thread-safely, and kept while the library is loaded.
LocalizeMgr& LocalizeMgr::Instance()
{
    static LocalizeMgr instance;
    return instance;
}

// The first initialisation holds until UnInitialize.
HRESULT LocalizeMgr::InitializeWithLocale(int moduleFlag, LONG doCache, const std::wstring& localeId)
{
    std::lock_guard<std::mutex> hold(lock_);
    if (initialized_)
        return E_FAIL;
    std::wstring locale = localeId;
    if (locale.empty())
        GetLocaMUIlID(locale);
    locale_ = locale;
    modules_.Initialize(locale_, moduleFlag, doCache == 1);
    initialized_ = true;
    return S_OK;
}

// The modules reset; a later Initialize starts afresh.
HRESULT LocalizeMgr::UnInitialize()
{
    std::lock_guard<std::mutex> hold(lock_);
    if (!initialized_)
        return E_FAIL;
    modules_.Reset();
    initialized_ = false;
    return S_OK;
}

// The modules' lookup under the lock; a miss leaves the caller's text alone.
HRESULT LocalizeMgr::GetString(int moduleId, const std::wstring& localeId, const std::wstring& enStr,
                               std::wstring& out)
{
    std::lock_guard<std::mutex> hold(lock_);
    if (!initialized_)
        return E_FAIL;
    std::wstring found;
    if (!modules_.getStringFromModules(enStr, found, localeId, moduleId))
        return E_FAIL;
    out = std::move(found);
    return S_OK;
}

// The module manager's move, under the lock.
HRESULT LocalizeMgr::SetPriority(int moduleId, int priority)
{
    std::lock_guard<std::mutex> hold(lock_);
    if (!initialized_)
        return E_FAIL;
    return modules_.SetPriority(moduleId, priority) ? S_OK : E_FAIL;
}

// The user's language when its status-monitor store exists, else the system's, else English.
LANGID LocalizeMgr::GetLocaMUIlID(std::wstring& code)
{
    std::wstring userCode, systemCode;
    LANGID userId = MUIHelper::kDefaultLangId, systemId = MUIHelper::kDefaultLangId;
    {
        MUIHelper mui;
        mui.GetUILanguages(userCode, userId, systemCode, systemId);
    }
    code = modules_.PickLanguage(userCode, systemCode);
    if (plat::equalsNoCaseAscii(code, userCode))
        return userId;
    if (plat::equalsNoCaseAscii(code, systemCode))
        return systemId;
    return MUIHelper::kDefaultLangId;
}

// From the program's "Strings" into the data folder's, or that folder deleted; the set-up client
// does neither, and without a data folder nothing is touched.
void LocalizeMgr::OnInstallUnInstall(int install)
{
    if (clientType_.load() == LOCALIZATION_CLIENT_TYPE_SETUP)
        return;
    plat::trace("LocalizeMgr::OnInstallUnInstall: Coyping/Deleting String Files");
    const std::wstring data = FileUtil::GetAllUsersFolder();
    const std::wstring program = FileUtil::GetModuleFolder();
    if (data.empty() || program.empty())
        return;
    const std::wstring target = data + L"/Strings";
    if (install == 1) {
        std::error_code ec;
        std::filesystem::create_directories(plat::toUtf8(target), ec);
        FileUtil::CopyFiles(program + L"/Strings/*", target);
    } else {
        FileUtil::DeleteFiles(target, true);
    }
}

// 0 to 4.
HRESULT LocalizeMgr::IsClientTypeValid(int clientType)
{
    return clientType >= 0 && clientType <= kLastClientType ? S_OK : S_FALSE;
}

// A valid type is stored.
HRESULT LocalizeMgr::SetClientType(int clientType)
{
    if (IsClientTypeValid(clientType) != S_OK)
        return S_FALSE;
    clientType_.store(clientType);
    return S_OK;
}

// Whether initialised.
bool LocalizeMgr::IsInitialized()
{
    std::lock_guard<std::mutex> hold(lock_);
    return initialized_;
}

// The locale in use.
std::wstring LocalizeMgr::GetLocale()
{
    std::lock_guard<std::mutex> hold(lock_);
    return locale_;
}
