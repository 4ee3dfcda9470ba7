// The class table, creation by CLSID (in-process table or a registered shared library) and the
// per-thread initialisation count.
#include "plat/com.h"
#include "plat/setuproot.h"

#include "plat/com_registration.h"
#include "plat/library.h"
#include "plat/path.h"
#include "plat/registry.h"
#include "plat/text.h"
#include "plat/trace.h"

#include <cstdlib>
#include <map>
#include <mutex>
#include <string>

namespace plat::com {
namespace {

std::mutex& tableMutex()
{
    static std::mutex m;
    return m;
}

std::map<CLSID, CreateFunction>& classTable()
{
    static std::map<CLSID, CreateFunction> t;
    return t;
}

// Guards the loaded libraries. Apart from the class table's mutex, since a library's start-up code
// may register classes while it is being loaded.
std::mutex& libraryMutex()
{
    static std::mutex m;
    return m;
}

// Libraries loaded for classes, by path; they stay mapped for the life of the process.
std::map<std::string, plat::SharedLibrary>& libraries()
{
    static std::map<std::string, plat::SharedLibrary> l;
    return l;
}

// The create function of an in-process class, or an empty one.
CreateFunction findClass(REFCLSID clsid)
{
    std::lock_guard g(tableMutex());
    auto it = classTable().find(clsid);
    return it == classTable().end() ? CreateFunction{} : it->second;
}

// The library the registry store names for clsid under root's classes; empty when the class is not
// registered there.
std::wstring inprocServerPath(REFCLSID clsid, HKEY root = HKEY_CLASSES_ROOT)
{
    const std::wstring classes = root == HKEY_CLASSES_ROOT ? L"" : L"SOFTWARE\\Classes\\";
    plat::RegKey key;
    if (key.open(root, classes + L"CLSID\\" + formatGuid(clsid) + L"\\InprocServer32", KEY_READ) !=
        ERROR_SUCCESS)
        return {};
    return key.getString(L"").value_or(std::wstring{});
}

std::mutex& proxyMutex()
{
    static std::mutex m;
    return m;
}

// Proxy makers of local servers, by interface.
std::map<IID, LocalServerProxyFunction>& proxyTable()
{
    static std::map<IID, LocalServerProxyFunction> t;
    return t;
}

// The DllGetClassObject entry of a library, loading it once.
HRESULT libraryEntry(const std::wstring& path, DllGetClassObjectFunction& entry)
{
    std::string utf8 = plat::toUtf8(path);
    std::lock_guard g(libraryMutex());
    plat::SharedLibrary& library = libraries()[utf8];
    if (!library.loaded() && !library.load(utf8, {.keepMapped = true})) {
        plat::tracef("com: cannot load %s: %s", utf8.c_str(), library.error().c_str());
        libraries().erase(utf8);
        return HRESULT_FROM_WIN32(126); // ERROR_MOD_NOT_FOUND
    }
    entry = library.function<DllGetClassObjectFunction>("DllGetClassObject");
    if (!entry) {
        plat::tracef("com: %s has no DllGetClassObject", utf8.c_str());
        return CO_E_ERRORINDLL;
    }
    return S_OK;
}

// The class object a registered library serves for clsid.
HRESULT libraryClassObject(const std::wstring& path, REFCLSID clsid, REFIID riid, void** object)
{
    DllGetClassObjectFunction entry = nullptr;
    if (HRESULT hr = libraryEntry(path, entry); FAILED(hr))
        return hr;
    HRESULT hr = entry(clsid, riid, object);
    if (FAILED(hr))
        *object = nullptr;
    return hr;
}

// The proxy of riid onto a local server of clsid.
HRESULT createLocalServerProxy(REFCLSID clsid, IUnknown* outer, REFIID riid, void** object)
{
    LocalServerProxyFunction make;
    {
        std::lock_guard g(proxyMutex());
        auto it = proxyTable().find(riid);
        if (it != proxyTable().end())
            make = it->second;
    }
    if (!make)
        return REGDB_E_CLASSNOTREG;
    if (outer)
        return CLASS_E_NOAGGREGATION;
    HRESULT hr = make(clsid, riid, object);
    if (FAILED(hr))
        *object = nullptr;
    return hr;
}

struct ThreadInit {
    int count = 0;
    DWORD model = 0;
};
thread_local ThreadInit t_init;

} // namespace

// Registers an in-process class.
bool registerClass(REFCLSID clsid, CreateFunction create)
{
    if (!create)
        return false;
    std::lock_guard g(tableMutex());
    return classTable().emplace(clsid, std::move(create)).second;
}

// Removes an in-process class.
void unregisterClass(REFCLSID clsid)
{
    std::lock_guard g(tableMutex());
    classTable().erase(clsid);
}

// The class factory of an in-process class.
HRESULT getClassObject(REFCLSID clsid, REFIID riid, void** object)
{
    if (!object)
        return E_POINTER;
    *object = nullptr;
    auto create = findClass(clsid);
    if (!create)
        return CLASS_E_CLASSNOTAVAILABLE;
    return makeObject<ClassFactory>(std::move(create))->QueryInterface(riid, object);
}

// Registers a proxy maker.
bool registerLocalServerProxy(REFIID riid, LocalServerProxyFunction make)
{
    if (!make)
        return false;
    std::lock_guard g(proxyMutex());
    return proxyTable().emplace(riid, std::move(make)).second;
}

// Removes a proxy maker.
void unregisterLocalServerProxy(REFIID riid)
{
    std::lock_guard g(proxyMutex());
    proxyTable().erase(riid);
}

// The in-process class, else the library the machine's classes name, which must be an absolute path.
HRESULT getMachineClassObject(REFCLSID clsid, REFIID riid, void** object)
{
    if (!object)
        return E_POINTER;
    *object = nullptr;
    if (auto create = findClass(clsid))
        return makeObject<ClassFactory>(std::move(create))->QueryInterface(riid, object);
    const std::wstring path = inprocServerPath(clsid, HKEY_LOCAL_MACHINE);
    if (path.empty() || !toPath(path).is_absolute())
        return REGDB_E_CLASSNOTREG;
    return libraryClassObject(path, clsid, riid, object);
}

// Writes the registration of an in-process server.
HRESULT registerInprocServer(REFCLSID clsid, const std::filesystem::path& library, bool perUser,
                             std::wstring_view threadingModel)
{
    RegistryKeySpec server{L"InprocServer32", KeyRemoval::normal, toWide(setupMachinePath(library)), {}, {}};
    if (!threadingModel.empty())
        server.values.push_back({L"ThreadingModel", std::wstring(threadingModel)});
    RegistryKeySpec cls{formatGuid(clsid), KeyRemoval::normal, std::nullopt, {}, {std::move(server)}};
    return applyKeyTable({{L"CLSID", KeyRemoval::noRemove, std::nullopt, {}, {std::move(cls)}}}, perUser);
}

// Removes the registration of a server.
HRESULT unregisterInprocServer(REFCLSID clsid, bool perUser)
{
    RegistryKeySpec cls{formatGuid(clsid), KeyRemoval::forceRemove, std::nullopt, {}, {}};
    return removeKeyTable({{L"CLSID", KeyRemoval::noRemove, std::nullopt, {}, {std::move(cls)}}}, perUser);
}

} // namespace plat::com

