// The module object of a scan helper library: its lock count, the LIBID of its type library, the
// object table with one entry per creatable class (its registration script and values, its
// instance creator and its cached class object) and the work of the five exports.
//
// Each library has one static object of a class derived from HelperModule and defines its exports
// with QVR_SCAN_HELPER_EXPORTS (frame/ModuleExports.h).
#pragma once

#include "frame/Registrar.h"
#include "plat/com.h"
#include "plat/com_typelib.h"

#include <atomic>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

namespace scanframe {

class HelperModule {
public:
    // One creatable class.
    struct ObjectEntry {
        CLSID clsid;
        const plat::com::KeyTable* script; // the class script
        Replacements values;               // the class's replacement table
        plat::com::CreateFunction create;  // the instance creator
    };
    // The AppID script and its AppID text, for the libraries that register one.
    struct AppIdEntry {
        plat::com::KeyTable script;
        std::wstring appId;

        // The usual AppID script: under AppID (never removed), the key %APPID% named appName and
        // the key moduleKey whose value AppID names %APPID%.
        static AppIdEntry usual(const std::wstring& appId, const std::wstring& appName,
                                const std::wstring& moduleKey);
    };

    // Held by every live object of the library: its life raises the lock count.
    class ObjectLock {
    public:
        explicit ObjectLock(HelperModule& module) : module_(module) { module_.Lock(); }
        ~ObjectLock() { module_.Unlock(); }
        ObjectLock(const ObjectLock&) = delete;
        ObjectLock& operator=(const ObjectLock&) = delete;

    private:
        HelperModule& module_;
    };

    HelperModule(const plat::com::TypeLibInfo& typeLib, std::vector<ObjectEntry> objects,
                 std::optional<AppIdEntry> appId = std::nullopt);
    virtual ~HelperModule();
    HelperModule(const HelperModule&) = delete;
    HelperModule& operator=(const HelperModule&) = delete;

    LONG Lock() { return ++lockCount_; }
    LONG Unlock() { return --lockCount_; }
    LONG GetLockCount() const { return lockCount_.load(); }
    const GUID& libid() const { return typeLib_.libid; }

    // The full path of the library holding this module.
    static std::filesystem::path libraryPath();

    // The exports' work.
    HRESULT DllCanUnloadNow();
    HRESULT DllGetClassObject(REFCLSID clsid, REFIID riid, void** object);
    HRESULT DllRegisterServer() { return RegisterServer(false); }
    HRESULT DllUnregisterServer() { return UnregisterServer(false); }
    HRESULT DllInstall(BOOL install, const wchar_t* cmdLine);

    // Registers the AppID, every class and the type library, in that order; the first failure ends it.
    HRESULT RegisterServer(bool perUser);
    // Removes every class, the type library and the AppID.
    HRESULT UnregisterServer(bool perUser);

private:
    struct Slot {
        ObjectEntry entry;
        std::atomic<IUnknown*> classObject{nullptr}; // holds the table's reference once made
    };

    // The replacements every script gets: Module, Module_Raw and APPID; E_... when the path is too long.
    HRESULT moduleReplacements(const Replacements& classValues, Replacements& out) const;

    std::atomic<LONG> lockCount_{0};
    const plat::com::TypeLibInfo& typeLib_;
    std::mutex createLock_;
    std::vector<std::unique_ptr<Slot>> slots_;
    std::optional<AppIdEntry> appId_;
};

} // namespace scanframe
