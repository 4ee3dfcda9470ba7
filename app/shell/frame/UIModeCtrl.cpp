#include "UIModeCtrl.h"

#include <mutex>
#include <vector>

#include "MasterTabManager.h"
#include "UIManager.h"
#include "common/FileUtil.h"
#include "plat/text.h"
#include "plat/trace.h"
#include "plat/xml.h"

namespace {

std::mutex g_instanceLock;
UIModeCtrl* g_instance = nullptr;

// The size of the result the user-preference screen writes into.
constexpr std::size_t kPreferenceChars = 260;

// The "preferences" root of the parsed file, or null when it cannot be read.
xmlNode* preferencesRoot(plat::xml::ParseResult& parsed)
{
    return parsed ? plat::xml::selectSingle(parsed.doc.get(), "/preferences") : nullptr;
}

} // namespace

// Creates the controller on first use under its lock.
UIModeCtrl* UIModeCtrl::Instance()
{
    if (g_instance == nullptr) {
        std::lock_guard<std::mutex> l(g_instanceLock);
        if (g_instance == nullptr)
            g_instance = new UIModeCtrl();
    }
    return g_instance;
}

// Deletes the controller under its lock.
void UIModeCtrl::DestroyInstance()
{
    std::lock_guard<std::mutex> l(g_instanceLock);
    delete g_instance;
    g_instance = nullptr;
}

UIModeCtrl::~UIModeCtrl() = default;

// "preferences.xml" in the data folder shared by all users.
std::wstring UIModeCtrl::PreferencesPath()
{
    return FileUtil::GetAllUsersFolder() + L"/preferences.xml";
}

// Keeps the frame maker.
long UIModeCtrl::Initialize(FrameFactory factory)
{
    plat::trace(L"UIModeCtrl::Initialize");
    if (!factory)
        return kFail;
    m_factory = std::move(factory);
    m_initialized = 1;
    return 0;
}

// A tab request opens the advanced frame; else the stored mode, and home when it cannot be asked.
long UIModeCtrl::showUI()
{
    if (m_initialized == 0)
        return kNotInitialized;
    if (!MasterTabManager::Instance()->GetRequestedTab().empty())
        return switchtoUI(kAdvanced, L"");
    int mode = 0;
    if (getStoredUserMode(&mode) == 0)
        return switchtoUI(mode, L"");
    switchtoUI(kHome, L"");
    return 0;
}

// Asks the preferences screen; its values run opposite to the mode numbers.
long UIModeCtrl::getStoredUserMode(int* out)
{
    if (m_initialized == 0)
        return kNotInitialized;
    if (out == nullptr)
        return kFail;
    *out = -1;
    std::vector<wchar_t> result(kPreferenceChars, 0);
    if (UIManager::Instance()->onExternalEvent(L"userpreferences.usermode", L"get", L"", result.data()) != 1)
        return kFail;
    result.back() = 0;
    std::wstring value(result.data());
    if (value == L"1")
        *out = kHome;
    else if (value == L"2")
        *out = kAdvanced;
    else
        getLastSelecteduimode(out);
    return 0;
}

// "1" is the advanced mode, anything else home.
long UIModeCtrl::getLastSelecteduimode(int* out)
{
    if (m_initialized == 0)
        return kNotInitialized;
    if (out == nullptr)
        return kFail;
    LoadFromConfig();
    *out = m_lastSaved == L"1" ? kAdvanced : kHome;
    return 0;
}

// Keeps the mode and writes the file in every case.
long UIModeCtrl::setLastSelecteduimode(int mode)
{
    if (m_initialized == 0)
        return kNotInitialized;
    long hr = 0;
    if (mode == kAdvanced) {
        m_lastSaved = L"1";
    } else if (mode == kHome) {
        m_lastSaved = L"2";
    } else {
        m_lastSaved = L"0";
        hr = kFail;
    }
    SetToConfig();
    return hr;
}

// The "value" of "/preferences/last_saved"; an unreadable file reads as "0", a missing element
// leaves the value as it was.
void UIModeCtrl::LoadFromConfig()
{
    plat::trace(L"UIModeCtrl::LoadFromConfig");
    plat::xml::ParseResult parsed = plat::xml::parseDocumentFile(plat::toUtf8(PreferencesPath()));
    if (!parsed) {
        m_lastSaved = L"0";
        return;
    }
    xmlNode* root = preferencesRoot(parsed);
    if (xmlNode* last = plat::xml::firstChildElement(root, "last_saved"))
        m_lastSaved = plat::fromUtf8(plat::xml::attributeOr(last, "value"));
}

