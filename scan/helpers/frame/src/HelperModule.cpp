// The module object of a scan helper library: class objects, unload check and registration.
#include "frame/HelperModule.h"

#include "frame/CachedClassFactory.h"
#include "plat/com_registration.h"
#include "plat/folders.h"
#include "plat/path.h"

namespace scanframe {

// The AppID key with its name and the module's key naming it; AppID itself stays.
HelperModule::AppIdEntry HelperModule::AppIdEntry::usual(const std::wstring& appId,
                                                         const std::wstring& appName,
                                                         const std::wstring& moduleKey)
{
    using plat::com::KeyRemoval;
    return {{{L"AppID",
              KeyRemoval::noRemove,
              std::nullopt,
              {},
              {{L"%APPID%", KeyRemoval::normal, appName, {}, {}},
               {moduleKey, KeyRemoval::normal, std::nullopt, {{L"AppID", L"%APPID%"}}, {}}}}},
            appId};
}

// Fills the object table; no class object is made yet.
HelperModule::HelperModule(const plat::com::TypeLibInfo& typeLib, std::vector<ObjectEntry> objects,
                           std::optional<AppIdEntry> appId)
    : typeLib_(typeLib), appId_(std::move(appId))
{
    for (ObjectEntry& e : objects) {
        slots_.push_back(std::make_unique<Slot>());
        slots_.back()->entry = std::move(e);
    }
}

// Releases the cached class objects.
HelperModule::~HelperModule()
{
    for (auto& slot : slots_)
        if (IUnknown* cached = slot->classObject.exchange(nullptr))
            cached->Release();
}

// The file this code was loaded from.
std::filesystem::path HelperModule::libraryPath()
{
    return plat::modulePath(reinterpret_cast<const void*>(&HelperModule::libraryPath));
}

// S_OK when nothing holds the library.
HRESULT HelperModule::DllCanUnloadNow()
{
    return GetLockCount() == 0 ? S_OK : S_FALSE;
}

// The class object of one of this library's classes, made once under the lock.
HRESULT HelperModule::DllGetClassObject(REFCLSID clsid, REFIID riid, void** object)
{
    if (!object)
        return E_POINTER;
    *object = nullptr;
    Slot* slot = nullptr;
    for (auto& s : slots_)
        if (s->entry.create && s->entry.clsid == clsid) {
            slot = s.get();
            break;
        }
    if (!slot)
        return CLASS_E_CLASSNOTAVAILABLE;
    IUnknown* cached = slot->classObject.load(std::memory_order_acquire);
    if (!cached) {
        std::lock_guard g(createLock_);
        cached = slot->classObject.load(std::memory_order_acquire);
        if (!cached) {
            auto* factory = new (std::nothrow) CachedClassFactory(*this, slot->entry.create);
            if (!factory)
                return E_OUTOFMEMORY;
            factory->AddRef(); // the table's reference
            cached = factory;
            slot->classObject.store(cached, std::memory_order_release);
        }
    }
    HRESULT hr = cached->QueryInterface(riid, object);
    if (hr == S_OK && !*object)
        return CLASS_E_CLASSNOTAVAILABLE;
    return hr;
}

// Registers, unregistering again on a failure; or unregisters. "user" in any case is per user.
HRESULT HelperModule::DllInstall(BOOL install, const wchar_t* cmdLine)
{
    return plat::com::installModule(
        install, cmdLine, [this](bool perUser) { return RegisterServer(perUser); },
        [this](bool perUser) { return UnregisterServer(perUser); });
}

// The class's values with the module's own.
HRESULT HelperModule::moduleReplacements(const Replacements& classValues, Replacements& out) const
{
    std::wstring path = plat::toWide(libraryPath());
    if (path.empty() || path.size() >= 260)
        return HRESULT_FROM_WIN32(ERROR_INSUFFICIENT_BUFFER);
    out = classValues;
    out.set(L"Module", path);
    out.set(L"Module_Raw", path);
    out.set(L"APPID", appId_ ? appId_->appId : std::wstring());
    return S_OK;
}

// The AppID script, each class script, then the type library.
HRESULT HelperModule::RegisterServer(bool perUser)
{
    Replacements values;
    if (appId_) {
        if (HRESULT hr = moduleReplacements({}, values); FAILED(hr))
            return hr;
        if (HRESULT hr = Registrar::apply(appId_->script, values, perUser, true); FAILED(hr))
            return hr;
    }
    for (auto& slot : slots_) {
        if (HRESULT hr = moduleReplacements(slot->entry.values, values); FAILED(hr))
            return hr;
        if (HRESULT hr = Registrar::apply(*slot->entry.script, values, perUser, true); FAILED(hr))
            return hr;
    }
    plat::com::TypeLibrary lib = typeLib_.registration(libraryPath());
    return plat::com::registerInprocModule({}, &lib, perUser);
}

// Each class script removed, the type library, then the AppID; a negative result as it is.
HRESULT HelperModule::UnregisterServer(bool perUser)
{
    HRESULT first = S_OK;
    auto keep = [&first](HRESULT hr) {
        if (FAILED(hr) && SUCCEEDED(first))
            first = hr;
    };
    Replacements values;
    for (auto& slot : slots_)
        if (HRESULT hr = moduleReplacements(slot->entry.values, values); FAILED(hr))
            keep(hr);
        else
            keep(Registrar::apply(*slot->entry.script, values, perUser, false));
    plat::com::TypeLibrary lib = typeLib_.registration(libraryPath());
    keep(plat::com::unregisterInprocModule({}, &lib, perUser));
    if (appId_) {
        if (HRESULT hr = moduleReplacements({}, values); FAILED(hr))
            keep(hr);
        else
            keep(Registrar::apply(appId_->script, values, perUser, false));
    }
    return first;
}

} // namespace scanframe
