// The logic behind the order-supplies action ("OrderSupplies", event "openorderurl"): the ordering
// tool the device's installation registered, the order page of the device's status-monitor
// document, the OEM's default order page, or the program the page names. Programs start with an
// argument vector and no shell; pages open with the desktop's opener, web addresses only.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "uimanager/ILogicClass.h"

class IUIManager;

class OrderSuppliesLC : public ILogicClass {
public:
    // The process-wide instance, created on first call under the class's lock.
    static OrderSuppliesLC* Instance();
    // Deletes the instance under the same lock; nothing when there is none.
    static void DestroyInstance();

    int initialize(const wchar_t* szScreenId, wchar_t* page) override;
    int initLogicClass(IUIManager* manager) override;
    int unInitLogicClass() override;
    int OnShow(const wchar_t* data, wchar_t* result) override;
    int OnHide(const wchar_t* data, wchar_t* result) override;
    int OnEvent(const wchar_t* szControlId, const wchar_t* szEvent, const wchar_t* szData,
                wchar_t* result) override;

    // Starts the ordering for the selected device; true with "true" in `result` once something
    // started, and for empty data when no tool is enabled; false when nothing could be started.
    bool openorderUrl(const wchar_t* data, wchar_t* result);
    // The registered ordering tool of the model (its "Path" value as stored); false without one.
    bool FindOrderTool(const std::wstring& fullModelName, std::wstring& path);
    // Whether the file (the part before the last "#") can be opened for reading.
    static bool IsReadableFile(const std::wstring& path);

    // The program that opens links; tests point it elsewhere, empty restores "xdg-open".
    static void SetLinkOpener(const std::filesystem::path& program);

private:
    // Starts a program with the arguments in the folder; false when it did not start.
    static bool Start(const std::filesystem::path& program, const std::vector<std::wstring>& arguments,
                      const std::filesystem::path& folder);
    // Opens an http or https link; false for any other text or when the opener did not start.
    static bool OpenLink(const std::wstring& link);

    IUIManager* m_uiManager = nullptr;
    std::wstring manufacturer_; // of the registry path, found once
};
