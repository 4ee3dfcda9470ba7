// The dialogs of the main page (the application list, the watermark options, the folder chooser,
// the save-location page) and the save-location page's own events; the OCR and application
// queries.
#include "PCScanSettingsLogic.h"

#include "PCScanTrace.h"
#include "common/FileUtil.h"
#include "common/MsXmlWrapper.h"
#include "common/XmlText.h"
#include "localization/ILocalize.h"
#include "pcscan/DefaultApplication.h"
#include "pcscan/OutputFormatTable.h"
#include "pcscan/ScanProfileMgr.h"

#include <plat/text.h>

#include "controls/ProgramInfo.h"

#include <unistd.h>

#include <vector>

namespace {

// "true" or "false", as these pages read them.
const wchar_t* truth(bool value)
{
    return value ? L"true" : L"false";
}

// The current profile of the manager; null when it holds none of that name.
ScanProfile* currentProfile()
{
    ScanProfileMgr* mgr = ScanProfileMgr::Instance();
    std::wstring display;
    return mgr->FindProfile(mgr->selectedProfileName_, display);
}

} // namespace

// Shows a dialog of the UI manager; true when it was confirmed, its result in `result`.
bool PCScanSettingsLogic::Dialog(const wchar_t* id, const std::wstring& data, std::wstring& result)
{
    result.clear();
    if (m_uiManager == nullptr)
        return false;
    std::vector<wchar_t> reply(PluginFrame::kAnswerChars, 0);
    const bool confirmed = m_uiManager->showModalDlg(id, data.c_str(), reply.data()) == 1;
    reply.back() = 0;
    result = reply.data();
    return confirmed;
}

// The main page's profiles reloaded from the configuration document.
void PCScanSettingsLogic::ReloadMainPage()
{
    std::wstring xml;
    {
        std::lock_guard<std::recursive_mutex> l(lock_);
        xml = ScanProfileMgr::Instance()->GetSettingsXml();
    }
    PluginFrame::CallScript(m_uiManager, L"LoadFromXml", xml, L"main");
}

// Makes the profile the manager's current one.
void PCScanSettingsLogic::SelectProfile(const std::wstring& name)
{
    std::lock_guard<std::recursive_mutex> l(lock_);
    ScanProfileMgr::Instance()->selectedProfileName_ = name;
}

// The application list; a confirmed list replaces the manager's.
void PCScanSettingsLogic::OnAppDetailsBtnClick(std::wstring data, std::wstring& answer)
{
    (void)data;
    auto scope = PCScanTrace::Scope(L"PCScanSettingsLogic::OnAppDetailsBtnClick");
    std::wstring list;
    {
        std::lock_guard<std::recursive_mutex> l(lock_);
        list = ScanProfileMgr::Instance()->GetApplicationListXml(false);
    }
    std::wstring result;
    const bool confirmed = Dialog(L"APPLIST_DLG", list, result);
    std::lock_guard<std::recursive_mutex> l(lock_);
    if (confirmed) {
        ScanProfileMgr::Instance()->LoadApplicationList(result);
        GetUIXml(true, true);
    }
    tempPageParams_.clear();
    answer = truth(confirmed);
}

// The watermark dialog of the profile; the main page reloads when it closes with "true".
void PCScanSettingsLogic::OnWatermarkOptionBtnClick(std::wstring data, std::wstring& answer)
{
    auto scope = PCScanTrace::Scope(L"PCScanSettingsLogic::OnWatermarkOptionBtnClick");
    SelectProfile(data);
    std::wstring result;
    Dialog(L"DHTML_DLG", L"<dlgdata><screenid>pcscanwatermark</screenid></dlgdata>", result);
    const bool done = plat::toLowerAscii(result) == L"true";
    if (done)
        ReloadMainPage();
    answer = truth(done);
}

// A folder chooser titled with the data; the folder when confirmed.
void PCScanSettingsLogic::OnFolderBtnClick(std::wstring data, std::wstring& answer)
{
    auto scope = PCScanTrace::Scope(L"PCScanSettingsLogic::OnFolderBtnClick");
    SelectProfile(data);
    std::wstring result;
    if (Dialog(L"FOLDER_OPEN", L"<dlgdata><title>" + XmlText::Escape(data) + L"</title></dlgdata>", result))
        answer = result;
}

// The save-location page of the profile; the main page reloads when it is confirmed.
void PCScanSettingsLogic::OnSearchBtnClick(std::wstring data, std::wstring& answer)
{
    auto scope = PCScanTrace::Scope(L"PCScanSettingsLogic::OnSearchBtnClick");
    SelectProfile(data);
    std::wstring result;
    if (Dialog(L"DHTML_DLG", L"<dlgdata><screenid>pcscansavelocation</screenid></dlgdata>", result)) {
        ReloadMainPage();
        answer = result;
    }
}

// The save-location document of the current profile.
std::wstring PCScanSettingsLogic::SaveLocationXml()
{
    std::lock_guard<std::recursive_mutex> l(lock_);
    ScanProfile* p = currentProfile();
    if (p == nullptr)
        return {};
    std::wstring fields;
    XmlText::SetTagValue(fields, L"saveto", p->saveTo);
    XmlText::SetTagValue(fields, L"prefix", p->filePrefix);
    XmlText::SetTagValue(fields, L"decoration", p->fileDecoration);
    XmlText::SetTagValue(fields, L"fileformat", GetFileExtension(p->selectedFormat));
    return L"<savelocation>" + fields + L"</savelocation>";
}

