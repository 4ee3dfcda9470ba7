// The live-update hand-over.
#include "statusmon/CLiveUpdate.h"

#include <cwctype>

#include "SMFactory.h"
#include "UserLog.h"
#include "plat/folders.h"
#include "plat/nocase.h"
#include "plat/process.h"
#include "plat/registry.h"
#include "plat/text.h"
#include "statusmon/Spooler.h"

namespace {

// The text without every "Veltor " (any case).
std::wstring WithoutMakerName(const std::wstring& model)
{
    static const std::wstring maker = L"veltor ";
    std::wstring out;
    for (std::size_t i = 0; i < model.size();) {
        bool match = i + maker.size() <= model.size();
        for (std::size_t k = 0; match && k < maker.size(); ++k)
            match = plat::lowerChar(model[i + k]) == maker[k];
        if (match) {
            i += maker.size();
        } else {
            out += model[i];
            ++i;
        }
    }
    return out;
}

// The address of a TCP/IP port in place of its name, else the name.
std::wstring AddressOrPort(const std::wstring& port)
{
    std::wstring address;
    int resolved = 0;
    if (SMFactory::GetIPAddressFromReg(port, address, resolved) && !address.empty())
        return address;
    return port;
}

} // namespace

// The recovery flag of the device identification.
int CLiveUpdate::IsRecoveryMode(const std::wstring& deviceId)
{
    m_bRecovery = deviceId.find(L"RECOVERY") != std::wstring::npos ? 1 : 0;
    return m_bRecovery;
}

// The three values; a model name that is only the maker's name writes nothing.
void CLiveUpdate::SetLiveUpdateRegValue(const std::wstring& modelName, const std::wstring& portName)
{
    const std::wstring defaultPort = GetDefaultPrinterPortName();
    const std::wstring model = WithoutMakerName(modelName);
    if (model.empty()) {
        SMLOG(L"CLiveUpdate::SetLiveUpdateRegValue no model name left");
        return;
    }
    const std::wstring defaultPrinter = AddressOrPort(defaultPort);
    const std::wstring lastPrinter = AddressOrPort(portName);
    plat::RegKey key;
    if (key.create(HKEY_CURRENT_USER, kKey) != ERROR_SUCCESS) {
        SMLOG(L"CLiveUpdate::SetLiveUpdateRegValue RegCreateKeyEx fail");
        return;
    }
    if (key.setString(L"DefaultPrinter", defaultPrinter) != ERROR_SUCCESS) {
        SMLOG(L"CLiveUpdate::SetLiveUpdateRegValue DefaultPrinter fail");
        return;
    }
    if (key.setString(L"LastPrinter", lastPrinter) != ERROR_SUCCESS) {
        SMLOG(L"CLiveUpdate::SetLiveUpdateRegValue LastPrinter fail");
        return;
    }
    plat::RegKey sub;
    if (sub.create(HKEY_CURRENT_USER, std::wstring(kKey) + L"\\" + lastPrinter) != ERROR_SUCCESS ||
        sub.setString(L"ModelName", model) != ERROR_SUCCESS)
        SMLOG(L"CLiveUpdate::SetLiveUpdateRegValue ModelName fail");
}

// The port of the scheduler's default queue (named from its device URI).
std::wstring CLiveUpdate::GetDefaultPrinterPortName()
{
    const std::wstring name = Spooler::DefaultPrinterName();
    Spooler::Printer printer;
    if (name.empty() || !Spooler::GetPrinter(name, printer))
        return {};
    return printer.portName.empty() ? Spooler::PortNameOf(printer.deviceUri) : printer.portName;
}

// The program with "/RecoveryMode" when the device is in recovery.
void CLiveUpdate::ExecLiveUpdate()
{
    const std::filesystem::path folder = plat::programFilesDir();
    if (folder.empty()) {
        SMLOG(L"\nCould not start Live Update, please check the registry path...!");
        return;
    }
    const std::filesystem::path program = folder / "VeltorPrinterLiveUpdateInstaller" / "Tolvex.exe";
    std::vector<std::string> arguments;
    m_szCommandLine = L"\"" + plat::fromUtf8(program.string()) + L"\"";
    if (m_bRecovery == 1) {
        m_szCommandLine += L" /RecoveryMode";
        arguments.emplace_back("/RecoveryMode");
    }
    SMLOG(L"\nBrisel is MediumIntegrityProcess...!");
    SMLOG(L"CLiveUpdate::ExecLiveUpdate before Create process \n");
    plat::Process process;
    if (process.start(program, arguments)) {
        SMLOG(L"CLiveUpdate::ExecLiveUpdate CreateProcess success \n");
    } else {
        SMLOG(L"CLiveUpdate::ExecLiveUpdate CreateProcess fail \n");
    }
    SMLOG(L"\nRunning Novrel from Manager...%ls\n", m_szCommandLine.c_str());
}

// Always 0 here.
int IsRunningUnderWow64()
{
    return 0;
}
