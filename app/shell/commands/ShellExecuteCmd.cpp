#include "commands/ShellExecuteCmd.h"

#include <filesystem>
#include <memory>
#include <system_error>

#include <unistd.h>

#include "commands/MacroParams.h"
#include "commands/PathResolver.h"
#include "common/FunctionTrace.h"
#include "common/LogComponent.h"
#include "launch/OpenerWatch.h"
#include "launch/ProgramLaunch.h"
#include "localization/ILocalize.h"
#include "plat/env.h"
#include "plat/process.h"
#include "plat/text.h"
#include "uimanager/IUIManagerServices.h"

namespace fs = std::filesystem;

const std::wstring ShellExecuteCmd::kName = L"ShellExecute";

namespace {

constexpr int kFileNotFound = 2;
constexpr int kPathNotFound = 3;
constexpr unsigned kWarningOk = 0x30;

// The text split into arguments, each with its environment variables and then its macros expanded.
std::vector<std::wstring> arguments(const std::wstring* text, const MacroParams& macros)
{
    std::vector<std::wstring> args;
    if (text != nullptr)
        for (const std::wstring& arg : plat::splitCommandLine(*text))
            args.push_back(macros.Expand(plat::expandEnvironment(arg)));
    return args;
}

// Whether any argument holds a control character.
bool hasControl(const std::vector<std::wstring>& args)
{
    for (const std::wstring& a : args)
        for (wchar_t c : a)
            if (c < 0x20 || c == 0x7F)
                return true;
    return false;
}

// The path with "\" made "/".
std::wstring slashed(std::wstring path)
{
    for (wchar_t& c : path)
        if (c == L'\\')
            c = L'/';
    return path;
}

// Whether the text names a link rather than a file.
bool isLink(const std::wstring& target)
{
    return target.find(L"://") != std::wstring::npos || target.starts_with(L"mailto:");
}

// Whether the path is a regular file this user may run.
bool isProgram(const fs::path& path)
{
    std::error_code ec;
    return fs::is_regular_file(path, ec) && ::access(path.c_str(), X_OK) == 0;
}

// Starts the program with the arguments; the shell-style code.
int start(const std::wstring& program, const std::vector<std::wstring>& args, const std::wstring& folder)
{
    return ProgramLaunch::Start(plat::toUtf8(program), args, plat::toUtf8(folder)) ? ShellExecuteCmd::kStarted
                                                                                   : kFileNotFound;
}

// Hands the target to the desktop's opener, in the folder; the shell-style code.
int openWithDesktop(const std::wstring& target, const std::wstring& folder)
{
    std::unique_ptr<plat::Process> opener =
        ProgramLaunch::StartOpener(plat::toUtf8(target), plat::toUtf8(folder));
    if (!opener)
        return kFileNotFound;
    // A failure the opener reports later is told on the GUI thread; nothing here waits for it.
    OpenerWatch::Watch(std::move(opener), target, nullptr, [](std::wstring text) {
        if (ILocalize* localize = IUIManagerServices::Instance()->GetLocalize()) {
            std::wstring localized;
            if (localize->GetLocalizedString(text, localized) && !localized.empty())
                text = localized;
        }
        IUIManagerServices::Instance()->ShowMessageBox(text, kWarningOk, nullptr);
    });
    return ShellExecuteCmd::kStarted;
}

} // namespace

// Registers the action.
ShellExecuteCmd::ShellExecuteCmd() : RegisteredAction(kName) {}

// Works out folder, file, parameters and working folder, starts or opens it, and warns on failure.
bool ShellExecuteCmd::execute(std::wstring actionId, std::map<std::wstring, std::wstring>* params)
{
    FunctionTrace trace(g_pLogger, &g_logCompUiFramework, L"ShellExecuteCmd::execute");
    if (!IsOwnId(actionId) || params == nullptr)
        return false;
    MacroParams macros;
    if (const std::wstring* m = Param(params, L"macroparams"))
        macros.Parse(*m);
    std::wstring folder;
    for (const auto& [name, value] : *params) {
        std::wstring resolved;
        if (PathResolver::Instance()->Resolve(name, value, &macros, &resolved)) {
            folder = resolved;
            break;
        }
    }
    std::vector<std::wstring> file = arguments(Param(params, L"commandline"), macros);
    std::vector<std::wstring> parameters = arguments(Param(params, L"parameter"), macros);
    if (!folder.empty()) {
        std::wstring prefix = folder.back() == L'\\' || folder.back() == L'/' ? folder : folder + L"\\";
        if (!file.empty())
            file[0] = prefix + file[0];
        else if (!parameters.empty())
            parameters[0] = prefix + parameters[0];
        else
            file.push_back(folder);
    }
    std::wstring directory;
    if (!file.empty()) {
        std::size_t slash = file[0].find_last_of(L"\\/");
        if (slash != std::wstring::npos)
            directory = file[0].substr(0, slash);
    } else {
        file.swap(parameters);
    }
    trace.Log(L"file name = '" + plat::joinCommandLine(file) + L"'.");
    trace.Log(L"parameter = '" + plat::joinCommandLine(parameters) + L"'.");
    trace.Log(L"directory = '" + directory + L"'.");
    int code = file.empty() ? kPathNotFound : ShellOpen(file, parameters, directory);
    trace.Log(L"return code = '" + std::to_wstring(code) + L"'.");
    if (code > 32) {
        trace.LogReturnValue(L"TRUE");
        return true;
    }
    std::wstring text = L"Unable to launch application. Please install the application properly.";
    std::wstring localized;
    if (ILocalize* localize = IUIManagerServices::Instance()->GetLocalize())
        if (localize->GetLocalizedString(text, localized) && !localized.empty())
            text = localized;
    IUIManagerServices::Instance()->ShowMessageBox(text, kWarningOk, nullptr);
    trace.LogReturnValue(L"FALSE");
    return false;
}

// Runs a program directly, or hands a document, folder or link to the desktop's opener.
int ShellExecuteCmd::ShellOpen(std::vector<std::wstring> file, const std::vector<std::wstring>& parameters,
                               const std::wstring& folder)
{
    if (file.empty() || file[0].empty())
        return kPathNotFound;
    if (hasControl(file) || hasControl(parameters) || hasControl({folder}))
        return kFileNotFound;
    std::wstring target = isLink(file[0]) ? file[0] : slashed(file[0]);
    std::wstring directory = slashed(folder);
    std::vector<std::wstring> args(file.begin() + 1, file.end());
    args.insert(args.end(), parameters.begin(), parameters.end());
    if (isLink(target))
        return openWithDesktop(target, L"");
    fs::path path(plat::toUtf8(target));
    bool bare = target.find(L'/') == std::wstring::npos;
    fs::path local = bare && !directory.empty() ? fs::path(plat::toUtf8(directory)) / path : path;
    std::error_code ec;
    if (isProgram(local))
        return start(plat::fromUtf8(local.string()), args, directory);
    if (fs::exists(local, ec))
        return openWithDesktop(plat::fromUtf8((local.is_relative() ? "." / local : local).string()),
                               directory);
    return bare ? start(target, args, directory) : kFileNotFound;
}
