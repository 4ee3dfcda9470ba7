// The page document of the fax settings screen in both directions, and the settings handlers.
#include "RADorSettingsLogic.h"

#include "IConfig.h"
#include "RaDorTrace.h"
#include "common/DeviceData.h"
#include "common/FileUtil.h"
#include "common/XmlText.h"
#include "localization/ILocalize.h"
#include "pcscan/DefaultApplication.h"
#include "pcscan/OutputFormatTable.h"

#include <libxml/tree.h>
#include <plat/text.h>
#include <plat/xml.h>

#include <filesystem>
#include <list>
#include <optional>
#include <vector>

namespace {

// Sets an attribute of the element the path selects, when the template has it.
void setAttribute(xmlDoc* doc, const char* path, const char* name, const std::wstring& value)
{
    if (xmlNode* node = plat::xml::selectSingle(doc, path))
        plat::xml::setAttribute(node, name, plat::toUtf8(value));
}

// The CURRENT attribute of the element the path selects; false when the element or attribute is missing.
bool current(xmlDoc* doc, const char* path, std::wstring& value)
{
    value.clear();
    xmlNode* node = plat::xml::selectSingle(doc, path);
    std::string text;
    if (node == nullptr || !plat::xml::attribute(node, "CURRENT", text))
        return false;
    value = plat::fromUtf8(text);
    return true;
}

// Whether a text can name an element.
bool validElementName(const std::wstring& name)
{
    const std::string utf8 = plat::toUtf8(name);
    return !utf8.empty() && xmlValidateNCName(plat::xml::xs(utf8.c_str()), 0) == 0;
}

} // namespace

// The configuration's template as text content, translated for the page.
void RADorSettingsLogic::LoadUIScriptTemplate()
{
    template_.clear();
    std::wstring value;
    if (config_ == nullptr || config_->GetConfigData(L"UIScripts", L"pcfaxsettings", value) != 0 ||
        value.empty())
        return;
    auto parsed = plat::xml::parseMemory(plat::toUtf8(value));
    if (!parsed)
        return;
    template_ = plat::fromUtf8(plat::xml::textOf(reinterpret_cast<xmlNode*>(parsed.doc.get())));
    if (localize_ != nullptr && !template_.empty())
        template_ = localize_->LocalizeXml(template_, L"STRING");
}

// The template with the settings' current values and the application options.
std::wstring RADorSettingsLogic::getUIXml()
{
    FunctionTrace trace = RaDorTrace::Scope(L"RADorSettingsLogic::getUIXml");
    auto parsed = plat::xml::parseMemory(plat::toUtf8(template_));
    if (!parsed || settings_ == nullptr)
        return std::wstring();
    xmlDoc* doc = parsed.doc.get();
    const RaDorConfig& s = *settings_;
    const bool multi = capability_.multiForward;
    setAttribute(doc, "/RaDorSettings/ReceivingInfo", "CURRENT",
                 s.currentReceiving_ == 1 ? L"ReceivingInfo_Enable" : L"ReceivingInfo_Disable");
    setAttribute(doc, "/RaDorSettings/ImageType", "CURRENT", L"ImageType_" + s.imageType_);
    setAttribute(doc, "/RaDorSettings/SaveLocation", "CURRENT", s.saveFolder_);
    setAttribute(doc, "/RaDorSettings/Prefix", "CURRENT", s.prefix_);
    setAttribute(doc, "/RaDorSettings/FileNameFormat", "CURRENT", L"FileNameFormat_" + s.nameFormat_);
    setAttribute(doc, "/RaDorSettings/PrintReceivedFax", "CURRENT",
                 s.printFax_ == 1 && !multi ? L"PrintReceivedFax_On" : L"PrintReceivedFax_Off");
    setAttribute(doc, "/RaDorSettings/PrintReceivedFax", "SHOW", multi ? L"False" : L"True");
    setAttribute(doc, "/RaDorSettings/ActionAfterFaxReceive", "CURRENT",
                 s.doNothing_ == 1   ? L"Action_None"
                 : s.openOnFax_ == 1 ? L"Action_OpenWith"
                                     : L"Action_Notify");
    const char* option = "//RaDorSettings/ActionAfterFaxReceive/Action_OpenWith/OpenWith_Option";
    if (xmlNode* options = plat::xml::selectSingle(doc, option)) {
        for (const FaxApplicationEntry& app : s.applications_) {
            if (!validElementName(app.id)) {
                RaDorTrace::Detail(L"Unable to add the app : " + app.id);
                continue;
            }
            xmlNode* entry = plat::xml::appendElement(options, plat::toUtf8(app.id));
            plat::xml::setAttribute(entry, "STRING", plat::toUtf8(app.name));
        }
    }
    setAttribute(doc, "/RaDorSettings/ActionAfterFaxReceive/Action_OpenWith/OpenWith_Option", "CURRENT",
                 s.openWithAppId_);
    const std::wstring text = plat::fromUtf8(plat::xml::serializeNode(xmlDocGetRootElement(doc)));
    RaDorTrace::Detail(L"uiXmlScript = '" + text + L"'.");
    return text;
}

