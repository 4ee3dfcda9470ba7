#include "PCScanWatermarkLogic.h"

#include "PCScanTrace.h"
#include "common/FileUtil.h"
#include "common/MsXmlWrapper.h"
#include "common/StringUtil.h"
#include "common/XmlText.h"
#include "pcscan/ScanProfileMgr.h"

#include <plat/text.h>
#include <plat/xml.h>

#include <algorithm>
#include <vector>

namespace {

// The XML of the first node of the path in the text; empty when there is none.
std::wstring nodeXml(const std::wstring& text, const wchar_t* path)
{
    MsXmlWrapper doc(text, false);
    xmlNode* n = doc.IsLoaded() ? doc.SelectFirst(path) : nullptr;
    return n != nullptr ? plat::fromUtf8(plat::xml::serializeNode(n)) : std::wstring();
}

// Removes the empty texts of a list.
void dropEmpty(std::list<std::wstring>& texts)
{
    texts.remove(std::wstring());
}

// Removes every occurrence of a text; a list left empty keeps one empty text.
void removeAll(std::list<std::wstring>& texts, const std::wstring& text)
{
    texts.remove(text);
    if (texts.empty())
        texts.push_back(std::wstring());
}

} // namespace

// An empty table and state.
PCScanWatermarkLogic::PCScanWatermarkLogic() : PluginLogicClass(L"PCScanWatermarkLogic") {}

// Looks the selected profile up again and writes the page file.
int PCScanWatermarkLogic::initialize(const wchar_t* szScreenId, wchar_t* page)
{
    (void)szScreenId;
    auto scope = PCScanTrace::Scope(L"PCScanWatermarkLogic::initialize");
    pagePath_ = FileUtil::GetAllUsersFolder() + L"/UIScripts/pcscanwatermark.xml";
    tempDataSaved_ = false;
    tempWatermarkXml_.clear();
    ScanProfileMgr* mgr = ScanProfileMgr::Instance();
    std::wstring display;
    profile_ = mgr->FindProfile(mgr->selectedProfileName_, display);
    // A capture of another profile must never be put back onto this one.
    if (profile_ == nullptr || profile_->name != initialProfileName_)
        initialWatermarkXml_.clear();
    if (!GetUIXml())
        return 0;
    return PluginFrame::CopyPagePath(page, pagePath_) ? 1 : 0;
}

// Declaration, stylesheet and the page data, saved to the page file.
bool PCScanWatermarkLogic::GetUIXml()
{
    auto scope = PCScanTrace::Scope(L"PCScanWatermarkLogic::OnShow");
    pageData_ = GetDependantXml();
    const std::wstring text = L"<?xml version=\"1.0\" encoding=\"utf-8\"?>"
                              L"<?xml-stylesheet href=\"pcscanwatermark.xslt\" type=\"text/xsl\"?>" +
                              pageData_;
    PCScanTrace::Line(4, L"strUIXmlData_ = '" + text + L"'.");
    MsXmlWrapper doc(text, false);
    if (!doc.IsLoaded() || pagePath_.empty() || !FileUtil::CreateParentFolder(pagePath_))
        return false;
    doc.Save(pagePath_);
    return true;
}

// The working copy's type and information from a "watermark" element.
void PCScanWatermarkLogic::ReadWorkingCopy(const std::wstring& watermarkXml)
{
    MsXmlWrapper doc(watermarkXml, false);
    if (!doc.IsLoaded())
        return;
    doc.SelectText(L"/watermark/type", watermarkInfo_.type);
    const std::wstring info = nodeXml(watermarkXml, L"/watermark/info");
    if (!info.empty())
        watermarkInfo_.ReadInfoXml(info);
}

// The five lists, the save button, then the temporary state or the profile's watermark.
std::wstring PCScanWatermarkLogic::GetDependantXml()
{
    auto scope = PCScanTrace::Scope(L"PCScanWatermarkLogic::GetDependantXml");
    ScanProfileMgr* mgr = ScanProfileMgr::Instance();
    std::wstring body = mgr->GetFontListXml() + ScanProfileMgr::GetFontSizeListXml() +
                        mgr->GetFontStyleListXml() + ScanProfileMgr::GetShadeListXml() +
                        mgr->GetAngleListXml();
    if (enableSave_) {
        body += L"<savebuttondisabled STATUS = \"false\">false</savebuttondisabled>";
        enableSave_ = false;
    } else {
        body += L"<savebuttondisabled STATUS = \"true\">true</savebuttondisabled>";
    }
    if (tempDataSaved_ && !tempWatermarkXml_.empty()) {
        body += L"<watermark>" + XmlText::MakeTag(L"type", watermarkInfo_.type) +
                watermarkInfo_.GetInfoXml() + L"</watermark>";
    } else if (profile_ != nullptr) {
        const std::wstring w = GetWatermarkXml(profile_);
        MsXmlWrapper doc(w, false);
        if (doc.IsLoaded()) {
            ReadWorkingCopy(w);
            if (initialWatermarkXml_.empty()) {
                initialWatermarkXml_ = w;
                initialProfileName_ = profile_->name;
            }
        }
        body += w;
    }
    const std::wstring result = L"<watermarkinfo>" + body + L"</watermarkinfo>";
    PCScanTrace::Line(4, L"returnXml = '" + result + L"'.");
    return result;
}

