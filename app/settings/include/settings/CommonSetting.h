// The shared base of the settings pages that show one section of the selected device's settings
// document: the names that tie a page to its section, page document and stylesheet; the page
// document with the section's rule documents; the dependency text; and the page events
// "PAGE_GETDEPENDENCY", "PAGE_RESOLVEDEPENDENCY" and "AUTHENTICATE". A page load runs on the
// settings manager's worker while the page events arrive on the UI thread: the dependency text
// and the rule engine are used under the page's lock.
#pragma once

#include <mutex>
#include <string>

#include "uimanager/ILogicClass.h"

class IUIManager;

namespace QVR::DevSett {

class DeviceSettingsMgr;

class CommonSetting : public ILogicClass {
public:
    CommonSetting();
    ~CommonSetting() override;
    CommonSetting(const CommonSetting&) = delete;
    CommonSetting& operator=(const CommonSetting&) = delete;

    int initialize(const wchar_t* szScreenId, wchar_t* page) override;
    int initLogicClass(IUIManager* manager) override;
    int HandleSetupRequest(int flag, const wchar_t* text) override;
    int HandleProfileRequest(int flag, const wchar_t* text) override;

    // Takes the fields of the node-name map (tags XML_PATH, NODE_NAME, OLD_NODE_NAME,
    // NEW_NODE_NAME, XSLT_NAME, XML_NAME, CLASS_NAME); a missing tag leaves its field.
    void LoadXmlMap(std::wstring map);
    // Writes the page document of the device's settings document and rebuilds the dependency text;
    // the older page is removed first. False when no page was written.
    bool ExportPageXml(const wchar_t* settings);
    // The page events; each returns 1.
    int OnGetDependency(const wchar_t* data, wchar_t* result);
    int OnResolveDependency(const wchar_t* data, wchar_t* result);
    int OnAuthenticate(const wchar_t* data, wchar_t* result);

    // The settings manager adopting the page.
    void SetManager(DeviceSettingsMgr* manager) { m_settingsMgr = manager; }
    // The dependency text of the last page load.
    std::wstring GetDependencies();
    const std::wstring& GetXmlPath() const { return m_xmlPath; }

    // The page events' result buffer, in characters.
    static constexpr std::size_t kResultChars = 10240;

protected:
    // Rebuilds the dependency text from the page text; the caller holds the page's lock.
    void BuildDependencies(const std::wstring& page, const std::wstring& nodeName);

    std::wstring m_xmlPath;
    std::wstring m_nodeName;
    std::wstring m_oldNodeName;
    std::wstring m_newNodeName;
    std::wstring m_xsltName;
    std::wstring m_xmlName;
    std::wstring m_className;
    std::wstring m_dependencies;
    DeviceSettingsMgr* m_settingsMgr = nullptr;
    IUIManager* m_uiManager = nullptr;

private:
    std::mutex lock_;
};

} // namespace QVR::DevSett
