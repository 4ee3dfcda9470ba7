// The wizard's engines: boot values kept between runs, the crop defaults, fax availability from the
// device's identifier and what notifications do.
#include "CLumoProgressCtrl.h"
#include "CLumoWizard.h"
#include "WizardLab.h"
#include "lumora/standins.h"
#include "plat/registry.h"
#include "plat/text.h"

#include <gtest/gtest.h>

namespace {

namespace sd = lumora::standin;
using lumotest::Lab;

constexpr wchar_t kBoot[] = L"SOFTWARE\\Calder\\Lumora\\Boot\\";

struct Engines : ::testing::Test {
    void SetUp() override
    {
        sd::Reset();
        sd::RegisterClasses();
    }
    void TearDown() override
    {
        sd::UnregisterClasses();
        sd::Reset();
    }
    static ComPtr<IPropertyBag> engine()
    {
        ComPtr<IPropertyBag> e;
        CoCreateInstance(lumora::CLSID_ScanEngine, nullptr, CLSCTX_ALL, e);
        return e;
    }
    static void put(IPropertyBag* e, const wchar_t* key, VARIANT v) { e->Write(key, &v); }
    static std::optional<ULONG> number(IPropertyBag* e, const wchar_t* key)
    {
        VARIANT v;
        if (FAILED(e->Read(key, &v, nullptr)))
            return std::nullopt;
        return v.vt == VT_UI4 ? v.ulVal : static_cast<ULONG>(v.lVal);
    }
    Lab lab{"en-US"};
};

struct CropCase {
    const char* name;
    int country;
    long size;   // -1: none
    long source; // -1: none
    long detected;
    ULONG pos;
    ULONG crop;
};

TEST_F(Engines, CropDefaultsFollowThePaperAndTheScanArea)
{
    const CropCase cases[] = {
        {"United States, Letter", 1, -1, -1, 0, 0, (11000u << 16) | 8500},
        {"Germany, A4", 49, -1, -1, 0, 0, (11690u << 16) | 8270},
        {"Mexico, Letter", 52, -1, -1, 0, 0, (11000u << 16) | 8500},
        {"flatbed with a detected paper", 49, (11690L << 16) | 8500, 0, 1, 115, (11690u << 16) | 8270},
        {"flatbed without one", 49, (11690L << 16) | 8500, 0, 0, 0, (11690u << 16) | 8270},
        {"feeder source 3 centres", 49, (11690L << 16) | 8500, 3, 0, 115, (11690u << 16) | 8270},
        {"landscape area", 49, (8270L << 16) | 11690, 1, 0, 11690 - 8270, (11690u << 16) | 8270},
        {"landscape centred", 49, (8500L << 16) | 11690, 2, 0, 11690 - 8270, (11690u << 16) | 8270},
        {"area smaller than the paper", 49, (11000L << 16) | 8000, 2, 0, 0, (11690u << 16) | 8270},
    };
    for (const CropCase& c : cases) {
        ComPtr<IPropertyBag> e = engine();
        if (c.size >= 0)
            put(e.get(), L"scan.size", VARIANT::fromUI4(static_cast<ULONG>(c.size)));
        if (c.source >= 0)
            put(e.get(), L"scan.sour", VARIANT(static_cast<LONG>(c.source)));
        put(e.get(), L"scan.paper.detected", VARIANT(static_cast<LONG>(c.detected)));
        lumo::LoadBootValues(e.get(), c.country);
        EXPECT_EQ(number(e.get(), L"scan.pos"), c.pos) << c.name;
        EXPECT_EQ(number(e.get(), L"scan.crop"), c.crop) << c.name;
    }
    ComPtr<IPropertyBag> kept = engine();
    put(kept.get(), L"scan.pos", VARIANT::fromUI4(5));
    put(kept.get(), L"scan.crop", VARIANT::fromUI4(7));
    lumo::LoadBootValues(kept.get(), 1);
    EXPECT_EQ(number(kept.get(), L"scan.pos"), 5u);
    EXPECT_EQ(number(kept.get(), L"scan.crop"), 7u);
}

TEST_F(Engines, BootValuesAreKeptButNotAllOfThem)
{
    {
        plat::RegKey k;
        k.create(HKEY_CURRENT_USER, kBoot);
        k.setDword(L"boot.ignore.search", 2);
        k.setString(L"boot.folder", L"/home/scans");
        k.setDword(L"scan.error", 9);
        k.setDword(L"scan.size", 77);
        k.setBinary(L"boot.blob", {1, 2, 3});
    }
    ComPtr<IPropertyBag> e = engine();
    lumo::LoadBootValues(e.get(), 49);
    EXPECT_EQ(number(e.get(), L"boot.ignore.search"), 2u);
    VARIANT folder;
    ASSERT_EQ(e->Read(L"boot.folder", &folder, nullptr), S_OK);
    EXPECT_EQ(folder.bstrVal, L"/home/scans");
    EXPECT_FALSE(number(e.get(), L"scan.error"));
    EXPECT_FALSE(number(e.get(), L"scan.size"));
    EXPECT_FALSE(number(e.get(), L"boot.blob"));

    plat::RegKey(HKEY_CURRENT_USER).deleteTree(L"SOFTWARE\\Calder\\Lumora\\Boot");
    put(e.get(), L"boot.count", VARIANT(static_cast<LONG>(-3)));
    put(e.get(), L"boot.flag", VARIANT(true));
    put(e.get(), L"boot.scan.open", VARIANT::fromUI4(1));
    put(e.get(), L"boot.upload.open", VARIANT::fromUI4(1));
    put(e.get(), L"scan.other", VARIANT::fromUI4(1));
    lumo::SaveBootValues(e.get());
    plat::RegKey k;
    ASSERT_EQ(k.open(HKEY_CURRENT_USER, kBoot), ERROR_SUCCESS);
    EXPECT_EQ(k.getDword(L"boot.count"), static_cast<DWORD>(-3));
    EXPECT_EQ(k.getString(L"boot.folder"), L"/home/scans");
    EXPECT_EQ(k.getDword(L"boot.ignore.search"), 2u);
    for (const wchar_t* absent : {L"boot.flag", L"boot.scan.open", L"boot.upload.open", L"scan.other"})
        EXPECT_FALSE(k.getBinary(absent)) << plat::toUtf8(absent);
}

TEST_F(Engines, SendFaxFollowsTheDeviceMode)
{
    lumo::CLumoWizard w;
    ASSERT_TRUE(w.InitDialog());
    ComPtr<IPropertyBag> send = sd::Engine(lumora::CLSID_SendEngine);
    ASSERT_TRUE(send);
    const std::pair<const wchar_t*, std::optional<bool>> cases[] = {
        {L"MFG:Calder;CMD:PCL;MODE:PCL,FAX", true},
        {L"MFG:Calder;MODE:PCL", false},
        {L"MFG:Calder;CMD:PCL", false}, // no MODE: keeps the last state
        {L"", false},
    };
    plat::RegKey user;
    user.create(HKEY_CURRENT_USER, lumo::kHandOverKey);
    for (const auto& [id, fax] : cases) {
        user.setString(L"DeviceID", id);
        VARIANT name(L"Scanner");
        ASSERT_EQ(sd::FireNotify(lumora::CLSID_ScanEngine, lumora::kScanComponent, L"scan.name", &name), S_OK);
        VARIANT init;
        ASSERT_EQ(send->Read(L"send.init", &init, nullptr), S_OK) << plat::toUtf8(id);
        EXPECT_EQ(init.boolVal != VARIANT_FALSE, *fax) << plat::toUtf8(id);
    }
    // The machine's identifier when the user's is empty.
    plat::RegKey machine;
    machine.create(HKEY_LOCAL_MACHINE, lumo::kHandOverKey);
    machine.setString(L"DeviceID", L"MFG:Calder;MODE:FAX");
    ASSERT_EQ(sd::FireNotify(lumora::CLSID_ScanEngine, lumora::kScanComponent, L"scan.name", nullptr), S_OK);
    VARIANT init;
    send->Read(L"send.init", &init, nullptr);
    EXPECT_NE(init.boolVal, VARIANT_FALSE);
    // The name also asks the engine for its capabilities, once the message comes.
    sd::Calls().clear();
    plat::dispatchMessages();
    EXPECT_EQ(std::count(sd::Calls().begin(), sd::Calls().end(), L"ScanEngine Exec 2204 input 1"), 5); // one for each name
}

// The hand-over the main application writes ends with the device's MODE field, so Send Fax follows
// the device handed over.
TEST_F(Engines, SendFaxFollowsTheHandedOverDevice)
{
    const std::pair<const wchar_t*, bool> cases[] = {
        {L"/QVR\"ConnectionType:0;DeviceSelect:2;MDL:QX 10;MFG:Calder;ProductName:P;DeviceID:MODE:PCL,FAX\"",
         true},
        {L"/QVR\"ConnectionType:1;Address:10.0.0.5;DeviceSelect:0;MDL:QX 20;MFG:Calder;ProductName:P;"
         L"DeviceID:MODE:PCL,PS\"",
         false},
    };
    for (const auto& [line, fax] : cases) {
        lumo::CLumoWizard w;
        const lumo::HandOver handOver = lumo::ParseHandOver(line);
        w.SetHandOver(handOver, true);
        ASSERT_TRUE(w.InitDialog());
        ComPtr<IPropertyBag> send = sd::Engine(lumora::CLSID_SendEngine);
        VARIANT unknown(!fax);
        send->Write(L"send.init", &unknown);
        VARIANT name(L"Scanner");
        ASSERT_EQ(sd::FireNotify(lumora::CLSID_ScanEngine, lumora::kScanComponent, L"scan.name", &name),
                  S_OK);
        VARIANT init;
        ASSERT_EQ(send->Read(L"send.init", &init, nullptr), S_OK);
        EXPECT_EQ(init.boolVal != VARIANT_FALSE, fax) << plat::toUtf8(line);
        EXPECT_EQ(handOver.DeviceID.substr(0, 5), L"MODE:") << plat::toUtf8(line);
    }
}

TEST_F(Engines, ProgressNotificationsAndNullValues)
{
    lumo::CLumoWizard w;
    ASSERT_TRUE(w.InitDialog());
    auto* bar = w.findChild<lumo::CLumoProgressCtrl*>("2010");
    VARIANT range(static_cast<LONG>((0 << 16) | 200));
    EXPECT_EQ(w.Notify(lumora::kBaseComponent, BSTR(L"base.range"), &range), S_OK);
    VARIANT scale(static_cast<LONG>(50));
    EXPECT_EQ(w.Notify(lumora::kBaseComponent, BSTR(L"base.scale"), &scale), S_OK);
    EXPECT_EQ(bar->Pos(), 50);
    EXPECT_EQ(w.Notify(lumora::kBaseComponent, BSTR(L"base.scale"), nullptr), S_OK); // ignored
    EXPECT_EQ(w.Notify(lumora::kBaseComponent, BSTR(L"base.range"), nullptr), S_OK);
    EXPECT_EQ(w.Notify(lumora::kBaseComponent, BSTR(L"base.tool"), nullptr), S_OK);
    EXPECT_EQ(bar->Pos(), 50);
    const GUID other = plat::com::guid("{00000000-0000-5542-1100-000000000070}");
    EXPECT_EQ(w.Notify(other, BSTR(L"base.scale"), &range), S_OK);
    EXPECT_EQ(bar->Pos(), 50);
}

TEST_F(Engines, TheWizardAdvisesBothEnginesAndSavesAtShutDown)
{
    {
        lumo::CLumoWizard w;
        ASSERT_TRUE(w.InitDialog());
        VARIANT keep(L"kept");
        sd::Engine(lumora::CLSID_ScanEngine)->Write(L"boot.last", &keep);
    }
    const std::vector<std::wstring> engineCalls = [] {
        std::vector<std::wstring> out;
        for (const auto& c : sd::Calls())
            if (c.find(L"Engine ") != std::wstring::npos)
                out.push_back(c);
        return out;
    }();
    const std::vector<std::wstring> expected = {L"ScanEngine Advise", L"SendEngine Advise", L"ScanEngine Unadvise",
                                                L"SendEngine Unadvise"};
    EXPECT_EQ(engineCalls, expected);
    plat::RegKey k;
    ASSERT_EQ(k.open(HKEY_CURRENT_USER, kBoot), ERROR_SUCCESS);
    EXPECT_EQ(k.getString(L"boot.last"), L"kept");
}

} // namespace
