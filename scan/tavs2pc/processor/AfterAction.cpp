// What happens to a job's files once they are saved: the completion notice or the mail through the
// notification program, or opening them in an office application, the office suite's launcher, the
// profile's application or the desktop's application for them.
#include "S2PCScanProcessor.h"

#include "LangTexts.h"
#include "LocalizedTexts.h"
#include "ProgramFolder.h"
#include "TavS2PCLog.h"

#include <launch/OpenerWatch.h>
#include <plat/clock.h>
#include <plat/folders.h>
#include <plat/library.h>
#include <plat/pendingdelete.h>
#include <plat/process.h>
#include <plat/registry.h>
#include <plat/sharedfile.h>
#include <plat/text.h>
#include <plat/trace.h>

#include <cctype>
#include <cerrno>
#include <filesystem>

namespace fs = std::filesystem;

namespace {

constexpr const char* kPingback = "Pingback.exe";
constexpr const char* kOfficeHelper = "ORVELOLE.so";
constexpr const wchar_t* kLauncherKey = L"Software\\Microsoft\\Windows\\CurrentVersion\\App Paths\\MiboOCmdLauncher.exe";
constexpr const char* kAttachments = "TavS2PC_Mail_Attachments-";
constexpr const char* kPathMacro = "[IMG::PATH]";

std::string u8(const std::wstring& text)
{
    return plat::toUtf8(text);
}

std::string Upper(std::string text)
{
    return plat::toUpperAscii(text);
}

// The office helper's codes for an upper-cased application name; false for another name.
bool OfficeCodes(const std::string& name, int& first, int& last)
{
    if (name == "MICROSOFT WORD")
        first = 1, last = 2;
    else if (name == "MICROSOFT EXCEL")
        first = 2, last = 3;
    else if (name == "MICROSOFT POWERPOINT")
        first = 3, last = 2;
    else
        return false;
    return true;
}

// Every macro in the text replaced by the path.
std::string ReplaceMacro(std::string text, const std::string& path)
{
    for (std::size_t at = text.find(kPathMacro); at != std::string::npos;
         at = text.find(kPathMacro, at + path.size()))
        text.replace(at, std::char_traits<char>::length(kPathMacro), path);
    return text;
}

// Starts a program with its arguments; true once it runs.
bool StartProgram(const fs::path& program, const std::vector<std::string>& arguments, int* error = nullptr)
{
    plat::Process process;
    const bool started = process.start(program, arguments);
    if (error)
        *error = started ? 0 : process.error();
    return started;
}

} // namespace

// The destination folder and the name.
std::wstring CS2PCScanProcessor::FullPath(const std::wstring& name) const
{
    return m_tcDestinationPath + L"/" + name;
}

// The notification program beside ours.
bool CS2PCScanProcessor::StartPingback(const std::vector<std::string>& arguments)
{
    int error = 0;
    const bool started = StartProgram(s2pc::ProgramFolder() / kPingback, arguments, &error);
    errno = error;
    return started;
}

// Each file handed to the desktop's opener in turn, none waited for; a file the opener could not
// open (or an opener that did not start) is told in a notice on the save folder, as the job's other
// notices are. The notice needs nothing of the processor, which may be gone by then.
void CS2PCScanProcessor::OpenWithDefault(const std::vector<std::wstring>& files)
{
    const std::string folder = u8(m_tcDestinationPath);
    const fs::path pingback = s2pc::ProgramFolder() / kPingback;
    const auto tell = [folder, pingback](const std::wstring& text) {
        S2PC_TRACE("After Execute : %s\n", u8(text).c_str());
        if (!StartProgram(pingback, {"/f", folder, "/m", u8(text), "/w", "0"}))
            S2PC_TRACE("Notification failed: LastError:%ld[0x%x]", static_cast<long>(errno),
                       static_cast<unsigned>(errno));
    };
    for (const std::wstring& file : files) {
        const std::string path = u8(FullPath(file));
        S2PC_TRACE("Execute : szSourceFiles.push_back(%s)\n", path.c_str());
        if (!OpenerWatch::Open(path, nullptr, tell)) {
            S2PC_TRACE("After Execute : Return Code(%d)\n", 31);
            tell(OpenerWatch::FailureText(plat::fromUtf8(path)));
        }
    }
}

