// The emulation page's resource dialogs: PCL fonts, PostScript fonts and forms, the storage
// figures and its erase, and the two management dialogs that show them.
#include "settings/EmulationSettings.h"
#include "settings/SettingsPage.h"

#include <algorithm>
#include <cstring>
#include <cwctype>

#include "PageText.h"
#include "UIManager.h"
#include "common/FunctionTrace.h"
#include "common/LogComponent.h"
#include "controls/SystemDialogs.h"
#include "localization/LocalizeText.h"
#include "plat/nocase.h"
#include "settings/ModalOperationGuard.h"

extern std::atomic<ILogger*> g_pLogger;

namespace QVR::DevSett {

namespace {

constexpr unsigned kWmClose = 16;
constexpr unsigned kInformation = 0x40;
constexpr unsigned kYesNo = 4;
constexpr unsigned kYesNoQuestion = 0x24;
// What the UI manager copies at most into a dialog's answer.
constexpr std::size_t kDialogAnswerChars = 1024;

// The translation of an English word, or the word.
std::wstring translated(const wchar_t* english)
{
    std::wstring text = english;
    LocalizeText(text);
    return text;
}

// Two texts equal without regard to case.
bool equalNoCase(const std::wstring& a, const std::wstring& b)
{
    return plat::equalsNoCase(a, b);
}

// An 8-bit device text as element content: control characters become blanks, the blanks that
// pad the device's field are dropped.
std::string deviceText(const char* bytes, std::size_t length)
{
    std::string narrow(bytes, strnlen(bytes, length));
    for (char& c : narrow)
        if (static_cast<unsigned char>(c) < 0x20)
            c = ' ';
    narrow.erase(narrow.find_last_not_of(' ') + 1);
    return plat::toUtf8(plat::fromCodePage(narrow));
}

// Copies a text into a fixed field, cut to leave the terminator.
template <std::size_t N> void copyField(char (&field)[N], const std::string& text)
{
    std::size_t n = std::min(text.size(), N - 1);
    std::memcpy(field, text.data(), n);
    field[n] = '\0';
}

} // namespace

// The product code, name and title of the OEM description.
void EmulationSettings::LoadProductInfo()
{
    NetworkEmulation::ReadProductInfo(productCode_, productName_, productTitle_);
}

// Shows one of the page's dialog screens modally; its answer text.
std::wstring EmulationSettings::ShowScreen(const wchar_t* screenId)
{
    std::vector<wchar_t> answer(kDialogAnswerChars, 0);
    const std::wstring data = std::wstring(L"<dlgdata><screenid>") + screenId + L"</screenid></dlgdata>";
    UIManager::Instance()->ShowDHtmlDialog(L"DHTML_DLG", data.c_str(), answer.data(), true);
    return answer.data();
}

// Sends a list-print command over the device's transport; on success waits for the print.
int EmulationSettings::PrintDeviceList(const char* listName)
{
    if (Pjl().SendTestPrintCmd(listName, device_) == 0) {
        ShowMessage(L"Unable to write to device");
        return 0;
    }
    SleepInThreadWithMsgProcessin();
    return 1;
}

// "PCLFONTMANAGEMENT_CLICK": reads the PCL fonts and macros, then opens the PCL dialog; the answer
// tells whether something changed while it was open.
int EmulationSettings::OnClickMgmtPCL(const wchar_t*, wchar_t* answer)
{
    RefreshDevice();
    if (!CheckDeviceAccess())
        return 0;
    wchar_t data[256] = {}, result[256] = {};
    OnClickRefreshPCLFont(data, result);
    OnClickRefreshPCLMacro(data, result);
    if (deviceResponded_ == 1)
        ShowScreen(kPclScreen);
    else
        ShowMessage(kNotResponding, kInformation);
    PageText::Put(answer, changed_ != 0 ? L"TRUE" : L"FALSE");
    changed_ = 0;
    return 1;
}

// "PSFONTMANAGEMENT_CLICK": reads the PostScript fonts and forms, then opens the PostScript dialog.
int EmulationSettings::OnClickMgmtPS(const wchar_t*, wchar_t* answer)
{
    RefreshDevice();
    if (device_.status == 5)
        return 0;
    if (!CheckDeviceAccess())
        return 0;
    EnsurePSFontSysInfo();
    wchar_t data[256] = {}, result[256] = {};
    OnPSFontFormRefresh(data, result);
    if (deviceResponded_ == 1)
        ShowScreen(kPsScreen);
    else
        ShowMessage(kNotResponding, kInformation);
    PageText::Put(answer, changed_ != 0 ? L"TRUE" : L"FALSE");
    changed_ = 0;
    return 1;
}

// Fetches the PCL font list on a worker under the list flag, which a running fetch refuses.
int EmulationSettings::GetFontInfoFrmThread()
{
    // The macro and font fetches share the device objects: one at a time.
    if (ModalOperationGuard::IsRunning(5))
        return 0;
    ModalOperationGuard guard(5);
    RunWorkerAndWait([this] {
        RefreshDevice();
        deviceResponded_ = Pjl().GetFontInfo(device_);
        return 1;
    });
    return 1;
}

// "PCLFONTMANAGEMENT_REFRESH": the device's PCL fonts into the font table.
int EmulationSettings::OnClickRefreshPCLFont(const wchar_t*, wchar_t*)
{
    RefreshDevice();
    if (GetFontInfoFrmThread() == 0)
        return 0;
    PjlOperations& pjl = Pjl();
    const std::vector<FONT_INFO> fonts = pjl.m_fontTable;
    pjl.m_fontTable.clear();
    pjl.m_fontCount = 0;
    plat::xml::ParseResult rows = PageText::Parse(L"<ROWS></ROWS>");
    xmlNode* root = xmlDocGetRootElement(rows.doc.get());
    for (const FONT_INFO& f : fonts) {
        xmlNode* row = plat::xml::appendElement(root, "ROW");
        xmlNewTextChild(row, nullptr, plat::xml::xs("ID"), plat::xml::xs(std::to_string(f.ID).c_str()));
        xmlNewTextChild(row, nullptr, plat::xml::xs("TYPEFACE"),
                        plat::xml::xs(deviceText(f.typeface, sizeof f.typeface).c_str()));
        xmlNewTextChild(row, nullptr, plat::xml::xs("SYMBOLSET"),
                        plat::xml::xs(deviceText(f.symbolset, sizeof f.symbolset).c_str()));
        xmlNewTextChild(row, nullptr, plat::xml::xs("CHECK"), plat::xml::xs("0"));
    }
    ReplaceTableBody("/PCLMANAGEMENT/FONT/TABLEBODY", PageText::XmlOf(root));
    return 1;
}

// "PCLFONTMANAGEMENT_ADD": the files of the assign-ID dialog sent over the device's transport.
int EmulationSettings::OnClickAddPCLFont(const wchar_t*, wchar_t* answer)
{
    RefreshDevice();
    const int outcome = Pjl().DownloadPcl(device_, false);
    if (outcome == PjlOperations::kAddSent) {
        changed_ = 1;
        PageText::Put(answer, L"TRUE");
        return 1;
    }
    if (device_.isusb != 1 || outcome == PjlOperations::kAddCancelled ||
        outcome == PjlOperations::kAddNotOpened || outcome == PjlOperations::kAddSendFailed)
        PageText::Put(answer, L"FALSE");
    return 0;
}

// "PCLFONTMANAGEMENT_DELETE": asks, deletes on a worker and drops the deleted rows from the table.
int EmulationSettings::OnClickDeleteFont(const wchar_t* data, wchar_t* answer)
{
    if (ModalOperationGuard::IsRunning(1))
        return 1;
    ModalOperationGuard guard(1);
    pclFontsToDelete_.clear();
    fontDeleteResult_ = 0;
    const std::wstring request = data != nullptr ? data : L"";
    if (request.size() < 2)
        return 0;
    plat::xml::ParseResult doc = PageText::Parse(request);
    xmlNode* row = doc ? plat::xml::selectSingle(doc.doc.get(), "/DeleteInfo/PCL/FONT/ROWS/ROW") : nullptr;
    PCLFontRecord record;
    for (; row != nullptr; row = row->next) {
        if (!plat::xml::isElement(row))
            continue;
        int cell = 0;
        for (xmlNode* c : plat::xml::childElements(row)) {
            const std::string text = plat::toCodePage(plat::fromUtf8(plat::xml::textOf(c)));
            ++cell;
            if (cell == 1)
                record.ID = IdOf(text);
            else if (cell == 2)
                copyField(record.typeface, text);
            else if (cell == 3) {
                copyField(record.symbolset, text);
                pclFontsToDelete_[record.ID] = record;
            }
        }
    }
    if (pclFontsToDelete_.empty())
        return 0;
    std::set<std::uint16_t> ids;
    for (const auto& [id, unused] : pclFontsToDelete_)
        ids.insert(id);
    return ConfirmAndDeletePcl(ids, false, answer);
}

// "PCLFONTMANAGEMENT_PRINT": the device prints its PCL font list.
int EmulationSettings::OnClickPCLMgmtPrintAList(const wchar_t*, wchar_t*)
{
    ModalOperationGuard guard(2);
    RefreshDevice();
    if (device_.status == 5)
        return 0;
    PrintDeviceList("PCLFSFONT");
    return 1;
}

// "PSMANAGEMENT_BROWSE": one file chosen for the PostScript download.
int EmulationSettings::OnClickPSBrowse(const wchar_t*, wchar_t* answer)
{
    selectedFiles_.clear();
    SystemDialogs::FileRequest request;
    request.filter = L"*.*|*.*|*.pfa|*.pfa|*.pfb|*.pfb||";
    std::wstring path;
    if (!SystemDialogs::ChooseFile(nullptr, request, path) || path.empty())
        return 0;
    selectedFiles_.push_back(path);
    PageText::Put(answer, path);
    return 1;
}

// Removes every start and end tag of the name in lower and in upper case.
void EmulationSettings::RemoveElementTags(std::wstring& text, const std::wstring& tag)
{
    const std::wstring upper = plat::toUpperAscii(tag);
    for (const std::wstring& form :
         {L"<" + tag + L">", L"</" + tag + L">", L"<" + upper + L">", L"</" + upper + L">"})
        for (std::size_t at = text.find(form); at != std::wstring::npos; at = text.find(form, at))
            text.erase(at, form.size());
}

// "PSMANAGEMENT_ADD": the chosen files as fonts, forms or either, then the list read again.
int EmulationSettings::OnPSManagementAdd(const wchar_t* data, wchar_t* answer)
{
    std::wstring kind = data != nullptr ? data : L"";
    RemoveElementTags(kind, L"local");
    RefreshDevice();
    if (device_.status == 5)
        return 0;
    for (const wchar_t* word : {L"All", L"Font", L"Form"})
        if (equalNoCase(kind, translated(word)))
            kind = translated(word);
    // Nothing chosen: nothing to send.
    if (selectedFiles_.empty())
        return 1;
    std::vector<std::wstring> fonts, forms;
    int count = 0;
    if (Pjl().DownloadPSFontFormToDevice(device_, selectedFiles_, kind, fonts, forms, count) == 0)
        return 0;
    if (count > 0) {
        EnsurePSFontSysInfo();
        wchar_t none[256] = {}, result[256] = {};
        OnPSFontFormRefresh(none, result);
        changed_ = 1;
        PageText::Put(answer, L"TRUE");
    }
    return 1;
}

// "PSFONTFORMMANAGEMENT_REFRESH".
int EmulationSettings::OnPSFontFormRefresh(const wchar_t*, wchar_t*)
{
    LoadFontListFromDevice();
    return 1;
}

// Reads the fonts and forms on a worker and writes them into the dialog's table.
int EmulationSettings::LoadFontListFromDevice()
{
    RefreshDevice();
    RunWorkerAndWait([this] {
        RefreshDevice();
        PjlOperations& pjl = Pjl();
        deviceResponded_ = pjl.LoadPSFontFromDevice(device_);
        deviceResponded_ = pjl.LoadPSFormsFromDevice(device_);
        return 1;
    });
    PjlOperations& pjl = Pjl();
    std::list<std::wstring> forms, fonts;
    for (const _LIST_INFO& item : pjl.m_resourceList) {
        if (item.kind == 1)
            forms.push_back(item.name);
        else if (item.kind == 0)
            fonts.push_back(item.name);
    }
    pjl.m_resourceList.clear();
    WritePSFontnFormToXML(forms, fonts, true);
    return 1;
}

// Rows of the forms, then the fonts, in "PSMANAGEMENT/PSFONTFORM/TABLEBODY".
int EmulationSettings::WritePSFontnFormToXML(const std::list<std::wstring>& forms,
                                             const std::list<std::wstring>& fonts, bool)
{
    const std::wstring path = psLogic_.GetPagePath();
    plat::xml::ParseResult doc = plat::xml::parseFile(plat::toUtf8(path));
    xmlNode* body =
        doc ? plat::xml::selectSingle(doc.doc.get(), "/PSMANAGEMENT/PSFONTFORM/TABLEBODY") : nullptr;
    if (body == nullptr)
        return 1;
    while (body->children != nullptr) {
        xmlNode* child = body->children;
        xmlUnlinkNode(child);
        xmlFreeNode(child);
    }
    xmlNode* rows = plat::xml::appendElement(body, "ROWS");
    const std::string form = plat::toUtf8(translated(L"Form")), font = plat::toUtf8(translated(L"Font"));
    for (int pass = 0; pass < 2; ++pass)
        for (const std::wstring& name : pass == 0 ? forms : fonts) {
            xmlNode* row = plat::xml::appendElement(rows, "ROW");
            plat::xml::setAttribute(row, "TYPE", pass == 0 ? form : font);
            plat::xml::setAttribute(row, "Title", plat::toUtf8(name));
            plat::xml::setAttribute(row, "CHECK", "0");
        }
    SettingsPage::SavePageDocument(doc.doc.get(), path);
    return 1;
}

// "PSFONTFORMMANAGEMENT_DELETE": asks, then deletes the marked fonts and forms and reads the list.
int EmulationSettings::OnClickDeleteFontForm(const wchar_t* data, wchar_t* answer)
{
    if (ModalOperationGuard::IsRunning(4))
        return 1;
    ModalOperationGuard guard(4);
    FunctionTrace trace(g_pLogger, &g_logCompDevSetting, L"EmulationSettings::OnClickDeleteFontForm");
    const std::wstring request = data != nullptr ? data : L"";
    if (request.size() < 2)
        return 0;
    formsToDelete_.clear();
    fontsToDelete_.clear();
    std::wstring question = L"Are you sure you want to delete ?";
    LocalizeText(question);
    if (Ui()->ShowMessageBox(question, kYesNo, nullptr) != UIManager::kIdYes) {
        PageText::Put(answer, L"FALSE");
        return 0;
    }
    const std::wstring font = translated(L"Font"), form = translated(L"Form");
    plat::xml::ParseResult doc = PageText::Parse(request);
    xmlNode* row =
        doc ? plat::xml::selectSingle(doc.doc.get(), "/DeleteInfo/PS/PSFONTFORM/ROWS/ROW") : nullptr;
    for (; row != nullptr; row = row->next) {
        if (!plat::xml::isElement(row))
            continue;
        std::vector<xmlNode*> cells;
        for (xmlNode* c : plat::xml::childElements(row))
            cells.push_back(c);
        for (std::size_t i = 0; i + 1 < cells.size(); ++i) {
            const std::wstring type = plat::fromUtf8(plat::xml::textOf(cells[i]));
            const std::wstring name = plat::fromUtf8(plat::xml::textOf(cells[i + 1]));
            if (equalNoCase(type, font))
                fontsToDelete_.push_back(name);
            else if (equalNoCase(type, form))
                formsToDelete_.push_back(name);
        }
    }
    if (formsToDelete_.empty() && fontsToDelete_.empty())
        return 0;
    DeleteSelectedFonts();
    if (reloadAfterDelete_)
        LoadFontListFromDevice();
    PageText::Put(answer, L"TRUE");
    return 1;
}

// Deletes the fonts and forms to delete on a worker; the changed flag is set whatever it answers.
int EmulationSettings::DeleteSelectedFonts()
{
    const std::set<std::wstring> forms(formsToDelete_.begin(), formsToDelete_.end());
    const std::set<std::wstring> fonts(fontsToDelete_.begin(), fontsToDelete_.end());
    RunWorkerAndWait([&] {
        RefreshDevice();
        if (device_.status == 5)
            return 1;
        Pjl().DeletePSFormFontFromDevice(device_, forms, fonts);
        changed_ = 1;
        return 1;
    });
    return 1;
}

// "PSFONTFORMMANAGEMENT_PRINT": the device prints its PostScript font list.
int EmulationSettings::OnClickPrintFontForm(const wchar_t*, wchar_t*)
{
    ModalOperationGuard guard(2);
    RefreshDevice();
    if (device_.status == 5)
        return 0;
    PrintDeviceList("PSFSFONT");
    return 1;
}

// The device's total, used and available storage, as the access object formats them.
int EmulationSettings::UpdateMemoryStatus(std::wstring& total, std::wstring& used, std::wstring& available)
{
    RefreshDevice();
    if (device_.status == 5)
        return 0;
    EnsurePSFontSysInfo();
    PjlOperations& pjl = Pjl();
    pjl.m_memoryStatus.clear();
    pjl.UpdateMemoryStatus(device_);
    if (pjl.m_memoryStatus.size() == 3) {
        total = pjl.m_memoryStatus[0];
        used = pjl.m_memoryStatus[1];
        available = pjl.m_memoryStatus[2];
    }
    pjl.m_memoryStatus.clear();
    return 1;
}

// The figures into the "value" attributes of the named children of "Memory_Details".
int EmulationSettings::WriteMemoryDetails(const std::wstring& total, const std::wstring& used,
                                          const std::wstring& available)
{
    const std::wstring path = memoryLogic_.GetPagePath();
    plat::xml::ParseResult doc = plat::xml::parseFile(plat::toUtf8(path));
    xmlNode* details = doc ? plat::xml::selectSingle(doc.doc.get(), "/MemoryInfo/Memory_Details") : nullptr;
    if (details == nullptr)
        return 1;
    for (xmlNode* figure : plat::xml::childElements(details)) {
        const std::string name = PageText::AttributeOf(figure, "name");
        if (name == "Total Memory")
            plat::xml::setAttribute(figure, "value", plat::toUtf8(total));
        else if (name == "Used Memory")
            plat::xml::setAttribute(figure, "value", plat::toUtf8(used));
        else if (name == "Available Memory")
            plat::xml::setAttribute(figure, "value", plat::toUtf8(available));
    }
    SettingsPage::SavePageDocument(doc.doc.get(), path);
    return 1;
}

// "UPDATEMEMORY": the figures, "0" each when the device does not answer, into MemoryDetails.xml.
int EmulationSettings::OnUpdateMemory(const wchar_t*, wchar_t*)
{
    std::wstring total = L"0", used = L"0", available = L"0";
    UpdateMemoryStatus(total, used, available);
    return WriteMemoryDetails(total, used, available);
}

// "MEMORY_DETAILS": the memory dialog; its answer.
int EmulationSettings::OnMemoryDetails(const wchar_t*, wchar_t* answer)
{
    PageText::Put(answer, ShowScreen(kMemoryScreen));
    return 1;
}

// "MEM_DETAILS_OK": closes the memory dialog.
int EmulationSettings::OnMemoryDetailsOk(const wchar_t*, wchar_t*)
{
    Ui()->SendMessageToScreen(kMemoryScreen, kWmClose, 0, 0);
    return 1;
}

// "FORMATMEMORY": asks whether to erase; nothing is sent.
int EmulationSettings::OnClickFormat(const wchar_t*, wchar_t* answer)
{
    RefreshDevice();
    if (device_.status == 5)
        return 0;
    if (!CheckDeviceAccess())
        return 0;
    std::wstring question = L"All the macro, font and form files that you downloaded in the memory will be "
                            L"removed. Are you sure to proceed?";
    LocalizeText(question);
    const bool yes = Ui()->ShowMessageBox(question, kYesNoQuestion, nullptr) == UIManager::kIdYes;
    PageText::Put(answer, yes ? L"TRUE" : L"FALSE");
    return 1;
}

// "CLEARMEMORY": erases the storage on a worker; the outcome by how the device restarts.
int EmulationSettings::OnEraseMemory(const wchar_t* data, wchar_t* answer)
{
    UIManager::Instance()->SetModalDlgShown(1);
    eraseResult_ = 0;
    RunWorkerAndWait([this] {
        RefreshDevice();
        if (Pjl().FormatMemory(device_) != 0)
            eraseResult_ = 1;
        return 0;
    });
    const auto& caps = device_.devicecaps;
    const auto maxTimeOut = static_cast<std::int32_t>(caps.rebootmaxtimeout);
    const bool reported = caps.rebootafterupdate == 0 && maxTimeOut > 0;
    if (eraseResult_ != 0) {
        PageText::Put(answer, L"TRUE");
        if (reported) {
            ShowMessage(
                L"Storage reset command is sent to device successfully. It will take some time to reset "
                L"storage",
                kInformation);
            PageText::Put(answer, L"STORAGERESETTRUE");
        }
    } else {
        PageText::Put(answer, L"FALSE");
        if (reported)
            ShowMessage(L"Storage reset command could not be sent to device.", kInformation);
    }
    if (caps.rebootafterupdate != 0 || maxTimeOut == 0)
        OnUpdateMemory(data, answer);
    UIManager::Instance()->SetModalDlgShown(0);
    return 1;
}

} // namespace QVR::DevSett