// The page's choices into the settings; a receiving or printing change is offered to the main
// application first, and a refused one leaves the device's settings as they were.
void RADorSettingsLogic::setUIXml(const std::wstring& xml)
{
    FunctionTrace trace = RaDorTrace::Scope(L"RADorSettingsLogic::setUIXml");
    RaDorTrace::Detail(L"xmlString = '" + xml + L"'.");
    auto parsed = plat::xml::parseMemory(plat::toUtf8(xml));
    if (!parsed || settings_ == nullptr)
        return;
    xmlDoc* doc = parsed.doc.get();
    RaDorConfig& s = *settings_;
    const int wasReceiving = s.currentReceiving_;
    const int wasPrinting = s.printFax_;
    std::wstring value;
    current(doc, "/RaDorSettings/ReceivingInfo", value);
    s.currentReceiving_ = value == L"ReceivingInfo_Enable" ? 1 : 0;
    current(doc, "/RaDorSettings/ImageType", value);
    if (value.size() > 10)
        s.imageType_ = value.substr(10);
    if (current(doc, "/RaDorSettings/SaveLocation", value))
        s.saveFolder_ = value;
    if (current(doc, "/RaDorSettings/Prefix", value))
        s.prefix_ = value;
    current(doc, "/RaDorSettings/FileNameFormat", value);
    if (value.size() > 15)
        s.nameFormat_ = value.substr(15);
    current(doc, "/RaDorSettings/PrintReceivedFax", value);
    s.printFax_ = value == L"PrintReceivedFax_On" && !capability_.multiForward ? 1 : 0;
    current(doc, "/RaDorSettings/ActionAfterFaxReceive", value);
    s.alertOnFax_ = value == L"Action_Notify" ? 1 : 0;
    s.openOnFax_ = value == L"Action_OpenWith" ? 1 : 0;
    s.doNothing_ = value == L"Action_None" ? 1 : 0;
    current(doc, "/RaDorSettings/OpenWith_Option", value);
    s.openWithAppId_ = value;
    if (s.currentReceiving_ == wasReceiving && s.printFax_ == wasPrinting)
        return;
    const wchar_t* option = s.currentReceiving_ == 0 ? L"0" : s.printFax_ == 1 ? L"2" : L"1";
    const std::wstring key = plat::toLowerAscii(s.currentDevice_);
    if (NotifyFaxSettingChange(option) != 0) {
        // The device has just taken the option: a build of this run need not ask again.
        confirmed_.insert(key);
        savedMessage_ = true;
        return;
    }
    confirmed_.erase(key);
    s.currentReceiving_ = wasReceiving;
    if (wasReceiving == 1)
        s.printFax_ = wasPrinting;
    savedMessage_ = false;
}

// The page's choices saved, the page file rebuilt, and the saved message when a change took effect.
void RADorSettingsLogic::OnSaveBtnClick(std::wstring data, std::wstring& answer)
{
    FunctionTrace trace = RaDorTrace::Scope(L"RADorSettingsLogic::OnSaveBtnClick");
    setUIXml(data);
    if (settings_ != nullptr)
        settings_->Save();
    if (!FileUtil::CreateParentFolder(PageFilePath()) || !WritePageFile())
        return;
    answer = L"true";
    if (savedMessage_ && m_uiManager != nullptr)
        m_uiManager->ShowMessageBox(Localized(L"Fax to PC Settings have been saved successfully."), 64,
                                    nullptr);
}