// Notice, mail, or opening by the profile's application.
void CS2PCScanProcessor::DoAfterAction(std::vector<std::wstring> srcFiles, bool scanFailed)
{
    S2PC_METHOD_TRACE();
    S2PC_TRACE("CS2PCScanProcessor::DoAfterAction: srcFiles.size(%d)\n", static_cast<int>(srcFiles.size()));
    if (srcFiles.empty() || !m_pXMLProtocol)
        return;
    const std::wstring last = FullPath(srcFiles.back());
    if (!IsReadableFile(last))
        S2PC_ERROR("CS2PCScanProcessor::DoAfterAction: File open failed! ; File : %s", u8(last).c_str());

    SXMLProtocolHelper::IScanXMLProtocol& profile = *m_pXMLProtocol;
    const int notify = profile.getNotification(m_nProfileIdx);
    S2PC_TRACE("CS2PCScanProcessor::DoAfterAction: Notification Type (%d) \n", notify);
    // Files that went to the documents folder in place of the profile's are told whatever the
    // notice setting: the user would look for them in the profile's folder.
    std::wstring moved;
    if (!m_unusedFolder.empty()) {
        moved = s2pc::GetIniString(s2pctexts::LanguageFile(), L"ScanToPC", L"S2PCFOLDERUNUSED",
                                   L"The profile's folder %s could not be used: the pages were saved in %s.");
        for (const std::wstring& path : {m_unusedFolder, m_tcDestinationPath})
            if (const std::size_t at = moved.find(L"%s"); at != std::wstring::npos)
                moved.replace(at, 2, path);
    }
    // So is a text that could not be read.
    if (!m_jobNote.empty())
        moved += (moved.empty() ? L"" : L"\n") + m_jobNote;
    if ((!notify || scanFailed) && !moved.empty()) {
        const std::vector<std::string> arguments = {"/f", u8(m_tcDestinationPath), "/m", u8(moved), "/w", "0"};
        if (!StartPingback(arguments))
            S2PC_TRACE("Notification failed: LastError:%ld[0x%x]", static_cast<long>(errno),
                       static_cast<unsigned>(errno));
    }
    if (scanFailed)
        return;
    if (notify) {
        // A scan the scanner ended early is never told complete.
        std::wstring message =
            m_stopped ? moved
                      : s2pc::GetIniString(s2pctexts::LanguageFile(), L"ScanToPC", L"S2PCMSG",
                                           L"Complete Receiving\nClick to open the save location");
        if (!moved.empty() && !m_stopped)
            message += L"\n" + moved;
        const std::vector<std::string> arguments = {"/f", u8(m_tcDestinationPath), "/m", u8(message), "/w", "0"};
        S2PC_TRACE("Notification : %s",
                   plat::joinCommandLine(std::vector<std::string>{(s2pc::ProgramFolder() / kPingback).string()})
                       .append(" ")
                       .append(plat::joinCommandLine(arguments))
                       .c_str());
        if (StartPingback(arguments))
            S2PC_TRACE("Notification succeed");
        else
            S2PC_TRACE("Notification failed: LastError:%ld[0x%x]", static_cast<long>(errno),
                       static_cast<unsigned>(errno));
        return;
    }
    if (profile.getToEmail(m_nProfileIdx)) {
        S2PC_TRACE(": Email Proccessing...");
        SendEmailNotification(srcFiles);
        return;
    }

    std::string appId = profile.getApplication(m_nProfileIdx);
    if (profile.getAfterActionType(m_nProfileIdx) == "NONE") {
        const std::string name = Upper(profile.getAppName(m_nProfileIdx));
        S2PC_TRACE("cLinkApp(%s)", name.c_str());
        int first = 0, lastCode = 0;
        if (OfficeCodes(name, first, lastCode) && profile.getFileType(m_nProfileIdx).rfind("FORMAT_BMP", 0) == 0) {
            std::vector<std::string> paths;
            for (const std::wstring& file : srcFiles)
                paths.push_back(plat::toCodePage(FullPath(file)));
            std::vector<const char*> table;
            for (const std::string& p : paths)
                table.push_back(p.c_str());
            plat::SharedLibrary helper(plat::locateLibrary(plat::fromUtf8(kOfficeHelper), s2pc::ProgramFolder()));
            using Fn = int (*)(int, const char**, int, int, int);
            if (auto myOffice = helper ? helper.function<Fn>("MyOffice2") : nullptr)
                myOffice(first, table.data(), static_cast<int>(table.size()), 0, lastCode);
            else
                S2PC_ERROR("%s: MyOffice2 missing", kOfficeHelper);
            return;
        }
        if (name == "BRISKO")
            return;
        if (name == "BRISKO OFFICE") {
            plat::RegKey key;
            if (key.open(HKEY_LOCAL_MACHINE, kLauncherKey, KEY_QUERY_VALUE) != 0) {
                S2PC_TRACE("Get MiboO Path from Reg\n");
                return;
            }
            const std::optional<std::wstring> launcher = key.getString(L"");
            if (!launcher || launcher->empty())
                return;
            for (const std::wstring& file : srcFiles) {
                const std::vector<std::string> arguments = {"cmd=5", u8(FullPath(file))};
                S2PC_TRACE("Execute : %s %s", u8(*launcher).c_str(), plat::joinCommandLine(arguments).c_str());
                StartProgram(u8(*launcher), arguments);
            }
            return;
        }
        const std::string program = profile.getAppExePath(appId);
        if (program.empty()) {
            if (Upper(appId).find("DEFAULT") != std::string::npos)
                OpenWithDefault(srcFiles);
            return;
        }
        S2PC_TRACE("Execute : exe file path (%s)\n", program.c_str());
        for (const std::wstring& file : srcFiles) {
            // The template is split into arguments first; the path goes into each one whole.
            std::vector<std::string> arguments;
            for (const std::string& each : plat::splitCommandLine(profile.getAppExeParam(appId)))
                arguments.push_back(ReplaceMacro(each, u8(FullPath(file))));
            S2PC_TRACE("Execute : szSourceFiles.push_back(%s)\n", plat::joinCommandLine(arguments).c_str());
            StartProgram(fs::path(u8(plat::fromCodePage(program))), arguments);
        }
        return;
    }
    if (Upper(appId).find("DEFAULT") != std::string::npos)
        OpenWithDefault(srcFiles);
    else
        S2PC_TRACE("Execute : MAC + %s \n", appId.c_str());
}

