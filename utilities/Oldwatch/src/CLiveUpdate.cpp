#include "CLiveUpdate.h"

#include "CDataManager.h"
#include "CDefPrnNameMgr.h"
#include "CMainFrame.h"
#include "COldwatchApp.h"
#include "Oldwatch.h"
#include "plat/folders.h"
#include "plat/process.h"
#include "plat/registry.h"
#include "plat/text.h"
#include "plat/trace.h"
#include "statusmon/Spooler.h"
#include "tavbus/SessionHelper.h"

namespace oldwatch {

namespace {

bool startDetached(const std::wstring& program, const std::vector<std::wstring>& args)
{
    std::vector<std::string> argv;
    for (const std::wstring& a : args)
        argv.push_back(plat::toUtf8(a));
    plat::Process process;
    return process.start(plat::toUtf8(program), argv);
}

// Every "from" of the text replaced by "to".
std::wstring replaceAll(std::wstring text, std::wstring_view from, std::wstring_view to)
{
    for (std::size_t at = text.find(from); at != std::wstring::npos; at = text.find(from, at + to.size()))
        text.replace(at, from.size(), to);
    return text;
}

} // namespace

CLiveUpdate::CLiveUpdate(Start start) : m_start(start ? std::move(start) : Start(startDetached)) {}

std::wstring CLiveUpdate::NovrelPath(const std::wstring& programFiles, bool wow64)
{
    std::wstring path = programFiles + L"/VeltorPrinterLiveUpdate/Novrel.exe";
    if (wow64 && path.find(L"(x86)") == std::wstring::npos)
        path = replaceAll(path, L"Program Files", L"Program Files (x86)");
    return path;
}

void CLiveUpdate::ExecLiveUpdate()
{
    if (App() != nullptr)
        gDataMgr.SetCustomDirectory(App()->ProductKey(), gDefPrnMgr.GetDefaultModelName());
    const std::wstring folder = plat::fromUtf8(plat::programFilesDir().string());
    if (folder.empty()) {
        plat::trace("Oldwatch: no program folder, no live update");
        return;
    }
    const std::wstring program = NovrelPath(folder, App() != nullptr && App()->Is64Bit());
    if (!m_start(program, {}))
        plat::trace("Oldwatch: the live-update program did not start");
}

// Where sessions are several, only the console's unlocked session starts it.
void CLiveUpdate::OnLiveUpdate()
{
    try {
        const int version = CMainFrame::VersionCode();
        if ((version == 5 || version == 6) && !SessionHelper::IsActiveConsoleUnlocked())
            return;
        ExecLiveUpdate();
        CMainFrame::WakeUpFlag() = false;
    } catch (...) {
        plat::trace("Oldwatch: the live update ended with an exception");
    }
}

void GetDefaultModelNameOnNovrel(const std::wstring& printer, std::wstring& model)
{
    Spooler::Printer queue;
    if (App() == nullptr || !Spooler::GetPrinter(Cut(printer, 256), queue))
        return;
    plat::RegKey key;
    if (key.open(HKEY_LOCAL_MACHINE, App()->ProductKey(), KEY_READ) != ERROR_SUCCESS)
        return;
    for (DWORD index = 0;; ++index) {
        std::wstring name;
        if (plat::regEnumKey(key.handle(), index, name) != ERROR_SUCCESS)
            return;
        if (!name.empty() && queue.driverName.find(name) != std::wstring::npos) {
            model = name;
            return;
        }
    }
}

std::wstring GetDefaultPrinterPortName(std::wstring& printer)
{
    printer = Spooler::DefaultPrinterName();
    Spooler::Printer queue;
    if (printer.empty() || !Spooler::GetPrinter(printer, queue)) {
        printer.clear();
        return {};
    }
    return queue.portName.empty() ? Spooler::PortNameOf(queue.deviceUri) : queue.portName;
}

void SetLiveUpdateRegValue(const std::wstring& modelName, const std::wstring& currentPort)
{
    std::wstring defaultPrinter;
    std::wstring defaultPort = GetDefaultPrinterPortName(defaultPrinter);
    const std::wstring model(plat::trim(replaceAll(modelName, L"Veltor ", L""), L" "));
    if (model.empty())
        return;
    std::wstring lastPrinter = currentPort;
    PrinterInfoManager& info = gDefPrnMgr.PrinterInfo();
    std::wstring address;
    if (info.GetIPAddressFromReg(address, defaultPort) && !address.empty())
        defaultPort = address;
    address.clear();
    if (info.GetIPAddressFromReg(address, lastPrinter) && !address.empty())
        lastPrinter = address;
    plat::RegKey key;
    if (key.create(HKEY_CURRENT_USER, kLiveUpdateKey) != ERROR_SUCCESS ||
        key.setString(L"DefaultPrinter", defaultPort) != ERROR_SUCCESS ||
        key.setString(L"LastPrinter", lastPrinter) != ERROR_SUCCESS) {
        plat::trace("Oldwatch: the live-update note was not written");
        return;
    }
    plat::RegKey sub;
    if (sub.create(HKEY_CURRENT_USER, std::wstring(kLiveUpdateKey) + L"\\" + lastPrinter) != ERROR_SUCCESS ||
        sub.setString(L"ModelName", model) != ERROR_SUCCESS)
        plat::trace("Oldwatch: the live-update model was not written");
}

} // namespace oldwatch
