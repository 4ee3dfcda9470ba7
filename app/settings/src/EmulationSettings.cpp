#include "settings/EmulationSettings.h"

#include <QApplication>
#include <QCursor>
#include <QEventLoop>

#include <atomic>
#include <cctype>
#include <cwctype>
#include <thread>

#include "PageText.h"
#include "UIManager.h"
#include "common/FunctionTrace.h"
#include "common/LogComponent.h"
#include "common/XmlText.h"
#include "localization/LocalizeText.h"
#include "plat/clock.h"
#include "settings/CSendFile.h"
#include "settings/DeviceSettingsMgr.h"
#include "settings/ModalOperationGuard.h"
#include "settings/SettingsPage.h"

extern std::atomic<ILogger*> g_pLogger;

namespace QVR::DevSett {

namespace {

constexpr unsigned kWmClose = 16;
constexpr std::uint32_t kPrintPauseMs = 2000;
constexpr std::uint64_t kPrintWaitMs = 15000;

// Whether a text can stand as an element name in a settings document: ASCII letters, digits, "_",
// "-" and ".", starting with a letter or "_".
bool isElementName(const std::wstring& name)
{
    if (name.empty() || !(std::iswalpha(name[0]) || name[0] == L'_') || name[0] > 0x7F)
        return false;
    for (wchar_t c : name)
        if (c > 0x7F || !(std::iswalnum(c) || c == L'_' || c == L'-' || c == L'.'))
            return false;
    return true;
}

} // namespace

// A macro or font number as C's atoi reads it (leading blanks, then digits), kept in 16 bits.
std::uint16_t EmulationSettings::IdOf(const std::string& text)
{
    std::size_t at = text.find_first_not_of(" \t\r\n\v\f");
    unsigned value = 0;
    for (; at != std::string::npos && at < text.size() && std::isdigit(static_cast<unsigned char>(text[at]));
         ++at)
        value = value * 10 + static_cast<unsigned>(text[at] - '0');
    return static_cast<std::uint16_t>(value);
}

// The page document lies in the all-users "UIScripts" folder; the list-print identifiers are set.
EmulationSettings::EmulationSettings()
    : pagePath_(PageText::UIScriptsPath(L"EmulationSettings.xml")), pclLogic_(this), psLogic_(this)
{
    device_.uniqueid = 0;
    if (listPrintIds_.empty())
        listPrintIds_ = {{L"PCLFONTLIST_PRINT", 1}, {L"PSFONTLIST_PRINT", 2}, {L"KSC5843_PRINT", 3},
                         {L"KSSM_FONTLIST", 4},     {L"KSC5895_PRINT", 5},    {L"EPSON_PRINT", 6}};
    LoadProductInfo();
    CSendFile::Install();
}

// Frees the typeface records.
EmulationSettings::~EmulationSettings()
{
    ClearTypefaces();
}

// Keeps the manager and registers the page.
void EmulationSettings::SetManager(DeviceSettingsMgr* manager)
{
    manager_ = manager;
    if (manager != nullptr)
        manager->RegisterPage(L"EmulationSettings", this);
}

// Keeps the UI manager, sets up the two popups' logic and forgets the kept choices. The memory
// popup's screen belongs to the popups plug-in; its logic here only names the page.
int EmulationSettings::initLogicClass(IUIManager* manager)
{
    uiManager_ = manager;
    psLogic_.initLogicClass(manager);
    pclLogic_.initLogicClass(manager);
    currentEmulation_.clear();
    return 1;
}

// Takes the two popups' logic down.
int EmulationSettings::unInitLogicClass()
{
    psLogic_.unInitLogicClass();
    pclLogic_.unInitLogicClass();
    return 1;
}

// Nothing to do when shown.
int EmulationSettings::OnShow(const wchar_t*, wchar_t*)
{
    return 1;
}

// Nothing to do when hidden.
int EmulationSettings::OnHide(const wchar_t*, wchar_t*)
{
    return 1;
}

// The UI manager in use.
IUIManager* EmulationSettings::Ui() const
{
    return uiManager_ != nullptr ? uiManager_ : UIManager::Instance();
}

// The page's events.
const std::vector<EmulationSettings::Event>& EmulationSettings::Events()
{
    static const std::vector<Event> events = {
        {L"PAGE_LOAD", &EmulationSettings::OnPageLoad},
        {L"PAGE_SAVE", &EmulationSettings::OnPageSave},
        {L"PAGE_DEFAULT", &EmulationSettings::OnPageSave},
        {L"GET_PCL_TYPEFACEINFO", &EmulationSettings::OnGetPCLTypeFaceInfo},
        {L"PCLFONTMANAGEMENT_ADD", &EmulationSettings::OnClickAddPCLFont},
        {L"PCLFONTMANAGEMENT_REFRESH", &EmulationSettings::OnClickRefreshPCLFont},
        {L"PCLMACROMANAGEMENT_REFRESH", &EmulationSettings::OnClickRefreshPCLMacro},
        {L"PCLFONTMANAGEMENT_DELETE", &EmulationSettings::OnClickDeleteFont},
        {L"PCLFONTMANAGEMENT_CLICK", &EmulationSettings::OnClickMgmtPCL},
        {L"PCLFONTMANAGEMENT_PRINT", &EmulationSettings::OnClickPCLMgmtPrintAList},
        {L"PCLMACROMANAGEMENT_ADD", &EmulationSettings::OnClickAddMacro},
        {L"PCLMACROMANAGEMENT_DELETE", &EmulationSettings::OnClickDeleteMacro},
        {L"PCLMACROMANAGEMENT_PRINT", &EmulationSettings::OnClickPCLMacroPrintAList},
        {L"PSFONTMANAGEMENT_CLICK", &EmulationSettings::OnClickMgmtPS},
        {L"PCLMACROMANAGEMENT_ENABLE", &EmulationSettings::OnClickMacroEnable},
        {L"PCLMACROMANAGEMENT_DISABLE", &EmulationSettings::OnClickMacroDisable},
        {L"PSMANAGEMENT_BROWSE", &EmulationSettings::OnClickPSBrowse},
        {L"PSMANAGEMENT_ADD", &EmulationSettings::OnPSManagementAdd},
        {L"PSFONTFORMMANAGEMENT_REFRESH", &EmulationSettings::OnPSFontFormRefresh},
        {L"PSFONTFORMMANAGEMENT_DELETE", &EmulationSettings::OnClickDeleteFontForm},
        {L"PSFONTFORMMANAGEMENT_PRINT", &EmulationSettings::OnClickPrintFontForm},
        {L"UPDATEMEMORY", &EmulationSettings::OnUpdateMemory},
        {L"ONOK", &EmulationSettings::OnCloseManagement},
        {L"ONCLOSE", &EmulationSettings::OnCloseManagement},
        {L"PSFONTLIST_PRINT", &EmulationSettings::OnClickPrint},
        {L"PCLFONTLIST_PRINT", &EmulationSettings::OnClickPrint},
        {L"EPSON_PRINT", &EmulationSettings::OnClickPrint},
        {L"KSC5843_PRINT", &EmulationSettings::OnClickPrint},
        {L"KSC5895_PRINT", &EmulationSettings::OnClickPrint},
        {L"KSSM_PRINT", &EmulationSettings::OnClickPrint},
        {L"GENERIC_PRINT", &EmulationSettings::OnClickPrint},
        {L"FORMATMEMORY", &EmulationSettings::OnClickFormat},
        {L"CLEARMEMORY", &EmulationSettings::OnEraseMemory},
        {L"MEMORY_DETAILS", &EmulationSettings::OnMemoryDetails},
        {L"MEM_DETAILS_OK", &EmulationSettings::OnMemoryDetailsOk},
        {L"MSGBOX", &EmulationSettings::OnMessageBox},
        {L"MSGBOXW", &EmulationSettings::OnWarningBox},
    };
    return events;
}

// Runs the handler of the event named exactly so; 0 for none.
int EmulationSettings::OnEvent(const wchar_t*, const wchar_t* szEvent, const wchar_t* szData, wchar_t* result)
{
    const std::wstring event = szEvent != nullptr ? szEvent : L"";
    for (const Event& e : Events())
        if (event == e.name)
            return (this->*(e.handler))(szData != nullptr ? szData : L"", result);
    return 0;
}

// The device the kept emulation choice belongs to: its address or port.
std::wstring EmulationSettings::DeviceKey() const
{
    DeviceData d;
    d.uniqueid = 0;
    Ui()->GetSelectedDevice(&d);
    return d.isusb != 0 ? L"usb:" + d.portname + L":" + d.modelname : L"net:" + d.ipaddress;
}

// The kept emulation of the selected device; empty when none.
const std::wstring& EmulationSettings::GetCurrentEmulation() const
{
    static const std::wstring none;
    auto it = currentEmulation_.find(DeviceKey());
    return it == currentEmulation_.end() ? none : it->second;
}

// Fills the device member with the selected device.
void EmulationSettings::RefreshDevice()
{
    device_ = DeviceData();
    device_.uniqueid = 0;
    Ui()->GetSelectedDevice(&device_);
}

// Deletes every typeface record.
void EmulationSettings::ClearTypefaces()
{
    typefaces_.clear();
}

// The typeface records of "//PrinterSetup/Emulation/PCL/PCL_Typeface" when it depends on symbol
// sets, with the symbol sets that share a category.
void EmulationSettings::PopulatePCLTypeFaceInfo(const std::wstring& pageDocument)
{
    ClearTypefaces();
    typefacesLoaded_ = false;
    plat::xml::ParseResult doc = PageText::Parse(pageDocument);
    if (!doc)
        return;
    if (xmlNode* list = plat::xml::selectSingle(doc.doc.get(), "//PrinterSetup/Emulation/PCL/PCL_Typeface")) {
        if (PageText::AttributeOf(list, "DEPENDENCY") != "TRUE")
            return;
        typefacesLoaded_ = true;
        for (xmlNode* t : plat::xml::childElements(list)) {
            auto info = std::make_unique<PCLTypeFaceInfo>();
            info->name = plat::fromUtf8(plat::xml::nameOf(t));
            info->pitch = plat::fromUtf8(PageText::AttributeOf(t, "PITCHSIZE"));
            info->pointSize = plat::fromUtf8(PageText::AttributeOf(t, "POINTSIZE"));
            for (xmlNode* c : plat::xml::childElements(t)) {
                const std::string name = plat::xml::nameOf(c);
                if (name == "PITCHSIZE") {
                    info->pitchReadOnly = plat::fromUtf8(PageText::AttributeOf(c, "READONLY"));
                    info->pitch = plat::fromUtf8(plat::xml::textOf(c));
                } else if (name == "POINTSIZE") {
                    info->pointSizeReadOnly = plat::fromUtf8(PageText::AttributeOf(c, "READONLY"));
                    info->pointSize = plat::fromUtf8(plat::xml::textOf(c));
                } else {
                    FunctionTrace trace(g_pLogger, &g_logCompDevSetting,
                                        L"EmulationSettings::PopulatePCLTypeFaceInfo");
                    trace.Log(L"EmulationSettings::PopulatePCLTypeFaceInfo NOT SUPPORTED node:" +
                              plat::fromUtf8(name));
                }
            }
            info->courier = plat::fromUtf8(PageText::AttributeOf(t, "COURIERFLAG"));
            info->SetCategories(plat::fromUtf8(PageText::AttributeOf(t, "CATEGORY")));
            typefaces_.push_back(std::move(info));
        }
    }
    if (xmlNode* sets = plat::xml::selectSingle(doc.doc.get(), "//PrinterSetup/Emulation/PCL/PCL_SymbolSet"))
        for (xmlNode* s : plat::xml::childElements(sets)) {
            const std::wstring symbol = plat::fromUtf8(PageText::AttributeOf(s, "SYMBOL"));
            for (auto& t : typefaces_)
                if (t->SharesCategory(symbol))
                    t->AddSymbolSet(plat::fromUtf8(plat::xml::nameOf(s)));
        }
}

// The page document: the device's Emulation element, XMLVersion after content, the kept choice.
bool EmulationSettings::SaveToXML(const std::wstring& document)
{
    FunctionTrace trace(g_pLogger, &g_logCompDevSetting, L"EmulationSettings::SaveToXML");
    std::wstring text = L"<?xml version=\"1.0\" encoding=\"utf-8\"?><?xml-stylesheet "
                        L"href=\"EmulationSettings.xslt\" type=\"text/xsl\"?><PrinterSetup>";
    DeviceData device;
    device.uniqueid = 0;
    Ui()->GetSelectedDevice(&device);
    if (std::shared_ptr<xmlDoc> doc = PageText::ParseDevice(manager_, document)) {
        const char* path =
            device.isqvrsupported != 0 ? "//QVRInfo/Emulation" : "//PrinterSettingsInfo/Emulation";
        if (xmlNode* emulation = plat::xml::selectSingle(doc.get(), path)) {
            text += PageText::XmlOf(emulation);
            if (xmlNode* version = plat::xml::selectSingle(doc.get(), "//XMLVersion"))
                text += PageText::XmlOf(version);
        }
    }
    text += L"</PrinterSetup>";
    PopulatePCLTypeFaceInfo(text);
    plat::xml::ParseResult page = PageText::Parse(text);
    const std::wstring chosen = GetCurrentEmulation();
    xmlNode* select =
        page ? plat::xml::selectSingle(page.doc.get(), "//Emulation/EmulationSetting/EmulationSelect")
             : nullptr;
    if (select != nullptr && !chosen.empty() && isElementName(chosen) &&
        plat::xml::selectSingle(page.doc.get(), "//Emulation/EmulationSetting/EmulationSelect/" +
                                                    plat::toUtf8(chosen)) != nullptr) {
        xmlSetProp(select, plat::xml::xs("CURRENT"), plat::xml::xs(plat::toUtf8(chosen).c_str()));
        text = plat::fromUtf8(plat::xml::serializeDoc(page.doc.get()));
    }
    return SettingsPage::SavePageDocument(text, pagePath_);
}

// "PAGE_LOAD": the path, or the empty text and 0 when the page could not be written.
int EmulationSettings::OnPageLoad(const wchar_t* data, wchar_t* answer)
{
    const bool saved = SaveToXML(data);
    PageText::Put(answer, saved ? pagePath_ : L"");
    psStorageKnown_ = false;
    return saved ? 1 : 0;
}

// Sends a settings document through the transport of the selected device.
bool EmulationSettings::SendSettingsDocument(const std::wstring& document, std::wstring& answer,
                                             std::uint32_t pauseMs)
{
    if (device_.uniqueid < 1 || device_.status == 5 || manager_ == nullptr)
        return false;
    const auto length = static_cast<std::uint32_t>(document.size());
    if (device_.isqvrsupported == 0)
        return manager_->GetDevice(device_).SetDeviceSettings(document, length, pauseMs);
    if (device_.isusb == 1)
        return manager_->GetDevice(device_).SetQVRXML(document, length, pauseMs);
    return manager_->SetNetworkDeviceSettings(document, answer);
}

// "PAGE_SAVE" and "PAGE_DEFAULT": the save without the emulation choice, which is kept for the
// device instead.
int EmulationSettings::OnPageSave(const wchar_t* data, wchar_t* answer)
{
    FunctionTrace trace(g_pLogger, &g_logCompDevSetting, L"EmulationSettings::OnPageSave");
    PageText::Put(answer, L"TRUE");
    RefreshDevice();
    std::wstring document = SettingsPage::BuildSaveDocument(data, device_);
    if (manager_ == nullptr)
        return 1;
    if (plat::xml::ParseResult doc = PageText::Parse(document)) {
        xmlNode* info = plat::xml::selectSingle(doc.doc.get(), "//QVRInfo");
        if (xmlNode* select = plat::xml::selectSingle(doc.doc.get(), "//QVRInfo//EmulationSelect")) {
            currentEmulation_[DeviceKey()] = plat::fromUtf8(PageText::AttributeOf(select, "CURRENT"));
            xmlUnlinkNode(select);
            xmlFreeNode(select);
            xmlNode* root = xmlDocGetRootElement(doc.doc.get());
            document = L"<" + plat::fromUtf8(plat::xml::nameOf(root)) + L">" + PageText::XmlOf(info) + L"</" +
                       plat::fromUtf8(plat::xml::nameOf(root)) + L">";
        }
    }
    std::wstring reply;
    bool sent = SendSettingsDocument(document, reply, 0);
    XmlText::SetTagValue(reply, L"result", sent ? L"TRUE" : L"FALSE");
    PageText::Put(answer, reply);
    return sent ? 1 : 0;
}

// "GET_PCL_TYPEFACEINFO": the fragment of the typeface named by the data.
int EmulationSettings::OnGetPCLTypeFaceInfo(const wchar_t* data, wchar_t* answer)
{
    if (!typefacesLoaded_)
        return 1;
    for (const auto& t : typefaces_)
        if (t && t->name == data)
            PageText::Put(answer, t->ToXml());
    return 1;
}

// Presses a list's print button.
int EmulationSettings::SendTestPrintCmd(const std::wstring& listName)
{
    RefreshDevice();
    if (device_.status == 5)
        return 0;
    const std::wstring group = device_.isqvrsupported != 0 ? L"QVRInfo" : L"PrinterSettingsInfo";
    const std::wstring document = L"<?xml version=\"1.0\" encoding=\"UTF-8\" ?><root><" + group + L"><" +
                                  listName + L" CURRENT=\"PRESSED\" /></" + group + L"></root>";
    std::wstring reply;
    return SendSettingsDocument(document, reply, kPrintPauseMs) ? 1 : 0;
}

// The list-print events: the list's name pressed, then 15 s for the device to print. A name that
// cannot stand as an element name is not sent.
int EmulationSettings::OnClickPrint(const wchar_t* data, wchar_t*)
{
    ModalOperationGuard guard(2);
    RefreshDevice();
    static const wchar_t* const names[] = {L"",
                                           L"PCL_FontList",
                                           L"PostScript_FontList",
                                           L"KSC5843_FontList",
                                           L"KSSM_FontList",
                                           L"KSC5895_FontList",
                                           L"EPSON_FontList"};
    const std::wstring given = data != nullptr ? data : L"";
    auto it = listPrintIds_.find(plat::toUpperAscii(given));
    const std::wstring list = it != listPrintIds_.end() ? names[it->second] : given;
    if (!isElementName(list))
        return 1;
    if (SendTestPrintCmd(list) != 0)
        SleepInThreadWithMsgProcessin();
    return 1;
}

// "ONOK" and "ONCLOSE": closes the PCL popup for "PCL", else the PostScript popup.
int EmulationSettings::OnCloseManagement(const wchar_t* data, wchar_t*)
{
    Ui()->SendMessageToScreen(std::wstring(data) == L"PCL" ? L"PCLManagement" : L"PSManagement", kWmClose, 0,
                              0);
    return 1;
}

// "MSGBOX": the data in a plain box.
int EmulationSettings::OnMessageBox(const wchar_t* data, wchar_t*)
{
    Ui()->ShowMessageBox(data, 0, nullptr);
    return 1;
}

// "MSGBOXW": the data in a warning box.
int EmulationSettings::OnWarningBox(const wchar_t* data, wchar_t*)
{
    Ui()->ShowMessageBox(data, 0x30, nullptr);
    return 1;
}

// Posts the empty QVRInfo document so that a network device asks for its log-in.
bool EmulationSettings::CheckDeviceAccess()
{
    RefreshDevice();
    if (device_.isusb != 0 || device_.isqvrsupported == 0 || manager_ == nullptr)
        return true;
    std::wstring answer;
    return manager_->SetNetworkDeviceSettings(
        L"<?xml version=\"1.0\" encoding=\"UTF-8\" ?><root><QVRInfo></QVRInfo></root>", answer);
}

// Asks once per load which PostScript storage the device has.
void EmulationSettings::EnsurePSFontSysInfo()
{
    if (psStorageKnown_)
        return;
    if (device_.isusb == 1)
        usb_.GetPSFontSysInfo(device_);
    else
        network_.GetPSFontSysInfo(device_);
    psStorageKnown_ = true;
}

// Runs the work on a thread; the GUI thread waits in a nested event loop that the worker ends.
int EmulationSettings::RunWorkerAndWait(const std::function<int()>& work)
{
    std::atomic<int> result{0};
    if (QCoreApplication::instance() == nullptr) {
        std::thread t([&] { result = work(); });
        t.join();
        return result;
    }
    QEventLoop loop;
    const bool cursor = qobject_cast<QApplication*>(QCoreApplication::instance()) != nullptr;
    if (cursor)
        QApplication::setOverrideCursor(Qt::WaitCursor);
    std::thread t([&] {
        result = work();
        QMetaObject::invokeMethod(&loop, "quit", Qt::QueuedConnection);
    });
    loop.exec(QEventLoop::ExcludeUserInputEvents);
    t.join();
    if (cursor)
        QApplication::restoreOverrideCursor();
    return result;
}

// A worker that sleeps 15 s through the clock, waited for as RunWorkerAndWait does, without cursor.
void EmulationSettings::SleepInThreadWithMsgProcessin()
{
    if (QCoreApplication::instance() == nullptr) {
        plat::sleepMs(kPrintWaitMs);
        return;
    }
    QEventLoop loop;
    std::thread t([&] {
        plat::sleepMs(kPrintWaitMs);
        QMetaObject::invokeMethod(&loop, "quit", Qt::QueuedConnection);
    });
    loop.exec(QEventLoop::ExcludeUserInputEvents);
    t.join();
}

// The PJL access of the device's transport.
PjlOperations& EmulationSettings::Pjl()
{
    if (device_.isusb == 1)
        return usb_;
    return network_;
}

// Shows a translated message with OK (and the icon of the type).
void EmulationSettings::ShowMessage(const std::wstring& text, unsigned type)
{
    std::wstring shown = text;
    LocalizeText(shown);
    Ui()->ShowMessageBox(shown, type, nullptr);
}

// The macro numbers of every child of every ROW at the path, read as leading decimal digits.
std::set<std::uint16_t> EmulationSettings::ReadIds(const std::wstring& request, const char* rowPath)
{
    std::set<std::uint16_t> ids;
    plat::xml::ParseResult doc = PageText::Parse(request);
    xmlNode* row = doc ? plat::xml::selectSingle(doc.doc.get(), rowPath) : nullptr;
    for (; row != nullptr; row = row->next) {
        if (!plat::xml::isElement(row))
            continue;
        for (xmlNode* cell : plat::xml::childElements(row))
            ids.insert(IdOf(plat::xml::textOf(cell)));
    }
    return ids;
}

// Fetches the macro list on a worker under the macro-list flag.
int EmulationSettings::GetMacroInfoFrmThread()
{
    if (ModalOperationGuard::IsRunning(5))
        return 0;
    ModalOperationGuard guard(5);
    RunWorkerAndWait([this] {
        RefreshDevice();
        Pjl().GetMacroInfo(device_, enabledMacro_);
        return 1;
    });
    return 1;
}

// Writes the fetched macros into "PCLMANAGEMENT/MACRO/TABLEBODY" of the PCL management document.
void EmulationSettings::WriteMacroTable()
{
    PjlOperations& pjl = Pjl();
    std::wstring rows = L"<ROWS>";
    for (int i = 0; i < pjl.m_macroCount && i < static_cast<int>(pjl.m_macroTable.size()); ++i) {
        const std::uint16_t id = pjl.m_macroTable[static_cast<std::size_t>(i)];
        rows += L"<ROW><ID>" + std::to_wstring(id) + L"</ID><CHECK>0</CHECK>";
        if (id == enabledMacro_)
            rows += L"<MACROENABLED>1</MACROENABLED>";
        rows += L"</ROW>";
    }
    rows += L"</ROWS>";
    pjl.m_macroTable.clear();
    ReplaceTableBody("/PCLMANAGEMENT/MACRO/TABLEBODY", rows);
}

// Replaces the content of a TABLEBODY of the PCL management document by the rows.
void EmulationSettings::ReplaceTableBody(const char* tablePath, const std::wstring& rows)
{
    const std::wstring path = pclLogic_.GetPagePath();
    plat::xml::ParseResult doc = plat::xml::parseFile(plat::toUtf8(path));
    xmlNode* body = doc ? plat::xml::selectSingle(doc.doc.get(), tablePath) : nullptr;
    plat::xml::ParseResult table = PageText::Parse(rows);
    if (body == nullptr || !table)
        return;
    while (body->children != nullptr) {
        xmlNode* child = body->children;
        xmlUnlinkNode(child);
        xmlFreeNode(child);
    }
    xmlAddChild(body, xmlDocCopyNode(xmlDocGetRootElement(table.doc.get()), doc.doc.get(), 1));
    SettingsPage::SavePageDocument(doc.doc.get(), path);
}

// Removes the rows whose "ID" child names one of the numbers, keeping the others in order.
void EmulationSettings::RemoveTableRows(const char* rowsPath, const std::set<std::uint16_t>& ids)
{
    const std::wstring path = pclLogic_.GetPagePath();
    plat::xml::ParseResult doc = plat::xml::parseFile(plat::toUtf8(path));
    if (!doc)
        return;
    for (xmlNode* row : plat::xml::selectAll(doc.doc.get(), rowsPath)) {
        xmlNode* id = plat::xml::selectSingle(doc.doc.get(), "ID", row);
        if (id != nullptr && ids.count(IdOf(plat::xml::textOf(id))) != 0) {
            xmlUnlinkNode(row);
            xmlFreeNode(row);
        }
    }
    SettingsPage::SavePageDocument(doc.doc.get(), path);
}

// "PCLMACROMANAGEMENT_REFRESH": the device's macros into the table.
int EmulationSettings::OnClickRefreshPCLMacro(const wchar_t*, wchar_t*)
{
    RefreshDevice();
    enabledMacro_ = 0;
    if (GetMacroInfoFrmThread() == 0)
        return 0;
    WriteMacroTable();
    return 1;
}

// "PCLMACROMANAGEMENT_ADD": the files of the assign-ID dialog sent over the device's transport.
int EmulationSettings::OnClickAddMacro(const wchar_t*, wchar_t* answer)
{
    RefreshDevice();
    PageText::Put(answer, L"FALSE");
    const int outcome = Pjl().DownloadPcl(device_, true);
    if (outcome == PjlOperations::kAddSent) {
        PageText::Put(answer, L"TRUE");
        changed_ = 1;
        return 1;
    }
    if (device_.isusb != 1)
        return 1;
    return outcome == PjlOperations::kAddCancelled || outcome == PjlOperations::kAddNotOpened ? 1 : 0;
}

// "PCLMACROMANAGEMENT_DELETE": asks, deletes on a worker and drops the deleted rows from the table.
int EmulationSettings::OnClickDeleteMacro(const wchar_t* data, wchar_t* answer)
{
    if (ModalOperationGuard::IsRunning(3))
        return 1;
    ModalOperationGuard guard(3);
    macrosToDelete_.clear();
    macroDeleteResult_ = 0;
    const std::wstring request = data != nullptr ? data : L"";
    if (request.size() < 2)
        return 0;
    macrosToDelete_ = ReadIds(request, "/DeleteInfo/PCL/MACRO/ROWS/ROW");
    if (macrosToDelete_.empty())
        return 0;
    return ConfirmAndDeletePcl(macrosToDelete_, true, answer);
}

// Asks before deleting the macros or fonts, deletes them on a worker and drops their rows from the
// table; a macro delete marks the dialog changed.
int EmulationSettings::ConfirmAndDeletePcl(const std::set<std::uint16_t>& ids, bool macros, wchar_t* answer)
{
    std::wstring question = macros ? (ids.size() == 1 ? L"Are you sure you want to delete the macro?"
                                                      : L"Are you sure you want to delete the macro(s)?")
                                   : (ids.size() == 1 ? L"Are you sure you want to delete the font?"
                                                      : L"Are you sure you want to delete the font(s)?");
    LocalizeText(question);
    if (Ui()->ShowMessageBox(question, 0x24, nullptr) != UIManager::kIdYes) {
        PageText::Put(answer, L"FALSE");
        return 1;
    }
    int& result = macros ? macroDeleteResult_ : fontDeleteResult_;
    RunWorkerAndWait([&] {
        RefreshDevice();
        result = 0;
        result = macros ? Pjl().DeleteMacro(ids, device_) : Pjl().DeleteFont(ids, device_);
        return result;
    });
    if (result == 0)
        return 1;
    RemoveTableRows(
        macros ? "/PCLMANAGEMENT/MACRO/TABLEBODY/ROWS/ROW" : "/PCLMANAGEMENT/FONT/TABLEBODY/ROWS/ROW", ids);
    PageText::Put(answer, L"TRUE");
    if (macros)
        changed_ = 1;
    return 1;
}

// "PCLMACROMANAGEMENT_ENABLE": one macro enabled, then the table read again.
int EmulationSettings::OnClickMacroEnable(const wchar_t* data, wchar_t*)
{
    if (ModalOperationGuard::IsRunning(5))
        return 0;
    ModalOperationGuard guard(5);
    const std::wstring request = data != nullptr ? data : L"";
    if (request.size() < 2)
        return 0;
    std::set<std::uint16_t> ids = ReadIds(request, "/PCL/ENABLEMACRO/ROWS/ROW");
    if (ids.size() > 1) {
        ShowMessage(L"Multiple macro(s) can not be enabled.");
        return 0;
    }
    if (ids.empty())
        return 1;
    RefreshDevice();
    if (device_.status == 5)
        return 1;
    int enabled = device_.isusb == 1 ? usb_.EnableMacro(ids, device_) : network_.EnableMacro(ids, device_);
    if (enabled == 0) {
        ShowMessage(L"The macro could not be enabled");
        return 0;
    }
    ReloadEnabledMacro();
    return 1;
}

// Reads which macro the device has enabled on the worker and writes the table again.
void EmulationSettings::ReloadEnabledMacro()
{
    enabledMacro_ = 0;
    RunWorkerAndWait([this] {
        RefreshDevice();
        Pjl().GetMacroInfo(device_, enabledMacro_);
        return 1;
    });
    WriteMacroTable();
}

// "PCLMACROMANAGEMENT_DISABLE": no macro enabled, then the table read again.
int EmulationSettings::OnClickMacroDisable(const wchar_t*, wchar_t*)
{
    if (ModalOperationGuard::IsRunning(5))
        return 0;
    ModalOperationGuard guard(5);
    RefreshDevice();
    if (device_.status == 5 || Pjl().DisableMacro(device_) == 0)
        return 0;
    ReloadEnabledMacro();
    return 1;
}

// "PCLMACROMANAGEMENT_PRINT": the device prints its macro list.
int EmulationSettings::OnClickPCLMacroPrintAList(const wchar_t*, wchar_t*)
{
    RefreshDevice();
    if (device_.status == 5)
        return 0;
    PrintDeviceList("PCLMACRO");
    return 1;
}

} // namespace QVR::DevSett