// The attachment list under a name of its own in the user's private runtime folder, which no other
// user can make or read, and the notification program's mail form naming it.
int CS2PCScanProcessor::SendEmailNotification(std::vector<std::wstring>& srcFiles)
{
    S2PC_METHOD_TRACE();
    std::wstring text = L"\xFEFF";
    for (const std::wstring& file : srcFiles)
        text += FullPath(file) + L"\r\n";
    const std::string bytes = plat::toUtf16LeBytes(text);
    fs::path folder;
    try {
        folder = plat::runtimeDir();
    } catch (const std::exception& e) {
        S2PC_TRACE("CS2PCScanProcessor::SendEmailNotification: no private folder for the attachments: %s", e.what());
        return 0;
    }
    plat::SharedFile list;
    if (!list.createUnique(folder, kAttachments) || !list.writeAt(0, bytes.data(), bytes.size()) || !list.flush()) {
        S2PC_TRACE("CS2PCScanProcessor::SendEmailNotification: Attachments write fail");
        return 0;
    }
    S2PC_TRACE("CS2PCScanProcessor::SendEmailNotification: Attachments written to %s", list.path().c_str());
    const std::string option = "/EmailNotify=" + list.path().string();
    S2PC_TRACE("CS2PCScanProcessor::SendEmailNotification: Email Notification : %s",
               plat::joinCommandLine(std::vector<std::string>{(s2pc::ProgramFolder() / kPingback).string(), option})
                   .c_str());
    ReleaseMailList();
    if (!m_mailer.start(s2pc::ProgramFolder() / kPingback, {option})) {
        S2PC_TRACE(
            "CS2PCScanProcessor::SendEmailNotification: Email Notification failed!, lasterror=%ld[0x%x]",
            static_cast<long>(m_mailer.error()), static_cast<unsigned>(m_mailer.error()));
        std::error_code ec;
        fs::remove(list.path(), ec);
        return 0;
    }
    // The list goes once the mail program ended, or at the next run when it still runs at this one's end.
    m_mailList = list.path();
    plat::deleteAtRestart(m_mailList);
    S2PC_TRACE("CS2PCScanProcessor::SendEmailNotification: Email Notification sent");
    return 1;
}

void CS2PCScanProcessor::ReleaseMailList()
{
    if (m_mailList.empty() || m_mailer.running())
        return;
    std::error_code ec;
    fs::remove(m_mailList, ec);
    m_mailList.clear();
}

// Up to ten looks, 500 ms apart, for the file.
int CS2PCScanProcessor::IsReadableFile(std::wstring strSrcFileFullPathName)
{
    const fs::path path(u8(strSrcFileFullPathName));
    for (int i = 0; i < 10; ++i) {
        plat::tracef("CS2PCScanProcessor::IsReadableFile : Attempt: i=%d", i);
        std::error_code ec;
        if (fs::exists(path, ec)) {
            plat::tracef("CS2PCScanProcessor::IsReadableFile : file strSrcFileFullPathName : %s Exists!",
                         path.c_str());
            return 1;
        }
        plat::tracef("CS2PCScanProcessor::IsReadableFile : Failed Attempt: i=%d", i);
        plat::sleepMs(500);
    }
    return 0;
}
