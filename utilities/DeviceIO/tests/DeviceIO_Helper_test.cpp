// The address, device-ID, model, folder and capability-file helpers: tables of texts, a private CUPS
// scheduler for the spooler's ports and the resolver's test hook for host names.
#include "DeviceIO/DeviceCaps_Helper.h"
#include "DeviceIO/DeviceIORecords.h"
#include "DeviceIO/DeviceIO_Helper.h"

#include "common/FileUtil.h"
#include "plat/resolve.h"
#include "plat/text.h"
#include "qvrtest/cupslab.h"
#include "qvrtest/home.h"

#include <gtest/gtest.h>

#include <netdb.h>

#include <filesystem>
#include <fstream>
#include <map>

using namespace Alert::DevIO;

namespace fs = std::filesystem;

namespace {

constexpr long kNoValue = kDevIONoValue;

// Answers look-ups of the names with their addresses while it lives; any other name is unknown.
class ResolveNames {
public:
    explicit ResolveNames(std::map<std::string, std::string> names)
    {
        plat::setResolveTestHook([names](const std::string& name, std::vector<plat::ResolvedAddress>& out) {
            auto it = names.find(name);
            if (it == names.end())
                return EAI_NONAME;
            out.push_back(plat::ResolvedAddress::fromNumeric(it->second));
            return 0;
        });
    }
    ~ResolveNames() { plat::setResolveTestHook({}); }
};

} // namespace

TEST(DeviceIOHelper, DeviceIdsAndAddressTexts)
{
    DeviceIO_Helper h;
    struct IdCase {
        const wchar_t* id;
        long rc;
        const wchar_t* manufacturer;
    };
    for (const IdCase& c : {IdCase{L"MFG:Acme;CMD:PCL;", 0, L"Acme"}, IdCase{L"MFG:;", kNoValue, L"old"},
                            IdCase{L"CMD:PCL;MFG: Acme Corp ;", 0, L"Acme Corp"},
                            IdCase{L"MFG:Acme", kNoValue, L"old"}, IdCase{L"", kNoValue, L"old"},
                            IdCase{L"mfg:Acme;", kNoValue, L"old"}, IdCase{L"MFG", kNoValue, L"old"}}) {
        std::wstring m = L"old";
        EXPECT_EQ(h.GetManufacturer(c.id, m), c.rc) << plat::toUtf8(c.id);
        EXPECT_EQ(m, c.manufacturer) << plat::toUtf8(c.id);
    }
    // The model code of "MDL", asked again with the OEM's name before it.
    struct ModelCase {
        const wchar_t* id;
        long rc;
        const wchar_t* code;
    };
    for (const ModelCase& c : {ModelCase{L"MFG:Calder;MDL:Calder QX 10 Series;", 0, L"QX 10"},
                               ModelCase{L"MDL:QX 10;", 0, L"QX 10"}, ModelCase{L"MDL:;", kNoValue, L"old"},
                               ModelCase{L"MDL:QX 10", kNoValue, L"old"}}) {
        std::wstring code = L"old";
        EXPECT_EQ(h.GetModelName(c.id, code), c.rc) << plat::toUtf8(c.id);
        EXPECT_EQ(code, c.code) << plat::toUtf8(c.id);
    }

    struct AddressCase {
        const wchar_t* text;
        int ip;
    };
    for (const AddressCase& c :
         {AddressCase{L"192.168.0.10", TRUE}, AddressCase{L"1.2.3.4", TRUE}, AddressCase{L"1.02.3.4", TRUE},
          AddressCase{L"1234.1.1.1", FALSE}, AddressCase{L"10.0.0", FALSE}, AddressCase{L"10.20.30", FALSE},
          AddressCase{L"1.2.3.4.5", FALSE}, AddressCase{L"0.1.2.3", FALSE}, AddressCase{L"1.2.3.256", FALSE},
          AddressCase{L"1..2.3.4", FALSE}, AddressCase{L"1.2.3.4.", FALSE}, AddressCase{L"a.b.c.d", FALSE},
          AddressCase{L"255.255.255.255", TRUE}}) {
        EXPECT_EQ(h.IsIPAddress(c.text), c.ip) << plat::toUtf8(c.text);
    }
    EXPECT_EQ(h.IsIPAddress(nullptr), FALSE);
    EXPECT_EQ(h.IsNumber(L'7'), TRUE);
    EXPECT_EQ(h.IsNumber(L'a'), FALSE);
    EXPECT_EQ(h.isQVRSupportedDev(L"Calder QVR T100"), TRUE);
    EXPECT_EQ(h.isQVRSupportedDev(L"Calder qvr T100"), FALSE);
    std::wstring full;
    EXPECT_EQ(h.GetFullModelName(L"QX 10", full, L"Calder"), 0);
    EXPECT_EQ(full, L"Calder QX 10 Series");
}

TEST(DeviceIOHelper, HostNamesResolveByName)
{
    ResolveNames names({{"printer-b", "192.0.2.21"}, {"3rd-floor", "192.0.2.23"}});
    DeviceIO_Helper h;
    std::wstring address;
    EXPECT_EQ(h.ResolveHostName(L"printer-b\n", address), 0);
    EXPECT_EQ(address, L"192.0.2.21");
    // A name that begins with a digit is a name too.
    EXPECT_EQ(h.ResolveHostName(L"3rd-floor", address), 0);
    EXPECT_EQ(address, L"192.0.2.23");
    // A dotted address is its own, with no reverse entry needed.
    EXPECT_EQ(h.ResolveHostName(L"192.0.2.55", address), 0);
    EXPECT_EQ(address, L"192.0.2.55");
    address = L"old";
    EXPECT_EQ(h.ResolveHostName(L"nowhere", address), kNoValue);
    EXPECT_EQ(address, L"old");
}