// The save-location page gets its document.
void PCScanSettingsLogic::OnSaveToBodyLoad(std::wstring data, std::wstring& answer)
{
    (void)data;
    (void)answer;
    auto scope = PCScanTrace::Scope(L"PCScanSettingsLogic::OnSaveToBodyLoad");
    const std::wstring xml = SaveLocationXml();
    if (!xml.empty() && m_uiManager != nullptr)
        PluginFrame::CallScript(m_uiManager, L"LoadFromXml", xml, L"pcscansavelocation");
}

// The save-location page's folder chooser.
void PCScanSettingsLogic::OnSaveToSearchBtnClick(std::wstring data, std::wstring& answer)
{
    auto scope = PCScanTrace::Scope(L"PCScanSettingsLogic::OnSaveToSearchBtnClick");
    std::wstring result;
    if (Dialog(L"FOLDER_OPEN", L"<dlgdata><title>" + XmlText::Escape(data) + L"</title></dlgdata>", result))
        answer = result;
}

// A folder the scans can be written to: a valid path where a file can be made inside.
void PCScanSettingsLogic::OnSaveToPathSet(std::wstring data, std::wstring& answer)
{
    answer = L"false";
    std::wstring message;
    if (!FileUtil::ValidatePath(data, message)) {
        std::wstring text = message;
        if (ILocalize* loc = ScanProfileMgr::Instance()->localizer_)
            loc->GetLocalizedString(message, text);
        Box(data + L", " + text, 16);
        return;
    }
    // The probe is a file inside the folder: the folder itself may well exist already.
    DWORD error = 0;
    const std::wstring probe = data + L"/.qvr-scan-probe-" + std::to_wstring(::getpid());
    if (!FileUtil::CanCreateFile(probe, error, message)) {
        Box(data + L", " + message, 16);
        return;
    }
    answer = L"true";
}

// The folder, prefix and decoration the page sends onto the current profile (not saved here).
void PCScanSettingsLogic::OnSaveToSaveBtnClick(std::wstring data, std::wstring& answer)
{
    (void)answer;
    auto scope = PCScanTrace::Scope(L"PCScanSettingsLogic::OnSaveToSearchBtnClick");
    PCScanTrace::Line(4, L"param = '" + data + L"'.");
    std::lock_guard<std::recursive_mutex> l(lock_);
    ScanProfile* p = currentProfile();
    MsXmlWrapper doc(data, false);
    if (p == nullptr || !doc.IsLoaded())
        return;
    std::wstring value;
    if (doc.SelectFirst(L"/savelocation/saveto") != nullptr &&
        doc.SelectText(L"/savelocation/saveto", value) >= 0)
        p->saveTo = value;
    if (doc.SelectFirst(L"/savelocation/prefix") != nullptr &&
        doc.SelectText(L"/savelocation/prefix", value) >= 0)
        p->filePrefix = value;
    if (doc.SelectFirst(L"/savelocation/decoration") != nullptr &&
        doc.SelectText(L"/savelocation/decoration", value) >= 0)
        p->fileDecoration = value;
}

// Whether the format is one of the OCR types.
void PCScanSettingsLogic::OnIsOcrFormat(std::wstring data, std::wstring& answer)
{
    answer = truth(IsOcrFormat(data));
}

// The applications that take the format.
void PCScanSettingsLogic::GetSupportedAppList(std::wstring data, std::wstring& answer)
{
    PCScanTrace::Line(3, L"+PCScanSettingsLogic::GetSupportedAppList");
    PCScanTrace::Line(3, L"   >> param ='" + data + L"'.");
    std::lock_guard<std::recursive_mutex> l(lock_);
    ScanProfileMgr::Instance()->GetSupportedAppList(data, answer);
}

// The name of the program files of the format open with; its icon drawn for the page. A format id
// that cannot name a file writes no picture.
void PCScanSettingsLogic::OnChangeDefaultApplication(std::wstring data, std::wstring& answer)
{
    auto scope = PCScanTrace::Scope(L"PCScanSettingsLogic::OnChangeDefaultApplication");
    scope.Log(L"param ='" + data + L"'.");
    const std::optional<std::filesystem::path> entry = DefaultApplication::EntryFor(GetFileExtension(data));
    if (!entry) {
        answer = L"Not Available";
        if (ILocalize* loc = ScanProfileMgr::Instance()->localizer_)
            loc->GetLocalizedString(L"Not Available", answer);
        return;
    }
    answer = DefaultApplication::DescriptionOf(*entry);
    const std::vector<QIcon> icons = ProgramInfo::IconsOf(*entry);
    if (icons.empty() || icons.front().isNull() || !DefaultApplication::IsPictureName(data))
        return;
    const std::filesystem::path picture =
        plat::toUtf8(FileUtil::GetAllUsersFolder() + L"/UIScripts/images/DefaultApp_" + data + L".bmp");
    if (!DefaultApplication::WriteBmp(DefaultApplication::IconPicture(icons.front()), picture))
        scope.Log(L"The picture was not written.");
}
