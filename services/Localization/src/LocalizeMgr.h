// The process-wide state behind every localization object: one initialisation, one locale, one
// module set and one client type. Initialisation, lookups and SetPriority run under one lock; the
// language resolution, the install step and the client type take none.
#pragma once

#include "ModuleMgr.h"

#include "Localization/MUIHelper.h"
#include "plat/types.h"

#include <atomic>
#include <mutex>
#include <string>

class LocalizeMgr {
public:
    // The process's one instance, made on first use.
    static LocalizeMgr& Instance();

    // Initialises the modules for the locale (the resolved UI language when empty); caching only
    // when doCache is 1. E_FAIL when already initialised.
    HRESULT InitializeWithLocale(int moduleFlag, LONG doCache, const std::wstring& localeId);
    // Forgets the initialisation; E_FAIL when not initialised.
    HRESULT UnInitialize();
    // A translation (empty locale: the modules' own; module 0: none preferred); E_FAIL when not
    // initialised or untranslated, `out` then untouched.
    HRESULT GetString(int moduleId, const std::wstring& localeId, const std::wstring& enStr,
                      std::wstring& out);
    // Moves a loaded module in the search order.
    HRESULT SetPriority(int moduleId, int priority);
    // The resolved UI language's code; its language identifier as the result.
    LANGID GetLocaMUIlID(std::wstring& code);
    // Copies the installation's string files into the data folder (1) or deletes them (any other).
    void OnInstallUnInstall(int install);

    // S_OK for a client type from 0 to 4, else S_FALSE.
    static HRESULT IsClientTypeValid(int clientType);
    int GetClientType() const { return clientType_.load(); }
    // Stores a valid client type (S_OK); S_FALSE and nothing stored otherwise.
    HRESULT SetClientType(int clientType);

    // What the tests look at: whether initialised and the locale in use.
    bool IsInitialized();
    std::wstring GetLocale();

private:
    LocalizeMgr() = default;

    std::mutex lock_;
    bool initialized_ = false;
    std::wstring locale_ = L"EN";
    std::atomic<int> clientType_{0};
    ModuleMgr modules_;
};
