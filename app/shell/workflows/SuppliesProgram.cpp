#include "workflows/SuppliesProgram.h"

#include "UIManager.h"
#include "common/DeviceData.h"
#include "common/FileUtil.h"
#include "launch/ProgramLaunch.h"
#include "plat/env.h"
#include "plat/text.h"
#include "plat/trace.h"
#include "uimanager/IUIManager.h"

namespace fs = std::filesystem;

// A bare name goes to the program folder; a path has its macros expanded and "\" made "/". Only the
// configured file name (letter case aside) inside the program folder itself is admitted.
bool SuppliesProgram::Resolve(IUIManager* ui, const std::wstring& named, fs::path& program)
{
    if (named.empty())
        return false;
    const fs::path folder = ProgramFolder(ui);
    fs::path path;
    if (named.find_first_of(L"/\\") == std::wstring::npos) {
        path = folder / plat::toUtf8(named);
    } else {
        std::wstring expanded = plat::expandEnvironment(named, 260);
        for (wchar_t& c : expanded)
            if (c == L'\\')
                c = L'/';
        path = plat::toUtf8(expanded);
    }
    std::wstring configured;
    if (ui != nullptr)
        ui->GetOemProperty(L"oem.paths.apppaths.properties.ordersupplies_exe_name", configured);
    std::error_code ec;
    const bool allowed =
        !configured.empty() &&
        plat::toLower(plat::fromUtf8(path.filename().string())) == plat::toLower(configured) &&
        fs::weakly_canonical(path.parent_path(), ec) == fs::weakly_canonical(folder, ec);
    if (!allowed) {
        plat::trace(L"SuppliesProgram: not the configured supplies program: " + named);
        return false;
    }
    program = path;
    return true;
}

// The UI manager's program folder, or the module's folder.
fs::path SuppliesProgram::ProgramFolder(IUIManager* ui)
{
    auto* own = dynamic_cast<UIManager*>(ui);
    return own != nullptr ? own->ProgramFolder() : fs::path(plat::toUtf8(FileUtil::GetModuleFolder()));
}

// The USB port, else the IPv6 absolute address, else the IPv4 address.
std::wstring SuppliesProgram::Port(const DeviceData& device)
{
    return device.isusb != 0    ? device.portname
           : device.isipv6 != 0 ? device.ipv6absoluteaddr
                                : device.ipaddress;
}

// An argument vector, no shell; the program's folder is its working folder.
bool SuppliesProgram::Start(const fs::path& program, const DeviceData& device)
{
    const bool started = ProgramLaunch::Start(program, {L"/m:" + device.fullmodelname, L"/p:" + Port(device)},
                                              program.parent_path());
    if (!started)
        plat::trace(L"SuppliesProgram: could not start " + plat::fromUtf8(program.string()));
    return started;
}
