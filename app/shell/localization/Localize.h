// The localization manager: texts in the user's language, looked up by their English text through a
// string cache kept in "LocalizeFile.xml" and the configured translator; device documents localized
// through a cache file per locale, model, system version and document structure.
#pragma once

#include <libxml/tree.h>

#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "localization/ILocalize.h"
#include "localization/ITranslator.h"

class Localize : public ILocalize {
public:
    // The process-wide localization manager, created on first call.
    static Localize* Instance();
    // Deletes the process-wide manager, which saves its string cache.
    static void DestroyInstance();

    Localize();
    ~Localize() override;
    Localize(const Localize&) = delete;
    Localize& operator=(const Localize&) = delete;

    bool GetLocalizedStringWithTags(const std::wstring& text, std::wstring& out,
                                    const std::map<std::wstring, std::wstring>& tags) override;
    bool GetLocalizedStringWithTags(const std::wstring& text, const std::wstring& tagNames,
                                    const std::wstring& tagValues, std::wstring& out) override;
    bool GetLocalizedString(const std::wstring& locale, const std::wstring& text, std::wstring& out,
                            int module) override;
    bool GetLocalizedString(const std::wstring& text, std::wstring& out, int module) override;
    bool GetLocalizedString(const std::wstring& text, std::wstring& out) override;
    std::wstring GetLocale() override;
    bool IsRightToLeft() override;
    bool IsLongStringLanguage() override;
    std::wstring LocalizeXml(const std::wstring& xml, const std::wstring& attribute, const std::wstring& path,
                             const std::list<std::wstring>& skipNames, int module) override;
    std::wstring LocalizeXml(const std::wstring& xml, const std::wstring& attribute, const std::wstring& path,
                             const std::list<std::wstring>& skipNames) override;
    std::wstring LocalizeDeviceXml(const std::wstring& xml,
                                   const std::vector<std::wstring>& attributes) override;
    std::wstring LocalizeXml(const std::wstring& xml, const std::wstring& attribute) override;
    std::wstring LocalizeXml(const std::wstring& xml, const std::wstring& attribute,
                             const std::wstring& path) override;

    // Whether the locale is in the medium-string list.
    bool IsMediumStringLanguage();
    // As LocalizeDeviceXml; on a cache miss only the elements below elements named elementName.
    std::wstring LocalizeDeviceXml(const std::wstring& xml, const std::vector<std::wstring>& attributes,
                                   const std::wstring& elementName);

    // Runs the localization server's install (1) or uninstall step; nothing without the server.
    void NotifyInstallUninstall(int flag);

    // The structure hash of the element names of a device document, 0 to 99.
    static std::uint32_t StructureHash(const std::wstring& names);

private:
    void GetLocaleInformation();
    void LoadCacheFile();
    void SaveCacheFile();
    std::filesystem::path GetDeviceCacheFileName(xmlDoc* doc, const std::vector<xmlNode*>& structure) const;
    std::wstring ReplaceProductTitles(std::wstring text) const;
    void LocalizeSubtree(xmlNode* node, const std::string& attribute,
                         const std::list<std::wstring>& skipNames, int module);
    void LocalizeNode(xmlNode* node, const std::string& attribute);
    void LocalizeAttributes(const std::vector<xmlNode*>& elements,
                            const std::vector<std::wstring>& attributes);
    std::wstring LocalizeDevice(const std::wstring& xml, const std::vector<std::wstring>& attributes,
                                const std::string& missPath);

    std::unique_ptr<ITranslator> pTranslator_;
    std::wstring localeId_ = L"en";
    bool rightToLeft_ = false;
    bool longString_ = false;
    bool mediumString_ = false;
    std::map<std::wstring, std::wstring> cache_;
    std::wstring productName_;
    std::wstring productTitle_;
    std::filesystem::path cacheFilePath_;
    // The string cache and the translator serve the UI thread and the device-list workers.
    std::mutex lock_;
    // One worker at a time reads or writes the device-document cache files.
    std::mutex deviceFileLock_;
};
