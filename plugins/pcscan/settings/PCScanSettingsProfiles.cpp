// The profile handlers of the main page: add, rename, delete, select, save and the page's unsaved
// edits; the order of the profiles, their defaults and the format-option dialog; the input
// language the device must accept for a new name.
#include "PCScanSettingsLogic.h"

#include "PCScanInputLanguage.h"
#include "PCScanTrace.h"
#include "common/MsXmlWrapper.h"
#include "common/StringUtil.h"
#include "common/XmlText.h"
#include "localization/ILocalize.h"
#include "pcscan/OutputFormatTable.h"
#include "pcscan/SaveButtonFlag.h"
#include "pcscan/ScanProfileMgr.h"

#include <plat/text.h>
#include <plat/textinput.h>

#include <vector>

namespace {

// What the page is answered.
const wchar_t* verdict(bool ok)
{
    return ok ? L"TRUE" : L"FALSE";
}

// The translation of the text; the text itself without one.
std::wstring translated(const std::wstring& text)
{
    std::wstring out = ScanProfileMgr::Instance()->LocalizeText(text);
    return out.empty() ? text : out;
}

// The translation of a template with its placeholder replaced by the value.
std::wstring translatedWith(const std::wstring& text, const std::wstring& tag, const std::wstring& value)
{
    ScanProfileMgr* mgr = ScanProfileMgr::Instance();
    std::wstring out;
    if (mgr->localizer_ == nullptr ||
        !mgr->localizer_->GetLocalizedStringWithTags(text, out, {{tag, value}}) || out.empty())
        out = text;
    return StringUtil::ReplaceAll(out, tag, value);
}

// The characters a profile name may not hold.
constexpr wchar_t kRefused[] = L"\"&*:|',/\\<>?";

} // namespace

// A message box of the UI manager.
int PCScanSettingsLogic::Box(const std::wstring& text, unsigned style)
{
    return m_uiManager != nullptr ? m_uiManager->ShowMessageBox(text, style, nullptr) : 0;
}

// A message box the UI manager translates.
int PCScanSettingsLogic::BoxLocalised(const wchar_t* text, unsigned style)
{
    return m_uiManager != nullptr ? m_uiManager->ShowMessageBoxLocalised(text, style, nullptr) : 0;
}

// Asks for a name and adds a profile of the default settings under it.
void PCScanSettingsLogic::OnAddBtnClick(std::wstring data, std::wstring& answer)
{
    (void)data;
    auto scope = PCScanTrace::Scope(L"PCScanSettingsLogic::OnAddBtnClick");
    answer = L"FALSE";
    if (m_uiManager == nullptr)
        return;
    ScanProfileMgr* mgr = ScanProfileMgr::Instance();
    std::size_t count = 0;
    std::size_t most = 0;
    std::wstring longest;
    {
        std::lock_guard<std::recursive_mutex> l(lock_);
        count = mgr->profiles_.size();
        most = static_cast<std::size_t>(std::max(0, mgr->caps_.maxProfileNo_));
        longest = std::to_wstring(mgr->caps_.maxProfileNameLength_);
    }
    if (count > most) {
        Box(translatedWith(L"Number of user profiles that can be added cannot exceed ^[COUNT]^", L"^[COUNT]^",
                           std::to_wstring(most)) +
                L" !         ",
            48);
        return;
    }
    std::wstring fields;
    XmlText::SetTagValue(fields, L"mode", L"1");
    XmlText::SetTagValue(fields, L"title", translated(L"Add Profile"));
    XmlText::SetTagValue(fields, L"static1", translated(L"Name") + L" :");
    XmlText::SetTagValue(fields, L"dlgId", L"ScanProfile");
    XmlText::SetTagValue(fields, L"maxlength1", longest);
    std::vector<wchar_t> reply(PluginFrame::kAnswerChars, 0);
    m_uiManager->showModalDlg(L"CMN_INPUT_DLG", (L"<dlgdata>" + fields + L"</dlgdata>").c_str(),
                              reply.data());
    std::wstring name;
    if (reply[0] != 0) {
        MsXmlWrapper result(std::wstring(reply.data()), false);
        if (result.IsLoaded())
            result.SelectText(L"/result/value1", name);
    }
    if (name.empty())
        return;
    std::wstring reason;
    bool added = false;
    bool built = false;
    {
        std::lock_guard<std::recursive_mutex> l(lock_);
        added = mgr->AddProfile(name, reason);
        SaveButtonFlag::Set(true);
        if (added) {
            scope.Log(L"New profile added: '" + name + L"'.");
            mgr->selectedTabName_.clear();
            built = GetUIXml(true, true);
            if (built)
                SaveButtonFlag::Set(false);
        }
        tempPageParams_.clear();
    }
    if (!added && reason == L"duplicate")
        Box(translated(L"The profile name already exist") + L" !         ", 48);
    answer = verdict(added && built);
}

