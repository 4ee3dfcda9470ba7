#include "commands/RADorCmd.h"

#include <pwd.h>
#include <unistd.h>

#include "commands/ShellExecuteCmd.h"
#include "common/DeviceData.h"
#include "common/FunctionTrace.h"
#include "common/LogComponent.h"
#include "faxagent/IFaxAgent.h"
#include "faxagentui/IFaxAgentUI.h"
#include "plat/process.h"
#include "plat/text.h"
#include "uimanager/IUIManagerServices.h"

const std::wstring RADorCmd::kName = L"RADor";

// Registers the action, then reads its settings.
RADorCmd::RADorCmd() : RegisteredAction(kName)
{
    ReadSettings();
}

// The OEM properties and the name of the user running the program.
void RADorCmd::ReadSettings()
{
    IUIManagerServices* ui = IUIManagerServices::Instance();
    ui->GetOemProperty(L"oem.properties.faxclient", faxPrinterName);
    ui->GetOemProperty(L"oem.properties.listener_name", listenerName);
    ui->GetOemProperty(L"oem.paths.apppaths.properties.faxlaunchpad_exe_name", launcherProgram);
    passwd entry{};
    passwd* found = nullptr;
    char buffer[4096];
    if (::getpwuid_r(::geteuid(), &entry, buffer, sizeof buffer, &found) == 0 && found != nullptr)
        userName = plat::fromUtf8(found->pw_name);
}

// Asks the fax user for its printers (the last one wins) and sets the port's connection.
void RADorCmd::UpdateFaxPort(bool usb, const std::wstring& address)
{
    ComPtr<IFaxAgent> agent;
    if (FAILED(CoCreateInstance(CLSID_FaxAgent, nullptr, CLSCTX_ALL, agent)))
        return;
    ComPtr<IEnumString> names;
    if (SUCCEEDED(agent->EnumFaxPrinterDrivers(names.put())) && names) {
        wchar_t* name = nullptr;
        ULONG fetched = 0;
        while (names->Next(1, &name, &fetched) == S_OK && fetched == 1) {
            faxPrinterName = name;
            CoTaskMemFree(name);
        }
    }
    ComPtr<IPortConfig> port;
    if (SUCCEEDED(agent.as(port)))
        port->SetConnection(faxPrinterName.c_str(), usb ? 0 : 1, usb ? L"" : address.c_str());
}

// Updates the fax port, confirms the fax components, then starts the launcher; true once it started.
bool RADorCmd::execute(std::wstring actionId, std::map<std::wstring, std::wstring>* params)
{
    (void)params;
    FunctionTrace trace(g_pLogger, &g_logCompUiFramework, L"RADorCmd::execute");
    if (!IsOwnId(actionId))
        return false;
    IUIManagerServices* ui = IUIManagerServices::Instance();
    DeviceData device;
    ui->GetSelectedDevice(&device);
    UpdateFaxPort(device.isusb == 1, device.ipaddress);
    bool result = false;
    ComPtr<IFaxAgentUI> faxUi;
    if (SUCCEEDED(CoCreateInstance(CLSID_FaxAgentUI, nullptr, CLSCTX_ALL, faxUi))) {
        faxUi.reset();
        std::wstring folder = plat::fromUtf8(ui->ProgramFolder().string());
        std::wstring program = folder + L"/" + launcherProgram;
        std::vector<std::wstring> args = {L"/c_wn:" + listenerName + userName, L"/app_pn:" + faxPrinterName};
        trace.Log(L"CurrentDir: " + program + L" Arguments: " + plat::joinCommandLine(args));
        args.insert(args.begin(), program);
        // A launcher that did not start is a failure: the caller then says what is missing.
        result = ShellExecuteCmd::ShellOpen(args, {}, L"") > 32;
    }
    trace.Log(std::wstring(L"return = '") + (result ? L"true" : L"false") + L"'.");
    return result;
}
