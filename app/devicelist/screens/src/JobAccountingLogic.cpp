#include "devicelist/JobAccountingLogic.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "ILoginMgr.h"
#include "common/DeviceData.h"
#include "common/FileUtil.h"
#include "common/MsXmlWrapper.h"
#include "common/Singleton.h"
#include "common/XmlText.h"
#include "deviceio/NWJobAccComm.h"
#include "deviceio/QVRDevice.h"
#include "deviceio/QVRUSBDevInfo.h"
#include "devicelist/ScreenPage.h"
#include "localization/Localize.h"
#include "plat/secret.h"
#include "plat/text.h"
#include "plat/xml.h"
#include "uimanager/IUIManager.h"
#include "uimanager/IUIManagerServices.h"
#include "uimanager/LogicEvent.h"

namespace {

constexpr std::uint32_t kNoError = 241;
constexpr std::uint32_t kNotWritten = 5;
constexpr std::uint32_t kUnlimited = 0xFFFFFFFF;
constexpr unsigned kWarning = 0x30;
constexpr std::size_t kCredentialChars = 2048;
constexpr std::size_t kFieldBytes = 32;
constexpr const wchar_t* kNotAvailable = L"Not Available";

// One row of the quota table: its mode, the function index of its counts and its quota flag.
struct Row {
    const wchar_t* mode;
    std::uint32_t function;
    std::size_t flag;
};
constexpr Row kRows[] = {{L"Print (Color)", 2, 1}, {L"Print (Mono)", 3, 3}, {L"Copy (Color)", 0, 0},
                         {L"Copy (Mono)", 1, 2},   {L"Scan", 4, 4},         {L"Fax", 5, 5}};

// The document the page starts from when the installed one is missing.
constexpr const wchar_t* kEmptyPage =
    L"<?xml version=\"1.0\" encoding=\"utf-8\"?><?xml-stylesheet href=\"jobaccounting.xslt\" "
    L"type=\"text/xsl\"?>"
    L"<JOBACCOUNTING><USERID/><PASSWORD/><QUOTA><TABLE><ROWS/></TABLE></QUOTA></JOBACCOUNTING>";

// The text in the system code page into a 33-byte zero-filled field; false when it does not fit.
bool toField(const std::wstring& text, std::array<char, kFieldBytes + 1>& field)
{
    field.fill(0);
    if (text.size() > kFieldBytes)
        return false;
    std::string bytes = plat::toCodePage(text);
    if (bytes.size() > kFieldBytes)
        return false;
    std::memcpy(field.data(), bytes.data(), bytes.size());
    explicit_bzero(bytes.data(), bytes.size());
    return true;
}

// Replaces the node at the path with the element's XML; false when the document lacks the node.
bool replace(MsXmlWrapper& doc, const char* path, const std::wstring& xml)
{
    xmlNode* node = plat::xml::selectSingle(doc.GetDocument().get(), path);
    return node != nullptr && MsXmlWrapper::setXml(node, xml) >= 0;
}

} // namespace

using QVR::DeviceIO::QVRDevice;
using QVR::DeviceIO::QVRUSBDevInfo;

// The instance, made once under its own lock.
JobAccountingLogic* JobAccountingLogic::Instance()
{
    return Singleton<JobAccountingLogic>::Instance();
}

// Deletes the instance under the same lock.
void JobAccountingLogic::DestroyInstance()
{
    Singleton<JobAccountingLogic>::DestroyInstance();
}

// Nothing set up until initLogicClass.
JobAccountingLogic::JobAccountingLogic() = default;

// Frees the device object.
JobAccountingLogic::~JobAccountingLogic() = default;

// The page without data; its path whatever the device answered.
int JobAccountingLogic::initialize(const wchar_t* szScreenId, wchar_t* page)
{
    (void)szScreenId;
    pagePath_ = ScreenPage::PathOf(L"jobaccounting.xml");
    DeviceData device;
    if (m_uiManager != nullptr)
        m_uiManager->GetSelectedDevice(&device);
    initialLoad_ = 1;
    GetUserJobAccInfo(device, L"", L"", 1);
    initialLoad_ = 0;
    ScreenPage::Answer(page, pagePath_);
    return 1;
}

// Keeps the manager; fills the event table, the page data and registers "jobaccounting".
int JobAccountingLogic::initLogicClass(IUIManager* manager)
{
    m_uiManager = manager;
    if (manager == nullptr)
        return 1;
    events_[L"jobaccounting.getquota.onclick"] = &JobAccountingLogic::OnGetQuotaClick;
    pageData_ = std::make_unique<std::wstring>();
    manager->RegisterLogicClass(L"jobaccounting", this);
    return 1;
}

