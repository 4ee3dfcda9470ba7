// The manager's start: the command line, the single instance and the hand-over to a running one.
#include "COldwatchApp.h"

#include <algorithm>
#include <system_error>

#include "CDataManager.h"
#include "CDefPrnNameMgr.h"
#include "CMainFrame.h"
#include "Oldwatch.h"
#include "plat/msgloop.h"
#include "plat/text.h"
#include "plat/trace.h"

namespace oldwatch {
namespace {

COldwatchApp* g_app = nullptr;

// Whether a name from the command line can name a data file beside the program.
bool isPlainName(const std::wstring& name)
{
    return !name.empty() && name != L"." && name != L".." && name.find(L'/') == std::wstring::npos;
}

} // namespace

COldwatchApp* App()
{
    return g_app;
}

COldwatchApp::COldwatchApp() : m_executable(ProgramFolder() / "Oldwatch")
{
    g_app = this;
}

COldwatchApp::~COldwatchApp()
{
    m_frame.reset();
    ReleaseMutex();
    if (g_app == this)
        g_app = nullptr;
}

// argv[0] is this program when it names no absolute path or the executable itself.
COldwatchApp::CommandLine COldwatchApp::CommandLineOf(int argc, char** argv,
                                                      const std::filesystem::path& executable)
{
    CommandLine line;
    const std::string first = argc > 0 && argv[0] != nullptr ? argv[0] : "";
    std::error_code ec;
    const bool namesThis = first.empty() || first.front() != '/' || first == executable.string() ||
                           std::filesystem::equivalent(first, executable, ec);
    if (namesThis) {
        std::wstring name = plat::fromUtf8(executable.filename().string());
        if (name.size() < 4 || plat::toLowerAscii(std::wstring_view(name).substr(name.size() - 4)) != L".exe")
            name += L".exe";
        line.full = L"\"" + plat::fromUtf8(executable.parent_path().string()) + L"\\" + name + L"\"";
    } else {
        line.full = plat::fromUtf8(first);
    }
    for (int i = 1; i < argc; ++i) {
        if (!line.arguments.empty())
            line.arguments += L' ';
        line.arguments += plat::fromUtf8(argv[i] != nullptr ? argv[i] : "");
    }
    if (!line.arguments.empty())
        line.full += L" " + line.arguments;
    return line;
}

// "/", the program name, a blank, one character and the pipe name.
BOOL COldwatchApp::GetInfoFromCommanLine(const std::wstring& full)
{
    if (full.empty() || full.front() != L'/')
        return FALSE;
    const std::size_t blank = full.find(L' ');
    if (blank == std::wstring::npos)
        return FALSE;
    if (blank + 1 < full.size() && full[blank + 1] == L'%')
        return FALSE;
    m_programName = full.substr(1, blank - 1);
    m_pipeName = blank + 2 <= full.size() ? full.substr(blank + 2) : std::wstring();
    return !m_programName.empty() && !m_pipeName.empty();
}

// Zero-filled, then the two names cut to their fields.
void COldwatchApp::FillHandOver()
{
    std::fill(m_handOver.begin(), m_handOver.end(), u'\0');
    const std::u16string pipe = plat::toUtf16(m_pipeName);
    const std::u16string program = plat::toUtf16(m_programName);
    std::copy_n(pipe.begin(), std::min(pipe.size(), kPipeUnits - 1), m_handOver.begin());
    std::copy_n(program.begin(), std::min(program.size(), kProgramUnits - 1),
                m_handOver.begin() + kPipeUnits);
}

// The model between the first "%" and the next as record 2100, else the open command.
void COldwatchApp::LaunchGlintpad(const plat::bus::FoundWindow& window, const std::wstring& parameter)
{
    const std::size_t first = parameter.find(L'%');
    const std::size_t second = first == std::wstring::npos ? first : parameter.find(L'%', first + 1);
    if (second == std::wstring::npos) {
        plat::bus::sendTo(window, plat::WM_COMMAND, kCommandOpen, 0);
        return;
    }
    std::u16string field(kModelUnits, u'\0');
    const std::u16string model = plat::toUtf16(parameter.substr(first + 1, second - first - 1));
    std::copy_n(model.begin(), std::min(model.size(), kModelUnits - 1), field.begin());
    plat::bus::copyDataTo(window, kRecordModel, field.data(),
                          static_cast<DWORD>(field.size() * sizeof(char16_t)));
}

// The steps of the start, each failure ending it silently.
BOOL COldwatchApp::InitInstance(const CommandLine& line)
{
    const std::wstring& full = line.full;
    const std::size_t lastBackslash = full.rfind(L'\\');
    const std::wstring source = lastBackslash == std::wstring::npos ? full : full.substr(lastBackslash + 1);
    const std::size_t slash = line.arguments.find(L'/');
    const std::size_t dot = source.find(L'.');
    if (slash == std::wstring::npos && dot == std::wstring::npos)
        return FALSE;
    if (slash != std::wstring::npos) {
        if (GetInfoFromCommanLine(full))
            FillHandOver();
        m_parameter = plat::toLower(std::wstring_view(line.arguments).substr(slash + 1));
    }
    const std::wstring baseName = dot != std::wstring::npos ? source.substr(0, dot) : m_programName;
    if (!isPlainName(baseName)) {
        plat::trace("Oldwatch: no data file can be named by " + plat::toUtf8(baseName));
        return FALSE;
    }
    m_dataFilePath = plat::fromUtf8((m_executable.parent_path() / plat::toUtf8(baseName + L".dat")).string());
    std::error_code ec;
    if (!std::filesystem::is_regular_file(plat::toUtf8(m_dataFilePath), ec)) {
        ReportMissing("data file", m_dataFilePath);
        return FALSE;
    }
    if (!ReadDataFile())
        return FALSE; // said by ReadDataFile
    MigrateNotifySettings();
    const plat::bus::FoundWindow running = plat::bus::findWindow(m_className, m_className);
    if (!m_parameter.empty()) {
        if (m_parameter == L"langmon")
            return FALSE;
        if (m_parameter.find(L"pipe") != std::wstring::npos && !running)
            return FALSE;
    }
    if (running) {
        if (m_parameter.find(L"glintpad") != std::wstring::npos)
            LaunchGlintpad(running, m_parameter);
        else if (!m_parameter.empty() && !m_pipeName.empty() && !m_programName.empty())
            plat::bus::copyDataTo(running, kRecordHandOver, m_handOver.data(),
                                  static_cast<DWORD>(m_handOver.size() * sizeof(char16_t)));
        return FALSE;
    }
    if (m_mutex.create(m_className, true) != ERROR_SUCCESS || m_mutex.alreadyExisted()) {
        m_mutex.close();
        return FALSE;
    }
    m_ownsMutex = true;
    return StartManager();
}

// The printers and their default, the model's data (or the fatal error without a printer).
BOOL COldwatchApp::StartManager()
{
    gDefPrnMgr.SetRegistryKey(m_productKey);
    gDefPrnMgr.LoadUnsupportedModelList();
    gDefPrnMgr.LoadLastPrintModel();
    gDefPrnMgr.Refresh();
    gDataMgr.SetProductKey(m_productKey);
    if (gDefPrnMgr.IsValid()) {
        gDataMgr.SetCustomDirectory(m_productKey, gDefPrnMgr.GetDefaultModelName());
        gDataMgr.Initialize();
        gDefPrnMgr.Refresh();
    } else {
        gDataMgr.SetFatalError(1);
    }
    plat::serveWindowsOnQtLoop();
    m_frame = std::make_unique<CMainFrame>(m_makeParts ? m_makeParts() : DefaultFrameParts());
    if (!m_frame->CreateFrame())
        return FALSE;
    if (m_parameter.find(L"glintpad") != std::wstring::npos)
        if (const plat::bus::FoundWindow self = plat::bus::findWindow(m_className, m_className))
            LaunchGlintpad(self, m_parameter);
    return TRUE;
}

void COldwatchApp::ReleaseMutex()
{
    if (!m_ownsMutex)
        return;
    m_mutex.release();
    m_mutex.close();
    m_ownsMutex = false;
}

} // namespace oldwatch