// The file's "preferences" element with "last_saved" added or set; a new one when there is none.
std::wstring UIModeCtrl::ToXml()
{
    plat::trace(L"UIModeCtrl::ToXml");
    plat::xml::ParseResult parsed = plat::xml::parseDocumentFile(plat::toUtf8(PreferencesPath()));
    plat::xml::DocPtr fresh;
    xmlNode* root = preferencesRoot(parsed);
    if (root == nullptr) {
        fresh.reset(xmlNewDoc(plat::xml::xs("1.0")));
        root = xmlNewDocNode(fresh.get(), nullptr, plat::xml::xs("preferences"), nullptr);
        xmlDocSetRootElement(fresh.get(), root);
    }
    xmlNode* last = plat::xml::firstChildElement(root, "last_saved");
    if (last == nullptr)
        last = plat::xml::appendElement(root, "last_saved");
    plat::xml::setAttribute(last, "value", plat::toUtf8(m_lastSaved));
    return plat::fromUtf8(plat::xml::serializeNode(root));
}

// Saves ToXml as "preferences.xml"; the folder is not created here.
void UIModeCtrl::SetToConfig()
{
    plat::trace(L"UIModeCtrl::SetToConfig");
    plat::xml::ParseResult parsed = plat::xml::parseMemory(plat::toUtf8(ToXml()));
    std::string why;
    if (!parsed ||
        !plat::xml::saveFile(parsed.doc.get(), plat::toUtf8(PreferencesPath()), "UTF-8", false, &why))
        plat::trace(L"UIModeCtrl::SetToConfig: not saved: " + plat::fromUtf8(why));
}

// Shows the mode's frame, then tells the screens once the device list has loaded.
long UIModeCtrl::switchtoUI(int mode, const std::wstring& tab)
{
    plat::trace(L"UIModeCtrl::switchtoUI");
    if (m_initialized == 0)
        return kNotInitialized;
    if (mode == kAdvanced) {
        long hr = switchToAdvanced();
        long notified =
            Notify(L"UPDATE_DEVICE_STATUS_ADVANCED", L"REFRESH_FUNCTION_LIST", tab.empty() ? L"oldtab" : tab);
        return notified != 0 ? notified : hr;
    }
    if (mode == kHome) {
        long hr = switchToHome();
        long notified = Notify(L"REFRESH_FUNCTION_LIST_HOME", L"UPDATE_DEVICE_STATUS_HOME", L"0");
        return notified != 0 ? notified : hr;
    }
    UIManager::Instance()->ShowMessageBox(L"Invalide UI Mode", 0, nullptr);
    return kFail;
}

// Both notices, when the device list has loaded; one answering 0 gives E_FAIL.
long UIModeCtrl::Notify(const wchar_t* first, const wchar_t* second, const std::wstring& param)
{
    if (m_initialLoadDone && !m_initialLoadDone())
        return 0;
    UIManager* ui = UIManager::Instance();
    bool ok = ui->NotifyManager(first, param.c_str()) != 0;
    ok = ui->NotifyManager(second, param.c_str()) != 0 && ok;
    return ok ? 0 : kFail;
}

// The advanced frame.
long UIModeCtrl::switchToAdvanced()
{
    plat::trace(L"UIModeCtrl::switchToAdvanced");
    return SwitchTo(kAdvanced);
}

// The home frame.
long UIModeCtrl::switchToHome()
{
    plat::trace(L"UIModeCtrl::switchToHome");
    return SwitchTo(kHome);
}

// Shows the main window when it is the mode's frame; else hides the other and shows this one.
long UIModeCtrl::SwitchTo(int mode)
{
    if (m_initialized == 0)
        return kNotInitialized;
    std::unique_ptr<IModeFrame>& own = mode == kAdvanced ? m_advancedFrame : m_homeFrame;
    std::unique_ptr<IModeFrame>& other = mode == kAdvanced ? m_homeFrame : m_advancedFrame;
    if (m_mainMode == mode && own) {
        own->Show();
        return 0;
    }
    if (m_mainMode != 0 && other)
        other->Hide();
    if (IModeFrame* frame = GetFrame(mode))
        frame->Show();
    return 0;
}

// The existing frame, or a new one.
UIModeCtrl::IModeFrame* UIModeCtrl::GetFrame(int mode)
{
    if (mode != kAdvanced && mode != kHome)
        return nullptr;
    std::unique_ptr<IModeFrame>& frame = mode == kAdvanced ? m_advancedFrame : m_homeFrame;
    if (frame) {
        m_mainMode = mode;
        return frame.get();
    }
    return CreateFrame(mode) == 0 ? frame.get() : nullptr;
}

// Makes the frame; a failure is reported to the user.
long UIModeCtrl::CreateFrame(int mode)
{
    if (m_initialized == 0)
        return kNotInitialized;
    if (mode != kAdvanced && mode != kHome)
        return kNotAvailable;
    std::unique_ptr<IModeFrame> frame = m_factory(mode);
    if (!frame) {
        UIManager::Instance()->ShowMessageBox(L"Failed to create empty document.", 0, nullptr);
        return kNotAvailable;
    }
    (mode == kAdvanced ? m_advancedFrame : m_homeFrame) = std::move(frame);
    m_mainMode = mode;
    return 0;
}

// Keeps the device list's first-load question.
void UIModeCtrl::SetInitialLoadCheck(std::function<bool()> check)
{
    m_initialLoadDone = std::move(check);
}