// Whether the name holds a character that is no letter, digit, blank or ASCII punctuation.
bool PCScanSettingsLogic::HasInvalidNameCharacter(const std::wstring& name)
{
    return !name.empty() && !plat::isNameText(name);
}

// A new name for a profile, checked as the device takes names.
void PCScanSettingsLogic::OnRenameBtnClick(std::wstring data, std::wstring& answer)
{
    auto scope = PCScanTrace::Scope(L"PCScanSettingsLogic::OnRenameBtnClick");
    scope.Log(L"param = '" + data + L"'.");
    answer = L"FALSE";
    MsXmlWrapper doc(data, false);
    std::wstring current;
    std::wstring name;
    if (xmlNode* profile = doc.IsLoaded() ? doc.SelectFirst(L"/profile") : nullptr) {
        MsXmlWrapper::GetAttribute(profile, L"currentname", current);
        MsXmlWrapper::GetAttribute(profile, L"newname", name);
    }
    if (name.empty())
        return;
    if (HasInvalidNameCharacter(name)) {
        BoxLocalised(L"Please enter a valid name!", 48);
        return;
    }
    std::wstring code;
    if (!IsCurrentInputLanguageSupported(code) && !plat::isAsciiText(name)) {
        BoxLocalised(L"Current input language cannot be accepted for device. Please change input language",
                     48);
        return;
    }
    const std::size_t bytes = plat::utf8UnitBytes(name);
    if (bytes > 30) {
        const std::size_t perChar = std::max<std::size_t>(1, bytes / plat::utf16Length(name));
        if (m_uiManager != nullptr)
            m_uiManager->ShowMessageBoxLocalisedWithTags(
                L"Profile name can't be more than ^[NUMBER]^ characters.", L"^[NUMBER]^",
                (L"^[" + std::to_wstring(30 / perChar) + L"]^").c_str(), 48, nullptr);
        return;
    }
    if (name.find_first_of(kRefused) != std::wstring::npos) {
        BoxLocalised(L"A profile name can not contain following characters & * : \\ \" | ' , / < > ?", 48);
        return;
    }
    bool ok = false;
    {
        std::lock_guard<std::recursive_mutex> l(lock_);
        ScanProfileMgr* mgr = ScanProfileMgr::Instance();
        SaveButtonFlag::Set(true);
        if (mgr->RenameProfile(current, name)) {
            std::wstring display = name;
            if (ScanProfile* p = mgr->ResolveProfileName(display))
                mgr->selectedProfileName_ = p->name;
            ok = GetUIXml(true, true);
            if (ok)
                SaveButtonFlag::Set(false);
        }
        tempPageParams_.clear();
    }
    if (!ok)
        Box(translated(L"The profile name already exist") + L" !         ", 48);
    answer = verdict(ok);
}

// Deletes a profile once the user confirmed; the page is built again in any case.
void PCScanSettingsLogic::OnDeleteBtnClick(std::wstring data, std::wstring& answer)
{
    auto scope = PCScanTrace::Scope(L"PCScanSettingsLogic::OnDeleteBtnClick");
    scope.Log(L"param = '" + data + L"'.");
    answer = L"FALSE";
    ScanProfileMgr* mgr = ScanProfileMgr::Instance();
    std::wstring display = data;
    {
        std::lock_guard<std::recursive_mutex> l(lock_);
        mgr->FindProfile(data, display);
    }
    const std::wstring question =
        translatedWith(L"Are you sure to delete ^[PROFILE_NAME]^  profile ?", L"^[PROFILE_NAME]^", display);
    if (Box(question, 36) != 6)
        return;
    bool ok = false;
    {
        std::lock_guard<std::recursive_mutex> l(lock_);
        if (mgr->DeleteProfile(data)) {
            std::wstring selected = L"My Documents";
            mgr->GetFirstUserProfileName(selected);
            mgr->selectedProfileName_ = selected;
            SaveButtonFlag::Set(true);
            ok = GetUIXml(true, true);
        }
        SaveButtonFlag::Set(false);
        tempPageParams_.clear();
        pageCache_.Invalidate();
    }
    if (!ok)
        Box(translatedWith(L"\"^[PROFILE_NAME]^ can not be deleted", L"^[PROFILE_NAME]^", data), 48);
    answer = verdict(ok);
}

