#include "ScanProfileMgr.h"

#include "Config/IConfigMgr.h"
#include "common/FileUtil.h"
#include "common/MsXmlWrapper.h"

#include <plat/text.h>
#include <plat/xml.h>

namespace PCScanConfig {

namespace {

std::mutex g_instanceLock;
ScanProfileMgr* g_instance = nullptr;
long g_uses = 0;

} // namespace

// Created and initialised in one locked step.
ScanProfileMgr* ScanProfileMgr::Instance()
{
    std::lock_guard<std::mutex> lock(g_instanceLock);
    if (g_instance == nullptr) {
        g_instance = new ScanProfileMgr();
        g_instance->Initialize();
    }
    return g_instance;
}

// Deletes the instance under the same lock.
void ScanProfileMgr::DestroyInstance()
{
    std::lock_guard<std::mutex> lock(g_instanceLock);
    delete g_instance;
    g_instance = nullptr;
}

// Whether one lives now.
bool ScanProfileMgr::Exists()
{
    std::lock_guard<std::mutex> lock(g_instanceLock);
    return g_instance != nullptr;
}

// One more object uses the instance.
void ScanProfileMgr::AddUse()
{
    std::lock_guard<std::mutex> lock(g_instanceLock);
    ++g_uses;
}

// One object less; the last takes the instance with it.
void ScanProfileMgr::ReleaseUse()
{
    std::lock_guard<std::mutex> lock(g_instanceLock);
    if (g_uses > 0 && --g_uses == 0) {
        delete g_instance;
        g_instance = nullptr;
    }
}

// The one call lock of the process.
std::recursive_mutex& ScanProfileMgr::CallLock()
{
    static std::recursive_mutex lock;
    return lock;
}

// Starts the configuration store.
ScanProfileMgr::ScanProfileMgr()
{
    IConfigMgr::IInitConfigMgr();
}

// Stops the configuration store.
ScanProfileMgr::~ScanProfileMgr()
{
    IConfigMgr::IUnInitConfigMgr();
}

// The "ScanConfig" folder when the settings are configured, and the profile template's text.
void ScanProfileMgr::Initialize()
{
    std::wstring value;
    if (IConfigMgr::IGetConfigData(0, L"UI", L"pcscansettings", value) == 0 && !value.empty())
        configFilePath_ = FileUtil::GetAllUsersFolder() + L"/ScanConfig";
    value.clear();
    if (IConfigMgr::IGetConfigData(0, L"UIScripts", L"pcscansettings", value) == 0 && !value.empty()) {
        MsXmlWrapper doc(value, false);
        if (doc.IsLoaded())
            profileTemplate_ =
                plat::fromUtf8(plat::xml::textOf(plat::xml::rootElement(doc.GetDocument().get())));
    }
}

} // namespace PCScanConfig