// The class object of clsid, from the in-process table or the registered library.
HRESULT CoGetClassObject(REFCLSID clsid, DWORD context, void*, REFIID riid, void** object)
{
    if (!object)
        return E_POINTER;
    *object = nullptr;
    if (!(context & CLSCTX_INPROC_SERVER))
        return REGDB_E_CLASSNOTREG;
    if (auto create = plat::com::findClass(clsid))
        return plat::com::makeObject<plat::com::ClassFactory>(std::move(create))
            ->QueryInterface(riid, object);
    auto path = plat::com::inprocServerPath(clsid);
    if (path.empty())
        return REGDB_E_CLASSNOTREG;
    return plat::com::libraryClassObject(path, clsid, riid, object);
}

// Creates an object of class clsid through its class factory, else through a local server's proxy.
HRESULT CoCreateInstance(REFCLSID clsid, IUnknown* outer, DWORD context, REFIID riid, void** object)
{
    if (!object)
        return E_POINTER;
    *object = nullptr;
    plat::com::ComPtr<IClassFactory> factory;
    if (HRESULT hr = CoGetClassObject(clsid, context, nullptr, IClassFactory::iid, factory.putVoid());
        FAILED(hr)) {
        if (hr == REGDB_E_CLASSNOTREG && (context & CLSCTX_LOCAL_SERVER))
            return plat::com::createLocalServerProxy(clsid, outer, riid, object);
        return hr;
    }
    if (!factory)
        return CLASS_E_CLASSNOTAVAILABLE;
    HRESULT hr = factory->CreateInstance(outer, riid, object);
    if (FAILED(hr))
        *object = nullptr;
    return hr;
}

// Reads the class id registered under the ProgID.
HRESULT CLSIDFromProgID(const wchar_t* progId, CLSID* out)
{
    if (!out)
        return E_INVALIDARG;
    *out = CLSID{};
    if (!progId || !*progId)
        return CO_E_CLASSSTRING;
    plat::RegKey key;
    if (key.open(HKEY_CLASSES_ROOT, std::wstring(progId) + L"\\CLSID", KEY_READ) != ERROR_SUCCESS)
        return CO_E_CLASSSTRING;
    const std::optional<std::wstring> text = key.getString(L"");
    if (!text)
        return CO_E_CLASSSTRING;
    return CLSIDFromString(text->c_str(), out);
}

// Counts the thread's initialisations and keeps its threading model.
HRESULT CoInitializeEx(void*, DWORD flags)
{
    DWORD model = flags & COINIT_APARTMENTTHREADED;
    auto& t = plat::com::t_init;
    if (t.count > 0 && t.model != model)
        return RPC_E_CHANGED_MODE;
    t.model = model;
    return t.count++ == 0 ? S_OK : S_FALSE;
}

// Undoes one successful initialisation of the thread.
void CoUninitialize()
{
    auto& t = plat::com::t_init;
    if (t.count > 0)
        --t.count;
}

void* CoTaskMemAlloc(std::size_t size)
{
    return std::malloc(size ? size : 1);
}

void CoTaskMemFree(void* block)
{
    std::free(block);
}