TEST(DeviceIOHelper, AddressOfASpoolerPort)
{
    qvrtest::CupsLab lab;
    ASSERT_TRUE(lab.started()) << lab.log();
    ASSERT_TRUE(lab.add("byaddress", "socket://192.0.2.20"));
    ASSERT_TRUE(lab.add("byname", "socket://printer-b:9100"));
    ASSERT_TRUE(lab.add("unknown", "socket://printer-c"));
    ResolveNames names(std::map<std::string, std::string>{{"printer-b", "192.0.2.21"}});
    DeviceIO_Helper h;
    struct PortCase {
        const wchar_t* port;
        long rc;
        const wchar_t* address;
    };
    for (const PortCase& c :
         {PortCase{L"IP_192.0.2.20", 0, L"192.0.2.20"}, PortCase{L"IP_printer-b", 0, L"192.0.2.21"},
          PortCase{L"IP_printer-c", kNoValue, L""}, PortCase{L"192.0.2.22", 0, L"192.0.2.22"},
          PortCase{L"IP_missing", 0, L""}}) {
        std::wstring address;
        EXPECT_EQ(h.GetIpAddrFromPortNm(c.port, address), c.rc) << plat::toUtf8(c.port);
        EXPECT_EQ(address, c.address) << plat::toUtf8(c.port);
    }
}

TEST(DeviceIOHelper, FoldersAndFiles)
{
    DeviceIO_Helper h;
    std::wstring folder;
    ASSERT_EQ(h.GetImageFilePath(folder, false), 0);
    EXPECT_EQ(folder, FileUtil::GetAllUsersFolder() + L"/IMG_DB_A");
    EXPECT_TRUE(fs::is_directory(plat::toUtf8(folder)));
    ASSERT_EQ(h.GetImageFilePath(folder, true), 0);
    EXPECT_EQ(folder, FileUtil::GetAllUsersFolder() + L"/UIScripts/IMG_DB");
    EXPECT_TRUE(fs::is_directory(plat::toUtf8(folder)));
    // A file stands in the folder's way.
    fs::remove_all(plat::toUtf8(FileUtil::GetAllUsersFolder() + L"/IMG_DB_A"));
    std::ofstream(plat::toUtf8(FileUtil::GetAllUsersFolder() + L"/IMG_DB_A")) << "x";
    EXPECT_EQ(h.GetImageFilePath(folder, false), kDevIOFailed);
    EXPECT_EQ(folder, L" ");

    const fs::path dir = qvrtest::currentHome().tmp();
    std::ofstream(dir / "short.gif", std::ios::binary) << std::string(29, 'x');
    std::ofstream(dir / "whole.gif", std::ios::binary) << std::string(30, 'x');
    EXPECT_EQ(h.isFileExist(plat::fromUtf8((dir / "short.gif").string())), FALSE);
    EXPECT_EQ(h.isFileExist(plat::fromUtf8((dir / "whole.gif").string())), TRUE);
    EXPECT_EQ(h.isFileExist(plat::fromUtf8((dir / "none.gif").string())), FALSE);
    EXPECT_EQ(h.isFileExist(plat::fromUtf8(dir.string())), FALSE);
}

TEST(DeviceCapsHelper, ModelNameOfTheCapabilityFiles)
{
    DeviceCaps_Helper caps;
    std::wstring name;
    EXPECT_EQ(caps.getAppCapsFileName(L"QX 10", L"scan", name), 1);
    EXPECT_EQ(name, L"Calder QX 10-scan.xml");
    EXPECT_EQ(caps.getAppCapsFileName(L"Calder QX 10", L"scan", name), 1);
    EXPECT_EQ(name, L"Calder QX 10-scan.xml");

    std::wstring model = L"old";
    EXPECT_EQ(caps.getModelName(L"Calder QX 10 Series", L"scan", model), kNoValue);
    EXPECT_EQ(model, L"old");
    // The user's file, named by the full model name and the suffix.
    const fs::path user = fs::path(plat::toUtf8(FileUtil::GetAllUsersFolder())) / "DeviceCaps";
    fs::create_directories(user);
    std::ofstream(user / "Calder QX 10-scan.xml") << "<DeviceCapability><ProductInfo><ModelName>QX 10 "
                                                     "(user)</ModelName></ProductInfo></DeviceCapability>";
    EXPECT_EQ(caps.getModelName(L"Calder QX 10 Series", L"scan", model), 0);
    EXPECT_EQ(model, L"QX 10 (user)");
    // The common file of the model code comes first.
    const fs::path common = fs::path(plat::toUtf8(FileUtil::GetCommonAllUsersFolder())) / "DeviceCaps";
    fs::create_directories(common);
    std::ofstream(common / "QX 10.xml") << "<DeviceCapability><ProductInfo><ModelName>QX 10</ModelName>"
                                           "</ProductInfo></DeviceCapability>";
    EXPECT_EQ(caps.getModelName(L"Calder QX 10 Series", L"scan", model), 0);
    EXPECT_EQ(model, L"QX 10");
    // A model that names a way out of the folder reads nothing there.
    std::ofstream(fs::path(plat::toUtf8(FileUtil::GetCommonAllUsersFolder())) / "evil.xml")
        << "<DeviceCapability><ProductInfo><ModelName>evil</ModelName></ProductInfo></DeviceCapability>";
    model = L"old";
    EXPECT_EQ(caps.getModelName(L"../evil", L"scan", model), kNoValue);
    EXPECT_EQ(model, L"old");
}