// The page's document to its LoadFromXml.
int PCScanWatermarkLogic::OnShow(const wchar_t* data, wchar_t* result)
{
    (void)data;
    (void)result;
    auto scope = PCScanTrace::Scope(L"PCScanWatermarkLogic::OnShow");
    if (m_uiManager != nullptr)
        PluginFrame::CallScript(m_uiManager, L"LoadFromXml", pageData_, L"pcscanwatermark");
    return 1;
}

// A text in the profile's list already, as written or with its "&#160;" as blanks.
bool PCScanWatermarkLogic::IsTextNameExsist(const std::wstring& text, std::wstring& answer)
{
    auto scope = PCScanTrace::Scope(L"PCScanWatermarkLogic::IsTextNameExsist");
    scope.Log(L"param = '" + text + L"'.");
    if (profile_ == nullptr)
        return false;
    const std::list<std::wstring>& texts = profile_->watermark.texts;
    const std::wstring blanks = StringUtil::ReplaceAll(text, L"&#160;", L" ");
    const bool found = std::find(texts.begin(), texts.end(), text) != texts.end() ||
                       std::find(texts.begin(), texts.end(), blanks) != texts.end();
    if (found) {
        answer += L"false";
        scope.LogReturnValue(answer);
    }
    return found;
}

// A new text for the profile and the page.
void PCScanWatermarkLogic::OnTextAddBtnClick(std::wstring data, std::wstring& answer)
{
    auto scope = PCScanTrace::Scope(L"PCScanWatermarkLogic::OnTextAddBtnClick");
    scope.Log(L"param = '" + data + L"'.");
    if (profile_ == nullptr) {
        answer += L"false";
    } else if (!IsTextNameExsist(data, answer)) {
        profile_->watermark.texts.push_back(data);
        dropEmpty(profile_->watermark.texts);
        watermarkInfo_.texts.push_back(data);
        dropEmpty(watermarkInfo_.texts);
        enableSave_ = true;
        GetUIXml();
        answer += L"true";
    }
    scope.Log(L"return value = '" + answer + L"'.");
}

// A text off the profile and the page; "&#160;" in a stored text matches U+00A0 in the data.
void PCScanWatermarkLogic::OnTextDeleteBtnClick(std::wstring data, std::wstring& answer)
{
    auto scope = PCScanTrace::Scope(L"PCScanWatermarkLogic::OnTextDeleteBtnClick");
    scope.Log(L"param = '" + data + L"'.");
    if (profile_ == nullptr) {
        answer += L"false";
        return;
    }
    const std::list<std::wstring> texts = profile_->watermark.texts;
    for (const std::wstring& stored : texts) {
        if (StringUtil::ReplaceAllFromStart(stored, L"&#160;", L"\u00A0") != data)
            continue;
        removeAll(profile_->watermark.texts, stored);
        auto& working = watermarkInfo_.texts;
        if (std::find(working.begin(), working.end(), data) != working.end())
            removeAll(working, data);
        enableSave_ = true;
        GetUIXml();
        answer += L"true";
        scope.Log(L"return value = '" + answer + L"'.");
        return;
    }
    answer += L"false";
    scope.Log(L"return value = '" + answer + L"'.");
}

