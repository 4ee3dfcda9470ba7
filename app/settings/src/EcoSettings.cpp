#include "settings/EcoSettings.h"

#include <vector>

#include "PageText.h"
#include "UIManager.h"
#include "common/XmlText.h"
#include "settings/DeviceSettingsMgr.h"

namespace QVR::DevSett {

namespace {

constexpr unsigned kWarningOk = 0x30;
constexpr unsigned kWmClose = 16;

} // namespace

// The eco page's parameters.
EcoSettings::EcoSettings()
    : SettingsPage({L"EcoSettings", L"EcoSettings.xml", L"Eco", L"EcoSettings", L"EcoSettings.xslt"})
{
}

// Keeps the UI manager and registers the popup.
int EcoSettings::initLogicClass(IUIManager* manager)
{
    SettingsPage::initLogicClass(manager);
    custom_.Register(manager, manager_);
    return 1;
}

// Unregisters the popup.
int EcoSettings::unInitLogicClass()
{
    return custom_.unInitLogicClass();
}

// The eco page's events.
const std::vector<SettingsPage::Event>& EcoSettings::Events() const
{
    using E = SettingsPage::Event;
    auto h = [](int (EcoSettings::*f)(const wchar_t*, wchar_t*)) {
        return static_cast<int (SettingsPage::*)(const wchar_t*, wchar_t*)>(f);
    };
    static const std::vector<E> events = {
        {L"PAGE_LOAD", h(&EcoSettings::OnEcoLoad)},
        {L"PAGE_SAVE", h(&EcoSettings::OnEcoSave)},
        {L"PAGE_DEFAULT", &EcoSettings::OnSave},
        {L"EDIT_CLICK", h(&EcoSettings::OnEditClick)},
        {L"CUSTOM.ONCANCEL", h(&EcoSettings::OnCustomCancel)},
        {L"CUSTOM.ONSAVE", h(&EcoSettings::OnCustomSave)},
        {L"PAGE_GETDEPENDENCY", &EcoSettings::OnGetDependency},
        {L"PAGE_RESOLVEDEPENDENCY", &EcoSettings::OnResolveDependency},
        {L"CUSTOM.PAGE_GETDEPENDENCY", h(&EcoSettings::OnCustomGetDependency)},
        {L"CUSTOM.PAGE_RESOLVEDEPENDENCY", h(&EcoSettings::OnCustomResolveDependency)},
        {L"SET_LOAD_FLAG", h(&EcoSettings::OnSetLoadFlag)},
    };
    return events;
}

// The eco page document, then the popup document.
bool EcoSettings::SaveToXML(const std::wstring& document)
{
    bool saved = SettingsPage::SaveToXML(document);
    return custom_.SaveToXML(document) && saved;
}

// The copy page's save after the eco password rule.
int EcoSettings::OnPageSave(const wchar_t* data, wchar_t* answer)
{
    if (plat::xml::ParseResult doc = PageText::Parse(data != nullptr ? data : L"")) {
        xmlNode* mode = plat::xml::selectSingle(doc.doc.get(), "/PrinterSettingsInfo/Eco/EcoModeSelect | /PrinterSettingsInfo/EcoModeSelect");
        xmlNode* password = plat::xml::selectSingle(doc.doc.get(), "/PrinterSettingsInfo/Eco/Eco_Password | /PrinterSettingsInfo/Eco_Password");
        if (mode != nullptr && password != nullptr &&
            plat::equalsNoCaseAscii(PageText::AttributeOf(mode, "CURRENT"), "Eco_OnForced") &&
            plat::fromUtf8(PageText::AttributeOf(password, "CURRENT")).size() < 4) {
            IUIManager* ui = uiManager_ != nullptr ? uiManager_ : UIManager::Instance();
            ui->ShowMessageBoxLocalised(L"Password should be more than 3 characters", kWarningOk, nullptr);
            PageText::Put(answer,
                          XmlText::MakeTag(L"result", L"FALSE") + XmlText::MakeTag(L"DisplayMsg", L"FALSE"));
            return 0;
        }
    }
    return SettingsPage::OnPageSave(data, answer);
}

// "PAGE_LOAD": a fresh snapshot, nothing pending, both documents.
int EcoSettings::OnEcoLoad(const wchar_t* data, wchar_t* answer)
{
    custom_.WantSnapshot();
    custom_.ClearPending();
    return OnPageLoad(data, answer);
}

// "PAGE_SAVE": the pending custom values first, then the page's own. A custom save that fails
// ends the save with its own answer, so it never reads as saved.
int EcoSettings::OnEcoSave(const wchar_t* data, wchar_t* answer)
{
    int result = 0;
    if (!custom_.GetPending().empty()) {
        // The simulator's values stand in the eco group of the device's document.
        std::wstring pending = custom_.GetPending();
        const std::wstring open = L"<PrinterSettingsInfo>", close = L"</PrinterSettingsInfo>";
        const std::size_t from = pending.find(open), to = pending.rfind(close);
        if (from != std::wstring::npos && to != std::wstring::npos && to > from &&
            pending.compare(from + open.size(), 5, L"<Eco>") != 0) {
            pending.insert(to, L"</Eco>");
            pending.insert(from + open.size(), L"<Eco>");
        }
        result = OnPageSave(pending.c_str(), answer);
        if (result == 0)
            return 0;
        // The device holds them: they are not sent again, whatever the second part does.
        custom_.ClearPending();
        if (data != nullptr && data[0] != 0) {
            result = OnPageSave(data, answer);
            if (result == 0) {
                IUIManager* ui = uiManager_ != nullptr ? uiManager_ : UIManager::Instance();
                ui->ShowMessageBoxLocalised(L"The eco simulator's custom values were saved to the device; the eco "
                                            L"page's other settings were not",
                                            kWarningOk, nullptr);
            }
        }
        return result;
    }
    if (data != nullptr && data[0] != 0)
        result = OnPageSave(data, answer);
    return result;
}

// "EDIT_CLICK": the custom popup, modally; "TRUE" when it was closed through its save.
int EcoSettings::OnEditClick(const wchar_t*, wchar_t* answer)
{
    popupSaved_ = 0;
    const std::wstring dialog =
        L"<dlgdata><screenid>EcoCustomSettings</screenid><localizetitle>1</localizetitle></dlgdata>";
    std::vector<wchar_t> reply(1024, 0);
    UIManager::Instance()->ShowDHtmlDialog(nullptr, dialog.c_str(), reply.data(), true);
    PageText::Put(answer, popupSaved_ != 0 ? L"TRUE" : L"FALSE");
    return 1;
}

// "CUSTOM.ONCANCEL": closes the popup.
int EcoSettings::OnCustomCancel(const wchar_t*, wchar_t*)
{
    IUIManager* ui = uiManager_ != nullptr ? uiManager_ : UIManager::Instance();
    ui->SendMessageToScreen(L"EcoCustomSettings", kWmClose, 0, 0);
    return 1;
}

// "CUSTOM.ONSAVE": keeps the chosen values and closes the popup.
int EcoSettings::OnCustomSave(const wchar_t* data, wchar_t* answer)
{
    popupSaved_ = 1;
    custom_.ApplyCustomValues(data != nullptr ? data : L"");
    return OnCustomCancel(data, answer);
}

// "CUSTOM.PAGE_GETDEPENDENCY": the popup's dependency document.
int EcoSettings::OnCustomGetDependency(const wchar_t*, wchar_t* answer)
{
    PageText::Put(answer, custom_.GetDependencyDocument());
    return 1;
}

// "CUSTOM.PAGE_RESOLVEDEPENDENCY": resolved with the popup's manager.
int EcoSettings::OnCustomResolveDependency(const wchar_t* data, wchar_t* answer)
{
    ResolveDependency(custom_.GetManager(), data, answer);
    return 1;
}

// "SET_LOAD_FLAG": the popup back to the device's values.
int EcoSettings::OnSetLoadFlag(const wchar_t*, wchar_t*)
{
    custom_.Reload();
    return 1;
}

} // namespace QVR::DevSett
