#include "LogScriptError.h"

#include "common/FileUtil.h"
#include "common/Singleton.h"
#include "common/StringUtil.h"
#include "common/XmlText.h"
#include "plat/text.h"
#include "plat/trace.h"
#include "plat/xml.h"
#include "uimanager/IUIManager.h"

#include <cstring>
#include <ctime>
#include <cwchar>
#include <filesystem>
#include <fstream>

namespace fs = std::filesystem;

namespace QVR::ScriptError {

namespace {

// Files of the page folder that hold secrets: never copied into a snapshot.
bool secretFile(const fs::path& p)
{
    return p.filename() == "cred.xml";
}

// Copies the page folder into the snapshot, leaving out the secrets.
void copyPages(const fs::path& from, const fs::path& to)
{
    std::error_code ec;
    if (!fs::is_directory(from, ec))
        return;
    fs::create_directories(to, ec);
    for (auto it = fs::recursive_directory_iterator(from, fs::directory_options::skip_permission_denied, ec);
         !ec && it != fs::recursive_directory_iterator(); it.increment(ec)) {
        const fs::path target = to / fs::relative(it->path(), from, ec);
        if (it->is_symlink(ec))
            continue;
        if (it->is_directory(ec))
            fs::create_directories(target, ec);
        else if (it->is_regular_file(ec) && !secretFile(it->path()))
            fs::copy_file(it->path(), target, fs::copy_options::overwrite_existing, ec);
    }
}

// Appends an element with the text (none when empty) to the parent.
void appendChild(xmlNode* parent, const char* name, const std::wstring& text)
{
    xmlNode* n = plat::xml::appendElement(parent, name);
    if (!text.empty())
        xmlNodeAddContent(n, plat::xml::xs(plat::toUtf8(text).c_str()));
}

} // namespace

// The instance, made once under its own lock.
LogScriptError* LogScriptError::Instance()
{
    return Singleton<LogScriptError>::Instance();
}

// Deletes the instance under the same lock.
void LogScriptError::DestroyInstance()
{
    Singleton<LogScriptError>::DestroyInstance();
}

// Writes no page.
int LogScriptError::initialize(const wchar_t*, wchar_t*)
{
    return 1;
}

// Keeps the UI manager and registers "log_script_error" with it.
int LogScriptError::initLogicClass(IUIManager* manager)
{
    m_uiManager = manager;
    if (manager != nullptr)
        manager->RegisterLogicClass(L"log_script_error", this);
    return 1;
}

// Unregisters "log_script_error".
int LogScriptError::unInitLogicClass()
{
    if (m_uiManager != nullptr)
        m_uiManager->UnRegisterLogicClass(L"log_script_error");
    return 1;
}

// Nothing to do.
int LogScriptError::OnShow(const wchar_t*, wchar_t*)
{
    return 1;
}

// Nothing to do.
int LogScriptError::OnHide(const wchar_t*, wchar_t*)
{
    return 1;
}

// "is_special_char" tests the data; every other event is a script error at that location.
int LogScriptError::OnEvent(const wchar_t*, const wchar_t* szEvent, const wchar_t* szData, wchar_t* result)
{
    const std::wstring event = szEvent != nullptr ? szEvent : L"";
    const wchar_t* answer = L"FALSE";
    if (event == L"is_special_char") {
        if (szData != nullptr && StringUtil::HasInvalidChar(szData))
            answer = L"TRUE";
    } else {
        LogError(event, szData != nullptr ? szData : L"");
    }
    if (result != nullptr)
        std::wcscpy(result, answer);
    return 1;
}

// "UIScripts_MM_DD_YY_HH_MM_SS".
std::wstring LogScriptError::SnapshotName(const std::tm& local)
{
    wchar_t name[64];
    std::swprintf(name, 64, L"UIScripts_%02d_%02d_%02d_%02d_%02d_%02d", local.tm_mon + 1, local.tm_mday,
                  local.tm_year % 100, local.tm_hour, local.tm_min, local.tm_sec);
    return name;
}

// The snapshot, the record in Errors.xml and the message naming the log folder.
void LogScriptError::LogError(const std::wstring& location, const std::wstring& data)
{
    std::wstring message, line;
    XmlText::GetTagValue(data, L"error_message", message);
    XmlText::GetTagValue(data, L"line_number", line);
    std::size_t slash = location.rfind(L'/');
    std::wstring file = slash == std::wstring::npos ? location : location.substr(slash + 1);

    const fs::path data_ = plat::toUtf8(FileUtil::GetAllUsersFolder());
    const fs::path logFolder = data_ / "scriptLog";
    std::error_code ec;
    fs::create_directories(logFolder, ec);
    std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    const fs::path snapshot = logFolder / plat::toUtf8(SnapshotName(local));
    copyPages(data_ / "UIScripts", snapshot);

    const fs::path errors = logFolder / "Errors.xml";
    if (!fs::exists(errors, ec)) {
        fs::create_directories(errors.parent_path(), ec);
        std::ofstream(errors, std::ios::binary)
            << "<?xml version=\"1.0\" encoding=\"utf-8\"?><Errors></Errors>";
    }
    plat::xml::ParseResult doc = plat::xml::parseFile(errors);
    if (doc) {
        if (xmlNode* root = plat::xml::selectSingle(doc.doc.get(), "/Errors")) {
            xmlNode* error = plat::xml::appendElement(root, "error");
            appendChild(error, "error_folder", plat::fromUtf8(snapshot.string()));
            appendChild(error, "error_description", message);
            appendChild(error, "error_line_num", line);
            appendChild(error, "error_file", file);
        }
        if (!plat::xml::saveFile(doc.doc.get(), errors, "utf-8"))
            plat::trace(L"LogScriptError: Errors.xml could not be saved");
    }
    if (m_uiManager != nullptr)
        m_uiManager->ShowMessageBoxLocalisedWithTags(
            L"A error has occured. Wex may or may not work as intended.A log has been taken at the following "
            L"location:\n ^[LOCATION]^",
            L"^[LOCATION]^", (L"^[" + plat::fromUtf8(logFolder.string()) + L"]^").c_str(), 0x10, nullptr);
}

} // namespace QVR::ScriptError