// The edited profile into the manager and its file; the saved page is the current one.
void PCScanSettingsLogic::OnSaveBtnClick(std::wstring data, std::wstring& answer)
{
    auto scope = PCScanTrace::Scope(L"PCScanSettingsLogic::OnSaveBtnClick");
    PCScanTrace::Line(4, L"param = '" + data + L"'.");
    bool ok = false;
    {
        std::lock_guard<std::recursive_mutex> l(lock_);
        ScanProfileMgr* mgr = ScanProfileMgr::Instance();
        mgr->ReloadProfile(data);
        mgr->Save();
        ok = GetUIXml(false, true);
    }
    answer = verdict(ok);
    if (ok)
        BoxLocalised(L"Scan to PC Settings have been saved successfully.", 64);
    else
        BoxLocalised(L"Failed to save Scan to PC settings.", 48);
    pageCache_.MarkReady();
}

// The edited profile into the manager only; the next request builds the page again.
void PCScanSettingsLogic::OnTempSaveBtnClick(std::wstring data, std::wstring& answer)
{
    (void)answer;
    auto scope = PCScanTrace::Scope(L"PCScanSettingsLogic::OnTempSaveBtnClick");
    PCScanTrace::Line(4, L"param = '" + data + L"'.");
    std::lock_guard<std::recursive_mutex> l(lock_);
    ScanProfileMgr::Instance()->ReloadProfile(data);
    pageCache_.Invalidate();
}

// Another profile shown.
void PCScanSettingsLogic::OnSelectProfile(std::wstring data, std::wstring& answer)
{
    auto scope = PCScanTrace::Scope(L"PCScanSettingsLogic::OnSelectProfile");
    std::lock_guard<std::recursive_mutex> l(lock_);
    ScanProfileMgr::Instance()->selectedProfileName_ = data;
    const bool ok = GetUIXml(true, false);
    if (ok)
        SaveButtonFlag::Set(false);
    answer = verdict(ok);
}

// The edited profile into the manager.
void PCScanSettingsLogic::OnTempProfileSave(std::wstring data, std::wstring& answer)
{
    (void)answer;
    auto scope = PCScanTrace::Scope(L"PCScanSettingsLogic::OnTempProfileSave");
    std::lock_guard<std::recursive_mutex> l(lock_);
    ScanProfileMgr::Instance()->ReloadProfile(data);
}

// Unsaved edits: the save button shows them and the page is built again.
void PCScanSettingsLogic::OnProfileModified(std::wstring data, std::wstring& answer)
{
    (void)data;
    (void)answer;
    SaveButtonFlag::Set(true);
    pageCache_.Invalidate();
}

// The page's tab.
void PCScanSettingsLogic::OnSelectTab(std::wstring data, std::wstring& answer)
{
    (void)answer;
    auto scope = PCScanTrace::Scope(L"PCScanSettingsLogic::OnSelectTab");
    std::lock_guard<std::recursive_mutex> l(lock_);
    ScanProfileMgr::Instance()->selectedTabName_ = data;
}

// One place up or down; the first profile keeps its place.
void PCScanSettingsLogic::MoveProfile(const std::wstring& name, bool up, std::wstring& answer)
{
    auto scope = PCScanTrace::Scope(up ? L"PCScanSettingsLogic::OnProfileMoveUp"
                                       : L"PCScanSettingsLogic::OnProfileMoveDown");
    scope.Log(L"profile name = '" + name + L"'.");
    std::lock_guard<std::recursive_mutex> l(lock_);
    ScanProfileMgr* mgr = ScanProfileMgr::Instance();
    const bool moved = up ? mgr->MoveProfileUp(name) : mgr->MoveProfileDown(name);
    SaveButtonFlag::Set(true);
    answer = verdict(moved && GetUIXml(true, true));
    SaveButtonFlag::Set(false);
    tempPageParams_.clear();
    scope.LogReturnValue(answer);
}

