// The printer icon table: model names, their icon files, the state prefixes and the icon folder.
#include "devicelist/DeviceList.h"

#include "UIConfigMgr.h"
#include "plat/text.h"
#include "plat/xml.h"

namespace {

// The parsed document of a "printericons" value; null when empty, missing or not XML.
plat::xml::ParseResult readIconValue(UIConfigMgr* config, const wchar_t* key)
{
    std::wstring text;
    if (config == nullptr || config->GetConfigDataEx(0, L"printericons", key, text) != 0 || text.empty())
        return {};
    return plat::xml::parseMemory(plat::toUtf8(text));
}

// An attribute as wide text.
std::wstring wideAttribute(const xmlNode* n, const char* name)
{
    return plat::fromUtf8(plat::xml::attributeOr(n, name));
}

// "iconfile", ";" and the "iconfilelv" when present.
std::wstring iconText(const xmlNode* model)
{
    std::string lv;
    std::wstring text = wideAttribute(model, "iconfile") + L";";
    if (plat::xml::attribute(model, "iconfilelv", lv))
        text += plat::fromUtf8(lv);
    return text;
}

} // namespace

// Enters every model name with an empty icon text, then reads the icons.
void DeviceList::SetUniqueModelNames(const std::vector<PrinterInfo>& list, const int& clear)
{
    {
        std::lock_guard<std::mutex> l(lock_);
        if (clear != 0)
            uniqueModelNames_.clear();
        for (const PrinterInfo& p : list)
            uniqueModelNames_[p.modelname] = std::wstring();
    }
    GetDeviceIconInfoFromConfig();
}

// State prefixes, folder and default icons once; each model's icon text on every call.
bool DeviceList::GetDeviceIconInfoFromConfig()
{
    std::lock_guard<std::mutex> l(lock_);
    if (config_ != nullptr && statePrefixes_.empty()) {
        plat::xml::ParseResult states = readIconValue(config_, L"printerstates");
        if (states)
            for (xmlNode* n = plat::xml::selectSingle(states.doc.get(), "/printerstates/printerstate"); n;
                 n = n->next)
                if (plat::xml::isElement(n))
                    statePrefixes_.emplace_back(wideAttribute(n, "name"), wideAttribute(n, "prefix"));
    }
    if (iconFolder_.empty()) {
        plat::xml::ParseResult path = readIconValue(config_, L"path");
        if (path)
            iconFolder_ = plat::fromUtf8(plat::xml::textOf(plat::xml::rootElement(path.doc.get())));
    }
    plat::xml::ParseResult models = readIconValue(config_, L"models");
    xmlNode* first = models ? plat::xml::selectSingle(models.doc.get(), "/models/model") : nullptr;
    if (first == nullptr)
        return true;
    xmlNode* last = xmlLastElementChild(first->parent);
    if (defaultIcon_.empty() && last != nullptr) {
        defaultIcon_ = wideAttribute(last, "iconfile");
        defaultIconLv_ = wideAttribute(last, "iconfilelv");
    }
    for (auto& [model, icon] : uniqueModelNames_) {
        const xmlNode* chosen = last;
        for (xmlNode* c : plat::xml::childElements(first->parent)) {
            std::string name;
            if (!plat::xml::attribute(c, "name", name))
                continue;
            if (model.find(plat::fromUtf8(name)) != std::wstring::npos) {
                chosen = c;
                break;
            }
        }
        if (chosen == nullptr)
            continue;
        icon = iconText(chosen);
        modelIcons_.emplace(model, icon);
    }
    return true;
}

// Copies of the icon data for the views.
std::vector<std::pair<std::wstring, std::wstring>> DeviceList::GetPrinterStatePrefixes()
{
    std::lock_guard<std::mutex> l(lock_);
    return statePrefixes_;
}

// The model icons by model name.
std::map<std::wstring, std::wstring> DeviceList::GetModelIcons()
{
    std::lock_guard<std::mutex> l(lock_);
    return modelIcons_;
}

// The listed model names with their icon texts.
std::map<std::wstring, std::wstring> DeviceList::GetUniqueModelNames()
{
    std::lock_guard<std::mutex> l(lock_);
    return uniqueModelNames_;
}

// The icon folder.
std::wstring DeviceList::GetIconFolder()
{
    std::lock_guard<std::mutex> l(lock_);
    return iconFolder_;
}

// The default icon file.
std::wstring DeviceList::GetDefaultIconFile()
{
    std::lock_guard<std::mutex> l(lock_);
    return defaultIcon_;
}

// The default list-view icon file.
std::wstring DeviceList::GetDefaultListViewIconFile()
{
    std::lock_guard<std::mutex> l(lock_);
    return defaultIconLv_;
}