// Empties the event table, unregisters and frees the page data.
int JobAccountingLogic::unInitLogicClass()
{
    events_.clear();
    if (m_uiManager != nullptr)
        m_uiManager->UnRegisterLogicClass(L"jobaccounting");
    pageData_.reset();
    m_uiManager = nullptr;
    return 1;
}

// "LoadFromXml" of "main" with the page data.
int JobAccountingLogic::OnShow(const wchar_t*, wchar_t*)
{
    if (m_uiManager == nullptr)
        return 1;
    VARIANT args[] = {VARIANT(pageData_ ? *pageData_ : std::wstring())};
    DISPPARAMS params{args, nullptr, 1, 0};
    VARIANT answer;
    m_uiManager->callJavaScript(L"LoadFromXml", &params, &answer, L"main");
    return 1;
}

// Nothing to do.
int JobAccountingLogic::OnHide(const wchar_t*, wchar_t*)
{
    return 1;
}

// The handler of the lower-cased control and event, with its answer copied out.
int JobAccountingLogic::OnEvent(const wchar_t* szControlId, const wchar_t* szEvent, const wchar_t* szData,
                                wchar_t* result)
{
    if (auto answer = LogicEvent::Run(*this, events_, szControlId, szEvent, szData))
        ScreenPage::Answer(result, *answer);
    return 1;
}

// Checks the typed user id and password, then asks the device.
int JobAccountingLogic::OnGetQuotaClick(const std::wstring& data, std::wstring& answer)
{
    DeviceData device;
    if (m_uiManager != nullptr)
        m_uiManager->GetSelectedDevice(&device);
    if (device.status == 5)
        return 0;
    MsXmlWrapper doc(data, false);
    std::wstring userId, password;
    if (doc.IsLoaded()) {
        doc.SelectAttribute(L"/JACUIDPW/USERID", L"CURRENT", userId);
        doc.SelectAttribute(L"/JACUIDPW/PASSWORD", L"CURRENT", password);
    }
    if (userId.empty()) {
        ShowJobAccMessage(L"Please enter User ID !");
        return 0;
    }
    if (password.size() < 4) {
        plat::wipeSecret(password);
        ShowJobAccMessage(L"Password should be more than 3 characters");
        return 0;
    }
    if (GetUserJobAccInfo(device, userId, password, 2) == 1)
        answer += L"true";
    plat::wipeSecret(password);
    return 1;
}

// Credentials, the request over USB or the network, then the page and the message the result asks for.
int JobAccountingLogic::GetUserJobAccInfo(const DeviceData& device, std::wstring userId,
                                          std::wstring password, int mode)
{
    if (mode == 1) {
        login_ = dynamic_cast<ILoginMgr*>(m_uiManager);
        std::vector<wchar_t> reply(kCredentialChars, 0);
        if (login_ != nullptr && login_->GetAuthCredential(L"ACCOUNTING", reply.data(), 1)) {
            std::wstring text(reply.data(), wcsnlen(reply.data(), reply.size()));
            XmlText::GetTagValue(text, L"userid", userId);
            XmlText::GetTagValue(text, L"password", password);
            plat::wipeSecret(text);
        }
        std::fill(reply.begin(), reply.end(), L'\0');
    }
    struct Wipe {
        std::wstring& text;
        ~Wipe() { plat::wipeSecret(text); }
    } wipePassword{password};
    if ((userId.empty() || password.empty()) && initialLoad_ == 0)
        return 0;
    std::array<char, kFieldBytes + 1> user{}, secret{};
    struct WipeField {
        std::array<char, kFieldBytes + 1>& field;
        ~WipeField() { explicit_bzero(field.data(), field.size()); }
    } wipeSecret{secret};
    if (!toField(userId, user) || !toField(password, secret))
        return 0;
    const Counts none;
    const Flags zero{};
    if (device.isqvrsupported == 0 || initialLoad_ != 0) {
        WriteJobAccInfoToXML(userId, L"", none, zero, zero, true);
        return 1;
    }
    std::uint32_t code = kNoError;
    bool success = false;
    Counts counts;
    Flags first{}, quotaFlags{};
    if (device.isusb != 0) {
        usbDevice_ = std::make_unique<QVRDevice>();
        usbDevice_->Initialize(QVRUSBDevInfo(device.vendorid, device.productid, device.modelname));
        success = usbDevice_->GetJobAccountingInfo(user.data(), secret.data(), L"", L"", code) >= 0;
        if (success) {
            counts = usbDevice_->JobAccountingTable();
            std::copy(std::begin(usbDevice_->JobAccountingGroup1()),
                      std::end(usbDevice_->JobAccountingGroup1()), first.begin());
            std::copy(std::begin(usbDevice_->JobAccountingGroup2()),
                      std::end(usbDevice_->JobAccountingGroup2()), quotaFlags.begin());
        }
    } else {
        NWJobAccComm network;
        int refusal = static_cast<int>(code);
        success = network.LogInJobAccounting(device, user.data(), secret.data(), &refusal) == 1;
        code = static_cast<std::uint32_t>(refusal);
        if (success) {
            for (const auto& [index, pair] : network.quotaEntries())
                counts[static_cast<std::uint32_t>(index)] = pair;
            first = network.firstGroup();
            quotaFlags = network.secondGroup();
        }
    }
    std::wstring text;
    ResultText(code, text);
    // A USB request that never reached the device is a device that does not answer.
    const bool unanswered = device.isusb != 0 && code == kNotWritten;
    if (text.empty() && success && !unanswered) {
        WriteJobAccInfoToXML(userId, L"", counts, first, quotaFlags, false);
    } else {
        if ((text.empty() && !success) || unanswered)
            ShowJobAccMessage(
                L"Device is not responding. Please check that it is turned on and it's connection "
                L"status.");
        WriteJobAccInfoToXML(userId, L"", none, zero, zero, true);
    }
    if (code == 245 || code == 247 || code == 248)
        ShowJobAccMessage(L"Invalid username password");
    return 1;
}

