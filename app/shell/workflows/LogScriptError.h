// The log of page script errors (screen "log_script_error"): each error keeps a snapshot of the
// page folder and a record in "scriptLog/Errors.xml" and tells the user where the log lies. It also
// answers whether a text holds special characters ("is_special_char").
#pragma once

#include "uimanager/ILogicClass.h"

#include <ctime>
#include <string>

class IUIManager;

namespace QVR::ScriptError {

class LogScriptError : public ILogicClass {
public:
    // The process-wide instance, created on first call under the class's lock.
    static LogScriptError* Instance();
    // Deletes the instance under the same lock; nothing when there is none.
    static void DestroyInstance();

    int initialize(const wchar_t* szScreenId, wchar_t* page) override;
    int initLogicClass(IUIManager* manager) override;
    int unInitLogicClass() override;
    int OnShow(const wchar_t* data, wchar_t* result) override;
    int OnHide(const wchar_t* data, wchar_t* result) override;
    int OnEvent(const wchar_t* szControlId, const wchar_t* szEvent, const wchar_t* szData,
                wchar_t* result) override;

    // The snapshot folder's name for a local time: "UIScripts_" + month, day, two-digit year,
    // hour, minute and second, two digits each, joined by "_".
    static std::wstring SnapshotName(const std::tm& local);

private:
    // Records one script error and shows where the log lies.
    void LogError(const std::wstring& location, const std::wstring& data);

    IUIManager* m_uiManager = nullptr;
};

} // namespace QVR::ScriptError