// The profile one place up.
void PCScanSettingsLogic::OnProfileMoveUp(std::wstring data, std::wstring& answer)
{
    MoveProfile(data, true, answer);
}

// The profile one place down.
void PCScanSettingsLogic::OnProfileMoveDown(std::wstring data, std::wstring& answer)
{
    MoveProfile(data, false, answer);
}

// The default settings onto the profile, its names kept; the file saved in any case.
void PCScanSettingsLogic::OnDefaultBtnClick(std::wstring data, std::wstring& answer)
{
    auto scope = PCScanTrace::Scope(L"PCScanSettingsLogic::OnDefaultBtnClick");
    scope.Log(L"profile name = '" + data + L"'.");
    bool ok = false;
    {
        std::lock_guard<std::recursive_mutex> l(lock_);
        ScanProfileMgr* mgr = ScanProfileMgr::Instance();
        const bool reset = mgr->ResetProfile(data);
        mgr->Save();
        ok = reset && GetUIXml(true, true);
        tempPageParams_.clear();
    }
    answer = verdict(ok);
    if (ok)
        BoxLocalised(L"Default Setting values are applied to device successfully", 64);
    else
        BoxLocalised(L"Failed to apply default setting to device", 16);
    scope.LogReturnValue(answer);
}

// The simple page's profile into the manager.
void PCScanSettingsLogic::OnBasicProfilesList(std::wstring data, std::wstring& answer)
{
    (void)answer;
    PCScanTrace::Line(4, L"param = '" + data + L"'.");
    std::lock_guard<std::recursive_mutex> l(lock_);
    ScanProfileMgr::Instance()->ReloadProfile(data);
}

// The file type the format-option dialog shows, with its extension.
void PCScanSettingsLogic::OnBasicFormatOptionSelectedFormat(std::wstring data, std::wstring& answer)
{
    (void)answer;
    auto scope = PCScanTrace::Scope(L"PCScanSettingsLogic::OnBasicFormatOptionSelectedFormat");
    scope.Log(L"param ='" + data + L"'.");
    std::lock_guard<std::recursive_mutex> l(lock_);
    selectedFormatType_.clear();
    XmlText::SetTagValue(selectedFormatType_, L"selectedtype", data);
    XmlText::SetTagValue(selectedFormatType_, L"fileformat", GetFileExtension(data));
}

// The format-option dialog for the profile; the main page reloads when it closes with OK.
void PCScanSettingsLogic::OnBasicFormatOptionBtnClick(std::wstring data, std::wstring& answer)
{
    auto scope = PCScanTrace::Scope(L"PCScanSettingsLogic::OnBasicFormatOptionBtnClick");
    if (m_uiManager == nullptr)
        return;
    {
        std::lock_guard<std::recursive_mutex> l(lock_);
        ScanProfileMgr::Instance()->selectedProfileName_ = data;
    }
    std::wstring fields;
    XmlText::SetTagValue(fields, L"screenid", L"pcscansettings.basic.formatoption");
    std::vector<wchar_t> reply(PluginFrame::kAnswerChars, 0); // what the UI manager may write
    if (m_uiManager->showModalDlg(L"DHTML_DLG", (L"<dlgdata>" + fields + L"</dlgdata>").c_str(),
                                  reply.data()) == 1) {
        std::wstring xml;
        {
            std::lock_guard<std::recursive_mutex> l(lock_);
            xml = ScanProfileMgr::Instance()->GetSettingsXml();
        }
        PluginFrame::CallScript(m_uiManager, L"LoadFromXml", xml, L"main");
        reply.back() = 0;
        answer += reply.data();
    }
    scope.LogReturnValue(answer);
}