// The three parts built, then put in place of the page document's ones.
bool JobAccountingLogic::WriteJobAccInfoToXML(const std::wstring& userId, const std::wstring& password,
                                              const Counts& counts, const Flags& first,
                                              const Flags& quotaFlags, bool noData)
{
    (void)password;
    (void)first;
    const std::wstring user =
        L"<USERID TYPE=\"EDITBOX\" STRING=\"ID :\" CURRENT=\"" + XmlText::EscapeAttribute(userId) + L"\"/>";
    const std::wstring secret = L"<PASSWORD TYPE=\"PWEDITBOX\" STRING=\"PASSWORD :\" CURRENT=\"\"/>";
    std::wstring rows = L"<ROWS>";
    for (const Row& row : kRows) {
        std::wstring remaining, allowed;
        auto it = counts.find(row.function);
        if (noData) {
            remaining = allowed = kNotAvailable;
        } else if (it != counts.end()) {
            const auto [quota, used] = it->second;
            if (quotaFlags[row.flag] != 0) {
                // What remains never goes below nothing, however much more was used.
                remaining = std::to_wstring(used > quota ? 0u : quota - used);
                allowed = std::to_wstring(quota);
            } else if (quota == kUnlimited) {
                allowed = L"Unlimited";
                remaining = L"    -    ";
            } else {
                remaining = allowed = kNotAvailable;
            }
        }
        rows += L"<ROW Mode=\"" + std::wstring(row.mode) + L"\" RQuota=\"" + remaining + L"\" AQuota=\"" +
                allowed + L"\"/>";
    }
    rows += L"</ROWS>";
    if (!FileUtil::FileExists(pagePath_))
        ScreenPage::Save(kEmptyPage, pagePath_);
    MsXmlWrapper doc(pagePath_, true);
    if (!doc.IsLoaded())
        return false;
    const bool replaced = replace(doc, "/JOBACCOUNTING/USERID", user) &&
                          replace(doc, "/JOBACCOUNTING/PASSWORD", secret) &&
                          replace(doc, "/JOBACCOUNTING/QUOTA/TABLE/ROWS", rows);
    return replaced && doc.Save(pagePath_);
}

// The result code's text.
void JobAccountingLogic::ResultText(std::uint32_t code, std::wstring& text)
{
    switch (code) {
    case 1:
        text = L"Mono page quota completed";
        break;
    case 2:
        text = L"Color page quota completed";
        break;
    case 3:
        text = L"Color page and Mono page quota completed";
        break;
    case 4:
        text = L"Extra Page";
        break;
    case 241:
    case 246:
        text.clear();
        break;
    case 242:
        text = L"Unable to access the hard disk";
        break;
    case 243:
        text = L"Unable to write to file";
        break;
    case 244:
        text = L"Unable to read from file";
        break;
    case 245:
        text = L"Login failed";
        break;
    case 247:
        text = L"Invalid Username";
        break;
    case 248:
        text = L"Invalid Password";
        break;
    case 249:
        text = L"Invalid Group userid";
        break;
    case 250:
        text = L"User Index Full";
        break;
    case 251:
        text = L"Group Index Full";
        break;
    default:
        text = L"Login Failed";
        break;
    }
}

// Translated, with the warning icon and no owner.
void JobAccountingLogic::ShowJobAccMessage(const std::wstring& text)
{
    std::wstring shown;
    if (!Localize::Instance()->GetLocalizedString(text, shown))
        shown = text;
    IUIManagerServices::Instance()->ShowMessageBox(shown, kWarning, nullptr);
}
