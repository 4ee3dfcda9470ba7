// A program linked to the shared library alone: it uses every class through the library's exports,
// and the library exports the classes' members and nothing else.
#include "DeviceIO/AlDeviceInfo.h"
#include "DeviceIO/ByteHelper.h"
#include "DeviceIO/CQVRPrinterImage.h"
#include "DeviceIO/DEV_INFO.h"
#include "DeviceIO/DeviceCaps_Helper.h"
#include "DeviceIO/DeviceIO_Helper.h"
#include "DeviceIO/HTTPClient.h"
#include "DeviceIO/NWAlDeviceIO.h"
#include "DeviceIO/NWAlDeviceIO2.h"
#include "DeviceIO/QVRDeviceFileMgr.h"
#include "DeviceIO/SMXMLHelper.h"
#include "DeviceIO/USBAlDeviceIO.h"

#include <cxxabi.h>
#include <dlfcn.h>
#include <elf.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

namespace {

// The demangled names of the symbols the shared file exports: those it defines in its dynamic
// symbol table, other than local ones.
std::vector<std::string> definedDynamicSymbols(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    const std::string file((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::vector<std::string> names;
    if (file.size() < sizeof(Elf64_Ehdr))
        return names;
    Elf64_Ehdr eh;
    std::memcpy(&eh, file.data(), sizeof eh);
    if (eh.e_shoff == 0 || eh.e_shoff + std::uint64_t(eh.e_shnum) * sizeof(Elf64_Shdr) > file.size())
        return names;
    std::vector<Elf64_Shdr> sections(eh.e_shnum);
    std::memcpy(sections.data(), file.data() + eh.e_shoff, eh.e_shnum * sizeof(Elf64_Shdr));
    for (const Elf64_Shdr& s : sections) {
        if (s.sh_type != SHT_DYNSYM || s.sh_link >= sections.size())
            continue;
        const Elf64_Shdr& strings = sections[s.sh_link];
        for (std::uint64_t at = s.sh_offset; at + sizeof(Elf64_Sym) <= s.sh_offset + s.sh_size;
             at += sizeof(Elf64_Sym)) {
            Elf64_Sym sym;
            std::memcpy(&sym, file.data() + at, sizeof sym);
            if (sym.st_shndx == SHN_UNDEF || ELF64_ST_BIND(sym.st_info) == STB_LOCAL || sym.st_name == 0 ||
                strings.sh_offset + sym.st_name >= file.size())
                continue;
            const char* raw = file.data() + strings.sh_offset + sym.st_name;
            int status = 0;
            std::unique_ptr<char, decltype(&std::free)> plain(
                abi::__cxa_demangle(raw, nullptr, nullptr, &status), &std::free);
            names.push_back(status == 0 && plain ? plain.get() : raw);
        }
    }
    return names;
}

// The path of the shared file that holds the library's code.
std::string libraryPath()
{
    Dl_info info{};
    int (*member)(const std::uint8_t*, int, std::uint32_t&) = &ByteHelper::GetDec;
    if (dladdr(reinterpret_cast<void*>(member), &info) == 0 || info.dli_fname == nullptr)
        return {};
    return info.dli_fname;
}

} // namespace

TEST(DeviceIOLibrary, ExportsTheClassesAndNothingElse)
{
    const std::string path = libraryPath();
    ASSERT_NE(path.find("libQVR.DeviceIO.so"), std::string::npos) << path;
    const std::vector<std::string> names = definedDynamicSymbols(path);
    ASSERT_FALSE(names.empty());
    const std::vector<std::string> classes = {"Alert::DevIO::AlDeviceInfo::",
                                              "Alert::DevIO::NWAlDeviceIO::",
                                              "Alert::DevIO::NWAlDeviceIO2::",
                                              "Alert::DevIO::HTTPClient::",
                                              "Alert::DevIO::DeviceIO_Helper::",
                                              "Alert::DevIO::QVRDeviceFileMgr::",
                                              "Alert::DevIO::USBAlDeviceIO::",
                                              "Alert::DevIO::USBAlDeviceIO2::",
                                              "ByteHelper::",
                                              "DeviceCaps_Helper::",
                                              "CQVRPrinterImage::",
                                              "SMXMLHelper::"};
    bool sawByteHelper = false;
    for (const std::string& name : names) {
        bool member = false;
        for (const std::string& c : classes) {
            member = member || name.compare(0, c.size(), c) == 0;
            // A class with virtual members exports its table and type record too.
            const std::string cls = c.substr(0, c.size() - 2);
            for (const char* kind : {"vtable for ", "typeinfo for ", "typeinfo name for "})
                member = member || name == kind + cls;
        }
        sawByteHelper = sawByteHelper || name.rfind("ByteHelper::", 0) == 0;
        // The linker's own start and end marks stay.
        const bool linker =
            name == "_init" || name == "_fini" || name == "_edata" || name == "_end" || name == "__bss_start";
        EXPECT_TRUE(member || linker) << name;
    }
    EXPECT_TRUE(sawByteHelper);
}

TEST(DeviceIOLibrary, EveryClassThroughTheLibrary)
{
    Alert::DevIO::AlDeviceInfo a;
    Alert::DevIO::AlDeviceInfo b(a);
    b = a;

    std::uint32_t dec = 0;
    EXPECT_EQ(ByteHelper::GetDec(std::vector<std::uint8_t>{0x0A, 0x01}.data(), 2, dec), 1);
    EXPECT_EQ(dec, 26u);

    // The record goes in whole and comes back whole, through copies too.
    DEV_INFO record;
    std::wstring DEV_INFO::*texts[] = {
        &DEV_INFO::auxText0,  &DEV_INFO::auxText1,           &DEV_INFO::printerName,   &DEV_INFO::driverName,
        &DEV_INFO::modelName, &DEV_INFO::preferredModelName, &DEV_INFO::portName,      &DEV_INFO::auxText7,
        &DEV_INFO::auxText8,  &DEV_INFO::ipAddress,          &DEV_INFO::readCommunity, &DEV_INFO::auxText11};
    for (std::size_t i = 0; i < std::size(texts); ++i)
        record.*texts[i] = L"text " + std::to_wstring(i);
    record.connectionType = 1;
    record.auxValue = 9;
    Alert::DevIO::NWAlDeviceIO io;
    DEV_INFO back;
    back.portName = L"x";
    EXPECT_EQ(io.GetDevInfo(back), 0);
    EXPECT_TRUE(back.portName.empty());
    EXPECT_EQ(back.auxValue, -1);
    EXPECT_EQ(io.Initialize(record), 0);
    Alert::DevIO::NWAlDeviceIO copy(io);
    Alert::DevIO::NWAlDeviceIO assigned;
    assigned = copy;
    assigned.GetDevInfo(back);
    for (std::size_t i = 0; i < std::size(texts); ++i)
        EXPECT_EQ(back.*texts[i], L"text " + std::to_wstring(i)) << i;
    EXPECT_EQ(back.connectionType, 1);
    EXPECT_EQ(back.auxValue, 9);

    // The network reader and its HTTP client: nothing to ask without a host.
    Alert::DevIO::NWAlDeviceIO2 io2;
    io2.Initialize(DEV_INFO{});
    std::wstring file = L"unused";
    EXPECT_EQ(io2.GetXML(L"/Glintpad/sm.xml", file), Alert::DevIO::kDevIONoConnection);
    EXPECT_LT(Alert::DevIO::kDevIONoConnection, 0); // failures are negative numbers
    Alert::DevIO::NWAlDeviceIO2 io2copy(io2);
    Alert::DevIO::HTTPClient http;
    http.Initialize(L"127.0.0.1");
    BYTE* bytes = nullptr;
    EXPECT_EQ(http.Get(L"/x", bytes), 0u);
    Alert::DevIO::HTTPClient httpCopy(http);
    EXPECT_EQ(httpCopy.Get(L"/x", bytes), 0u);

    Alert::DevIO::DeviceIO_Helper helper;
    std::wstring manufacturer;
    EXPECT_EQ(helper.GetManufacturer(L"MFG:Acme;CMD:PCL;", manufacturer), 0);
    EXPECT_EQ(manufacturer, L"Acme");
    EXPECT_EQ(helper.IsIPAddress(L"192.168.0.10"), TRUE);
    DeviceCaps_Helper caps;
    std::wstring capsFile;
    EXPECT_EQ(caps.getAppCapsFileName(L"Calder QX 10", L"scan", capsFile), 1);

    // The file manager's static members are the library's.
    using Alert::DevIO::QVRDeviceFileMgr;
    EXPECT_EQ(QVRDeviceFileMgr::leftTag_, L"[");
    EXPECT_EQ(QVRDeviceFileMgr::rightTag_, L"]");
    EXPECT_EQ(plat::fileTimeValue(QVRDeviceFileMgr::currentSystemTime_), 0u);
    QVRDeviceFileMgr::InitSystemTime();
    EXPECT_NE(plat::fileTimeValue(QVRDeviceFileMgr::currentSystemTime_), 0u);
    EXPECT_EQ(QVRDeviceFileMgr::GetModelCodeFromModelName(L"Calder QX 10 Series"), L"QX 10");
    EXPECT_EQ(QVRDeviceFileMgr::modelNameToModelCode.count(L"Calder QX 10 Series"), 1u);
    // The USB classes: nothing open.
    Alert::DevIO::USBAlDeviceIO usb;
    EXPECT_EQ(usb.CloseDevice(), Alert::DevIO::kDevIOInvalidHandle);
    Alert::DevIO::USBAlDeviceIO2 usb2;
    Alert::DevIO::USBAlDeviceIO2 usb2copy(usb2);
    BYTE bytes8[8] = {};
    EXPECT_EQ(usb2copy.GetDevStatus(bytes8, 8), Alert::DevIO::kDevIOFailed);

    QVRDeviceFileMgr files;
    QVRDeviceFileMgr filesCopy(files);
    files = filesCopy;
    DEV_INFO nowhere;
    nowhere.ipAddress = L"a/b";
    files.Initialize(nowhere);
    EXPECT_EQ(files.GetDeviceSMFile(), L"");
    CQVRPrinterImage image;
    std::wstring picture;
    EXPECT_EQ(image.GetPrinterImage(3, nowhere, picture), 1);
    EXPECT_NE(picture.find(L"default.gif"), std::wstring::npos);

    SMXMLHelper sm;
    DEV_INFO info;
    info.modelName = L"QVR T100";
    EXPECT_EQ(sm.Initialize(info), 0);
    std::wstring text;
    const std::uint8_t status[8] = {};
    EXPECT_EQ(sm.GetStatusNode(status, text), 0);
}