// The format-option document of the current profile, with its translated labels.
std::wstring PCScanSettingsLogic::FormatOptionXml()
{
    std::lock_guard<std::recursive_mutex> l(lock_);
    ScanProfileMgr* mgr = ScanProfileMgr::Instance();
    std::wstring display;
    ScanProfile* p = mgr->FindProfile(mgr->selectedProfileName_, display);
    if (p == nullptr)
        return {};
    std::wstring jpeg;
    std::wstring pdf;
    p->GetFormatQuality(L"FORMAT_JPEG", jpeg);
    p->GetFormatQuality(L"FORMAT_PDF", pdf);
    std::wstring quality;
    XmlText::SetTagValue(quality, L"default", p->defaultQuality);
    XmlText::SetTagValue(quality, L"jpeg", jpeg);
    XmlText::SetTagValue(quality, L"pdf", pdf);
    std::wstring format;
    XmlText::SetTagValue(format, L"prefix", p->filePrefix);
    XmlText::SetTagValue(format, L"decoration", p->fileDecoration);
    format += L"<quality>" + quality + L"</quality>";
    XmlText::SetTagValue(format, L"selectedtype", p->selectedFormat);
    XmlText::SetTagValue(format, L"fileformat", GetFileExtension(p->selectedFormat));
    std::wstring labels;
    XmlText::SetTagValue(labels, L"title", translated(L"Image Format Property"));
    XmlText::SetTagValue(labels, L"jpegTablabel", translated(L"JPEG"));
    XmlText::SetTagValue(labels, L"pdfTablabel", translated(L"PDF"));
    XmlText::SetTagValue(labels, L"formatlabel", translated(L"Format") + L":");
    XmlText::SetTagValue(labels, L"qualitylabel", translated(L"Quality") + L":");
    XmlText::SetTagValue(labels, L"lowbuttonlabel", translated(L"Normal"));
    XmlText::SetTagValue(labels, L"middlebuttonlabel", translated(L"Average"));
    XmlText::SetTagValue(labels, L"highbuttonlabel", translated(L"Best"));
    return L"<formatqualityinfo><selectedformat>" + selectedFormatType_ + L"</selectedformat><format>" +
           format + L"</format><displaystrings>" + labels + L"</displaystrings><largestring>0</largestring>" +
           L"</formatqualityinfo>";
}

// The dialog page gets its document.
void PCScanSettingsLogic::OnBasicFormatOptionBodyLoad(std::wstring data, std::wstring& answer)
{
    (void)data;
    (void)answer;
    auto scope = PCScanTrace::Scope(L"PCScanSettingsLogic::OnBasicFormatOptionBodyLoad");
    const std::wstring xml = FormatOptionXml();
    if (!xml.empty() && m_uiManager != nullptr)
        PluginFrame::CallScript(m_uiManager, L"LoadFromXml", xml, L"pcscansettings.basic.formatoption");
}

// The dialog's JPEG and PDF qualities onto the current profile (saved with the page).
void PCScanSettingsLogic::OnBasicFormatOptionSave(std::wstring data, std::wstring& answer)
{
    (void)answer;
    auto scope = PCScanTrace::Scope(L"PCScanSettingsLogic::OnBasicFormatOptionSave");
    PCScanTrace::Line(4, L"param = '" + data + L"'.");
    std::lock_guard<std::recursive_mutex> l(lock_);
    ScanProfileMgr* mgr = ScanProfileMgr::Instance();
    std::wstring display;
    ScanProfile* p = mgr->FindProfile(mgr->selectedProfileName_, display);
    MsXmlWrapper doc(data, false);
    if (p == nullptr || !doc.IsLoaded())
        return;
    std::wstring jpeg;
    std::wstring pdf;
    doc.SelectText(L"/formatqualityinfo/format/quality/jpeg", jpeg);
    doc.SelectText(L"/formatqualityinfo/format/quality/pdf", pdf);
    p->SetFormatQuality(L"FORMAT_JPEG", jpeg);
    p->SetFormatQuality(L"FORMAT_PDF", pdf);
}

// The input language's code and whether the device takes it.
bool PCScanSettingsLogic::IsCurrentInputLanguageSupported(std::wstring& code)
{
    code = PCScanInputLanguage::Code();
    std::lock_guard<std::recursive_mutex> l(lock_);
    return ScanProfileMgr::Instance()->caps_.IsLanguageSupported(code);
}

// "language" and "result" of the current input language.
void PCScanSettingsLogic::OnSupportedInputLanguage(std::wstring data, std::wstring& answer)
{
    (void)data;
    std::wstring code;
    const bool supported = IsCurrentInputLanguageSupported(code);
    XmlText::SetTagValue(answer, L"language", code);
    XmlText::SetTagValue(answer, L"result", supported ? L"1" : L"0");
}
