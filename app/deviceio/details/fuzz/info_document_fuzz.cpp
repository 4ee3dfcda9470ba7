// The information document as the groups read and rewrite it: any file, with sources that answer
// nothing, must load, walk and save without a fault.
#include "details/DetailsPrinterInfo.h"
#include "details/TableGroup.h"

#include "plat/text.h"
#include "qvrtest/fuzzhome.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

namespace {

// A manager that hands out the fuzzed file.
struct FileManager : QVR::DetailInfo::ISubgrpMgr {
    std::wstring path;
    int RegisterGroup(std::wstring, QVR::DetailInfo::ISubGroup*) override { return 1; }
    int GetDocumentInfo(QVR::DetailInfo::DocumentInfo& info) override
    {
        info = {path, L"DetailInfo"};
        return 0;
    }
    int initLogicClass(IUIManager*) override { return 1; }
    int unInitLogicClass() override { return 1; }
    int OnShow(const wchar_t*, wchar_t*) override { return 1; }
    int OnHide(const wchar_t*, wchar_t*) override { return 1; }
    int OnEvent(const wchar_t*, const wchar_t*, const wchar_t*, wchar_t*) override { return 0; }
};

// A file of this process's own.
const std::filesystem::path& fuzzFile()
{
    static const std::filesystem::path p = qvrtest::fuzzFolder("info-document-fuzz") / "info.xml";
    return p;
}

} // namespace

// One document through the tray table, the network tables and the status items.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    {
        std::ofstream out(fuzzFile(), std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    }
    FileManager manager;
    manager.path = plat::fromUtf8(fuzzFile().string());
    DeviceData usb;
    usb.isusb = 1; // no USB source: every command answers nothing
    QVR::DetailInfo::printinfo_order trays;
    trays.InitGroup(&manager);
    trays.SetDevice(usb, nullptr, nullptr);
    trays.OnEvent(L"", L"GROUP_LOAD", L"", nullptr);
    QVR::DetailInfo::DetailsPrinterInfo printer;
    printer.InitGroup(&manager);
    printer.SetDevice(usb, nullptr, nullptr);
    int flag = 0;
    printer.FillNwInfo(L"NetworkInfo", &flag);
    wchar_t result[260] = {};
    printer.OnEvent(L"", L"STATUS_UPDATE", L"", result);
    return 0;
}