// The picture file dialog.
void PCScanWatermarkLogic::OnImageBtnClick(std::wstring data, std::wstring& answer)
{
    auto scope = PCScanTrace::Scope(L"PCScanWatermarkLogic::OnImageBtnClick");
    const std::wstring filter = L"JPEG(*.JPG, *.JPEG)|*.JPG;*.JPEG|Bitmaps(*.BMP)|*.BMP|GIF(*.GIF)|*.GIF"
                                L"|TIFF(*.TIF, *.TIFF)|*.TIF;*.TIFF|PNG(*.PNG)|*.PNG";
    const std::wstring dialog =
        L"<dlgdata>" + XmlText::MakeTag(L"title", data) + XmlText::MakeTag(L"filter", filter) + L"</dlgdata>";
    std::vector<wchar_t> reply(PluginFrame::kAnswerChars, 0); // what the UI manager may write
    if (m_uiManager != nullptr &&
        m_uiManager->showModalDlg(L"FILE_OPEN", dialog.c_str(), reply.data()) == 1) {
        reply.back() = 0;
        answer += reply.data();
    }
    scope.Log(L"return value = '" + answer + L"'.");
}

// The page's watermark onto the profile; the next build captures it.
void PCScanWatermarkLogic::OnSaveBtnClick(std::wstring data, std::wstring& answer)
{
    auto scope = PCScanTrace::Scope(L"PCScanWatermarkLogic::OnSaveBtnClick");
    tempDataSaved_ = false;
    tempWatermarkXml_.clear();
    const std::wstring w = nodeXml(data, L"/watermarkinfo/watermark");
    if (profile_ == nullptr || w.empty()) {
        answer += L"false";
    } else {
        ApplyWatermarkXml(profile_, w);
        answer += L"true";
        initialWatermarkXml_.clear();
    }
    scope.Log(L"return value = '" + answer + L"'.");
}

// The page's state kept for its rebuilds; the profile unchanged.
void PCScanWatermarkLogic::OnSaveTempData(std::wstring data, std::wstring& answer)
{
    auto scope = PCScanTrace::Scope(L"PCScanWatermarkLogic::OnSaveTempData");
    MsXmlWrapper doc(data, false);
    if (profile_ == nullptr || !doc.IsLoaded()) {
        answer += L"false";
    } else {
        tempWatermarkXml_ = nodeXml(data, L"/watermarkinfo/watermark");
        MsXmlWrapper w(tempWatermarkXml_, false);
        if (w.IsLoaded()) {
            ReadWorkingCopy(tempWatermarkXml_);
            tempDataSaved_ = true;
        }
        answer += L"true";
    }
    scope.Log(L"return value = '" + answer + L"'.");
}

// The colour dialog's text.
void PCScanWatermarkLogic::OnColorPick(std::wstring data, std::wstring& answer)
{
    std::vector<wchar_t> reply(PluginFrame::kAnswerChars, 0); // what the UI manager may write
    if (m_uiManager != nullptr)
        m_uiManager->showModalDlg(L"WEX_COLOR_PICKER", data.c_str(), reply.data());
    reply.back() = 0;
    answer = reply.data();
}

// The profile's watermark as it was at the capture.
void PCScanWatermarkLogic::OnCancelBtnClick(std::wstring data, std::wstring& answer)
{
    (void)data;
    auto scope = PCScanTrace::Scope(L"PCScanWatermarkLogic::OnCancelBtnClick");
    if (profile_ != nullptr && profile_->name == initialProfileName_ && !initialWatermarkXml_.empty())
        ApplyWatermarkXml(profile_, initialWatermarkXml_);
    answer += L"true";
    scope.Log(L"return value = '" + answer + L"'.");
}

// The events, the screen and the profile manager.
int PCScanWatermarkLogic::initLogicClass(IUIManager* manager)
{
    if (!AttachManager(manager))
        return 1;
    using W = PCScanWatermarkLogic;
    AddEvent(L"pcscanwatermark.textadd.onclick", &W::OnTextAddBtnClick);
    AddEvent(L"pcscanwatermark.textdelete.onclick", &W::OnTextDeleteBtnClick);
    AddEvent(L"pcscanwatermark.image.onclick", &W::OnImageBtnClick);
    AddEvent(L"pcscanwatermark.save.onclick", &W::OnSaveBtnClick);
    AddEvent(L"pcscanwatermark.save.temp", &W::OnSaveTempData);
    AddEvent(L"pcscanwatermark.color.oncolor", &W::OnColorPick);
    AddEvent(L"pcscanwatermark.cancel.onclick", &W::OnCancelBtnClick);
    RegisterScreens({L"pcscanwatermark"});
    ScanProfileMgr::Instance()->Initialize(manager);
    return 1;
}

// The events and the screen go; the profile manager too.
int PCScanWatermarkLogic::unInitLogicClass()
{
    UnregisterScreens();
    profile_ = nullptr;
    ScanProfileMgr::DestroyInstance();
    m_uiManager = nullptr;
    return 1;
}