// The page file rebuilt with the default choices, which reach the settings only when the user
// saves them; receiving stays as the device has it.
void RADorSettingsLogic::OnDefaultBtnClick(std::wstring data, std::wstring& answer)
{
    (void)data;
    FunctionTrace trace = RaDorTrace::Scope(L"RADorSettingsLogic::OnDefaultBtnClick");
    if (settings_ == nullptr)
        return;
    const RaDorConfig kept = *settings_;
    settings_->SetDefaults();
    settings_->currentReceiving_ = kept.currentReceiving_;
    const bool written = FileUtil::CreateParentFolder(PageFilePath()) && WritePageFile();
    *settings_ = kept;
    if (written)
        answer = L"true";
}

// The folder the user picks under the page's title.
void RADorSettingsLogic::OnSearchBtnClick(std::wstring data, std::wstring& answer)
{
    FunctionTrace trace = RaDorTrace::Scope(L"RADorSettingsLogic::OnSearchBtnClick");
    if (m_uiManager == nullptr)
        return;
    std::vector<wchar_t> result(PluginFrame::kAnswerChars, 0);
    if (m_uiManager->showModalDlg(L"FOLDER_OPEN",
                                  (L"<dlgdata>" + XmlText::MakeTag(L"title", data) + L"</dlgdata>").c_str(),
                                  result.data()) == 1) {
        result.back() = 0;
        answer = result.data();
    }
    trace.LogReturnValue(answer);
}

// "[N/A]", "[Yes]" or "[No]" for each listed device in order.
void RADorSettingsLogic::OnGetSummary(std::wstring data, std::wstring& answer)
{
    (void)data;
    RaDorTrace::Detail(L"+RADorSettingsLogic::OnGetSummary");
    std::list<DeviceData*> devices;
    if (m_uiManager != nullptr)
        m_uiManager->GetAllDevices(devices);
    for (const DeviceData* device : devices) {
        if (device == nullptr)
            continue;
        if (device->devicecaps.bisfax == 0)
            answer += L"[N/A]";
        else
            answer +=
                settings_ != nullptr && settings_->IsReceivingDevice(DeviceKey(*device)) ? L"[Yes]" : L"[No]";
    }
    RaDorTrace::Detail(L"result = '" + answer + L"'");
    RaDorTrace::Detail(L"-RADorSettingsLogic::OnGetSummary");
}

// The name of the application that opens the format's files, else "Not Available" translated.
void RADorSettingsLogic::OnChangeDefaultApplication(std::wstring data, std::wstring& answer)
{
    FunctionTrace trace = RaDorTrace::Scope(L"RADorSettingsLogic::OnChangeDefaultApplication");
    std::filesystem::path picture;
    if (DefaultApplication::IsPictureName(data))
        picture = plat::toUtf8(FileUtil::GetAllUsersFolder() + L"/UIScripts/images/FaxDefaultApp_" + data + L".bmp");
    const std::optional<std::wstring> name = DefaultApplication::NameAndPicture(GetFileExtension(data), picture);
    if (!name || name->empty()) {
        answer = Localized(L"Not Available");
        return;
    }
    answer = *name;
}

// The application dialog; its list taken and the page rebuilt when the user confirms.
void RADorSettingsLogic::OnAppDetailsBtnClick(std::wstring data, std::wstring& answer)
{
    (void)data;
    FunctionTrace trace = RaDorTrace::Scope(L"RADorSettingsLogic::OnAppDetailsBtnClick");
    answer = L"false";
    if (m_uiManager != nullptr && settings_ != nullptr) {
        std::vector<wchar_t> result(PluginFrame::kAnswerChars, 0);
        if (m_uiManager->showModalDlg(L"APPLIST_DLG", settings_->BuildApplicationListXml().c_str(),
                                      result.data()) == 1) {
            result.back() = 0;
            settings_->ApplyApplicationList(result.data());
            if (FileUtil::CreateParentFolder(PageFilePath()))
                WritePageFile();
            answer = L"true";
        }
    }
    trace.LogReturnValue(answer);
}

// The one application offered for every file type.
void RADorSettingsLogic::GetSupportedAppList(std::wstring data, std::wstring& answer)
{
    FunctionTrace trace = RaDorTrace::Scope(L"RADorSettingsLogic::GetSupportedAppList");
    trace.Log(data);
    if (settings_ != nullptr)
        answer = settings_->GetSupportedAppList(data);
}
