// The port monitor without a job: the stream table of the page writer, the port settings in the
// registry and on the administration channel, the compound markers, the entry table's port
// listing and the administration commands.
#include "PortTestSupport.h"

#include "PageWriter.h"
#include "PortSettings.h"

#include "qvrtest/child.h"

#include <faxcore/TelvoTypes.h>

#include <plat/folders.h>
#include <plat/registry.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

namespace {

using namespace porttest;

// A writer fed in the given pieces: its status and queued page count once finished.
struct Fed {
    HRESULT status;
    std::uint32_t pages;
    std::size_t block;
};
Fed feed(const std::vector<std::string>& pieces)
{
    PageWriter w;
    EXPECT_EQ(w.Open(), S_OK);
    for (const std::string& p : pieces)
        EXPECT_EQ(w.Write(p.data(), p.size()), S_OK);
    w.Finish();
    Fed f{w.Status(), w.PageCount(), w.Block().size()};
    const std::wstring path = w.PagePath();
    w.Close();
    std::error_code ec;
    std::filesystem::remove(plat::toUtf8(path), ec);
    return f;
}

TEST(PageWriterStream, RecordsAcrossWritesJunkAndTheFailTag)
{
    const std::string head = block();
    const std::string p = page(64, 96);
    struct Case {
        const char* what;
        std::vector<std::string> pieces;
        HRESULT status;
        std::uint32_t pages;
        std::size_t block;
    } cases[] = {
        {"a record across two writes", {head + p.substr(0, 30), p.substr(30)}, S_OK, 1, 4764},
        {"junk bytes between records", {head + "junk" + p + "\x01\x02\x03" + p}, S_OK, 2, 4764},
        {"exactly the block", {head}, S_OK, 0, 4764},
        {"less than a block", {head.substr(0, 4763)}, S_OK, 0, 0},
        {"the block in two writes", {head.substr(0, 100), head.substr(100) + p}, S_OK, 1, 4764},
        {"the fail tag", {head + p + failRecord() + p}, E_FAIL, 1, 4764},
        {"a record that cannot be a page",
         {head + p.substr(0, 4) + std::string("\x05\0\0\0\0\0\0\0", 8)},
         E_FE_DATA_DAMAGED,
         0,
         4764},
    };
    for (const Case& c : cases) {
        const Fed f = feed(c.pieces);
        EXPECT_EQ(f.status, c.status) << c.what;
        EXPECT_EQ(f.pages, c.pages) << c.what;
        EXPECT_EQ(f.block, c.block) << c.what;
    }
}

TEST(PageWriterStream, PagesGoToAMultiPageGreyTiffInAPrivateFolder)
{
    PageWriter w;
    ASSERT_EQ(w.Open(), S_OK);
    const std::string bytes = block() + page(1678, 2292, 0x40) + page(1678, 2292, 0xC0);
    for (std::size_t at = 0; at < bytes.size(); at += 4096)
        ASSERT_EQ(w.Write(bytes.data() + at, std::min<std::size_t>(4096, bytes.size() - at)), S_OK);
    w.Finish();
    EXPECT_EQ(w.Status(), S_OK);
    const std::filesystem::path tif = plat::toUtf8(w.PagePath());
    EXPECT_EQ(tif.parent_path(), PageWriter::PageFolder());
    EXPECT_EQ(tif.filename().string().rfind("CdrFax", 0), 0u);
    EXPECT_EQ(tif.extension(), ".tif");
    EXPECT_EQ(std::filesystem::status(tif.parent_path()).permissions() & std::filesystem::perms::all,
              std::filesystem::perms::owner_all);
    const qvrtest::ChildResult r = qvrtest::runChild("tiffinfo", {tif.string()});
    ASSERT_EQ(r.exitCode, 0) << r.describe();
    const std::string info = r.out;
    EXPECT_NE(info.find("Image Width: 1678 Image Length: 2292"), std::string::npos) << info;
    EXPECT_NE(info.find("Bits/Sample: 8"), std::string::npos) << info;
    EXPECT_NE(info.find("Resolution: 202.958, 196.016"), std::string::npos) << info;
    std::size_t directories = 0;
    for (std::size_t at = info.find("TIFF Directory"); at != std::string::npos;
         at = info.find("TIFF Directory", at + 1))
        ++directories;
    EXPECT_EQ(directories, 2u);
    // The next page file of the same second gets the next second.
    const std::wstring again = PageWriter::MakePageFileName(tif.parent_path(), L"CdrFax", L".tif");
    EXPECT_NE(again, w.PagePath());
    w.Close();
    EXPECT_TRUE(std::filesystem::exists(tif)) << "closing leaves the page file";
}

TEST(PortSettingsStore, OlderDeviceValueTypesAndTheRoundTrip)
{
    // A machine key of only "IP Address" (an older install's): its device; the save writes "MFP
    // Name" into the service's own hive, whose key the load then takes, and leaves the machine's.
    {
        plat::RegKey key;
        ASSERT_EQ(key.create(HKEY_LOCAL_MACHINE, PortSettingsKey("old")), ERROR_SUCCESS);
        key.setString(L"IP Address", L"10.0.0.8");
        key.setString(L"Community", L"");
    }
    PortSettings s;
    s.portName = "old";
    ASSERT_EQ(s.Load(), S_OK);
    EXPECT_EQ(s.deviceName, "10.0.0.8");
    EXPECT_FALSE(s.network);
    s.network = true;
    s.community = "private";
    ASSERT_EQ(s.Save(), S_OK);
    plat::RegKey key;
    ASSERT_EQ(key.open(HKEY_CURRENT_USER, PortSettingsKey("old")), ERROR_SUCCESS);
    EXPECT_EQ(key.getString(L"MFP Name"), std::wstring(L"10.0.0.8"));
    EXPECT_FALSE(key.getString(L"IP Address"));
    plat::RegKey machine;
    ASSERT_EQ(machine.open(HKEY_LOCAL_MACHINE, PortSettingsKey("old")), ERROR_SUCCESS);
    EXPECT_EQ(machine.getString(L"IP Address"), std::wstring(L"10.0.0.8")) << "the machine hive is only read";
    EXPECT_FALSE(machine.getString(L"MFP Name"));
    PortSettings again;
    again.portName = "old";
    ASSERT_EQ(again.Load(), S_OK);
    EXPECT_EQ(again, s);

    plat::RegKey bad;
    ASSERT_EQ(bad.create(HKEY_LOCAL_MACHINE, PortSettingsKey("bad")), ERROR_SUCCESS);
    bad.setDword(L"MFP Name", 7);
    PortSettings b;
    b.portName = "bad";
    EXPECT_EQ(b.Load(), static_cast<HRESULT>(0x800703F7));
    // The machine's ports, then those only the service's own hive has, each name once.
    ASSERT_EQ((PortSettings{"OLD", "x", "", true}.Save()), S_OK);
    ASSERT_EQ((PortSettings{"new", "10.0.0.9", "", true}.Save()), S_OK);
    std::vector<std::string> names;
    ASSERT_EQ(PortSettings::EnumPortNames(names), S_OK);
    EXPECT_EQ(names, (std::vector<std::string>{"bad", "old", "new"}));
}

TEST(PortSettingsStore, SerialisedRecordsNewAndOld)
{
    PortSettings a;
    a.portName = "A";
    const std::string rec = a.Serialize();
    EXPECT_EQ(rec.size(), 13u);
    PortSettings full{"port", "host7", "public", true};
    PortSettings back;
    ASSERT_EQ(back.Deserialize(full.Serialize().data(), full.Serialize().size()), S_OK);
    EXPECT_EQ(back, full);
    // The older form: port name and device name, a local port without a community.
    const std::string old("port\0dev9\0", 10);
    ASSERT_EQ(back.Deserialize(old.data(), old.size()), S_OK);
    EXPECT_EQ(back, (PortSettings{"port", "dev9", "", false}));
    // Cut records are refused; a size field larger than the record reads no further than it.
    std::string cut = full.Serialize();
    PutU32(cut, 4, 4000);
    EXPECT_EQ(back.Deserialize(cut.data(), 12), E_INVALIDARG);
    EXPECT_EQ(back.Deserialize(cut.data(), cut.size()), S_OK);
    EXPECT_EQ(back.Deserialize(old.data(), 3), E_INVALIDARG);
}

TEST(CompoundMarkers, HeaderTrailerCancelAndGuids)
{
    CompoundRun run;
    FaxPort::ParseJobMarkers(run, L"__$$#CALDER~Header#$$__{1}");
    EXPECT_TRUE(run.compoundActive);
    EXPECT_FALSE(run.trailerSeen);
    FaxPort::ParseJobMarkers(run, L"report.pdf");
    FaxPort::ParseJobMarkers(run, L"__$$#CALDER~Trailer#$$__");
    EXPECT_TRUE(run.trailerSeen);
    // A header then a cancel: no compound job, the abort flag set.
    CompoundRun c;
    FaxPort::ParseJobMarkers(c, L"__$$#CALDER~Header#$$__{2}");
    FaxPort::ParseJobMarkers(c, L"__$$#CALDER~Cancel#$$__");
    EXPECT_FALSE(c.compoundActive);
    EXPECT_TRUE(c.abort);
    // A trailer without a compound job changes nothing; markers are case-sensitive.
    CompoundRun t;
    FaxPort::ParseJobMarkers(t, L"__$$#CALDER~Trailer#$$__");
    FaxPort::ParseJobMarkers(t, L"__$$#calder~Header#$$__");
    EXPECT_FALSE(t.compoundActive);
    EXPECT_FALSE(t.trailerSeen);
}

// The monitor started as the spooler starts it, with the default port.
class Monitor : public ::testing::Test {
protected:
    void SetUp() override { table_ = portwarden::InitializePrintMonitor2(nullptr, nullptr); }
    void TearDown() override { SetMonitor(nullptr); }
    DWORD xcv(const wchar_t* command, const std::string& input, std::string& output, DWORD* needed,
              DWORD granted = faxspool::SERVER_ACCESS_ADMINISTER,
              const wchar_t* object = L",XcvMonitor CALDER PC Fax Port")
    {
        faxspool::HANDLE h = nullptr;
        EXPECT_TRUE(table_->pfnXcvOpenPort(nullptr, object, granted, &h));
        std::string in = input;
        const DWORD status = table_->pfnXcvDataPort(
            h, command, reinterpret_cast<BYTE*>(in.data()), static_cast<DWORD>(in.size()),
            reinterpret_cast<BYTE*>(output.data()), static_cast<DWORD>(output.size()), needed);
        table_->pfnXcvClosePort(h);
        return status;
    }
    static std::string wide(const std::u16string& s)
    {
        return std::string(reinterpret_cast<const char*>(s.c_str()), (s.size() + 1) * 2);
    }
    faxspool::MONITOR2* table_ = nullptr;
};

TEST_F(Monitor, EnumPortsLevelsAndSizesAndOpenPort)
{
    ASSERT_EQ(table_->cbSize, 152u);
    DWORD needed = 0, count = 0;
    EXPECT_FALSE(table_->pfnEnumPorts(nullptr, nullptr, 3, nullptr, 0, &needed, &count));
    EXPECT_EQ(faxspool::GetLastError(), ERROR_INVALID_LEVEL);
    const std::size_t name = (std::wcslen(kPort) + 1) * sizeof(wchar_t);
    EXPECT_FALSE(table_->pfnEnumPorts(nullptr, nullptr, 2, nullptr, 0, &needed, &count));
    EXPECT_EQ(needed, 32 + 3 * name);
    std::vector<BYTE> buffer(needed);
    EXPECT_FALSE(table_->pfnEnumPorts(nullptr, nullptr, 2, buffer.data(), needed - 1, &needed, &count));
    EXPECT_EQ(faxspool::GetLastError(), ERROR_INSUFFICIENT_BUFFER);
    ASSERT_TRUE(table_->pfnEnumPorts(nullptr, nullptr, 2, buffer.data(), needed, &needed, &count));
    ASSERT_EQ(count, 1u);
    const auto* p = reinterpret_cast<const faxspool::PORT_INFO_2W*>(buffer.data());
    EXPECT_STREQ(p->pPortName, kPort);
    EXPECT_STREQ(p->pMonitorName, L"CALDER PC Fax Port");
    EXPECT_EQ(p->fPortType, faxspool::PORT_TYPE_NET_ATTACHED);
    ASSERT_TRUE(table_->pfnEnumPorts(nullptr, nullptr, 1, buffer.data(), needed, &needed, &count));
    EXPECT_EQ(needed, 8 + name);

    faxspool::HANDLE port = nullptr;
    std::wstring other = L"calder pc fax port";
    EXPECT_FALSE(table_->pfnOpenPort(nullptr, other.data(), &port));
    EXPECT_EQ(port, nullptr);
    std::wstring exact = kPort;
    EXPECT_TRUE(table_->pfnOpenPort(nullptr, exact.data(), &port));
    EXPECT_NE(port, nullptr);
    EXPECT_TRUE(static_cast<FaxPort*>(port)->PipeRunning());
}

TEST_F(Monitor, AdministrationCommands)
{
    std::string out(27, '\0');
    DWORD needed = 0;
    EXPECT_EQ(xcv(L"MonitorUI", "", out, &needed, 0), ERROR_INSUFFICIENT_BUFFER);
    EXPECT_EQ(needed, 28u);
    out.assign(28, '\0');
    EXPECT_EQ(xcv(L"MonitorUI", "", out, &needed, 0), ERROR_SUCCESS);
    EXPECT_EQ(out, wide(u"Portwarden.so"));

    // Writes without administration: refused, nothing changed.
    std::string none;
    EXPECT_EQ(xcv(L"AddPort", wide(u"P"), none, &needed, 0), ERROR_ACCESS_DENIED);
    EXPECT_EQ(xcv(L"DeletePort", wide(u"CALDER PC Fax Port"), none, &needed, 0), ERROR_ACCESS_DENIED);
    EXPECT_EQ(
        xcv(L"ConfigPort", PortSettings{"CALDER PC Fax Port", "h", "c", true}.Serialize(), none, &needed, 0),
        ERROR_ACCESS_DENIED);
    EXPECT_EQ(::Monitor()->Names(), (std::vector<std::string>{"CALDER PC Fax Port"}));

    // A one-character port with nothing set: 13 bytes.
    EXPECT_EQ(xcv(L"AddPort", wide(u"P"), none, &needed), ERROR_SUCCESS);
    out.assign(12, '\0');
    EXPECT_EQ(xcv(L"GetConfigInfo", std::string("P", 2), out, &needed, 0), ERROR_INSUFFICIENT_BUFFER);
    EXPECT_EQ(needed, 13u);
    out.assign(13, '\0');
    EXPECT_EQ(xcv(L"GetConfigInfo", std::string("P", 2), out, &needed, 0), ERROR_SUCCESS);
    EXPECT_EQ(out, (PortSettings{"P", "", "", false}.Serialize()));
    EXPECT_EQ(xcv(L"GetConfigInfo", std::string("Q", 2), out, &needed, 0), ERROR_INVALID_PARAMETER);

    // The older record: the device set, the port local without a community.
    EXPECT_EQ(xcv(L"ConfigPort", PortSettings{"P", "h1", "c1", true}.Serialize(), none, &needed),
              ERROR_SUCCESS);
    // The community is the administrators' to read.
    for (const auto& [granted, community] :
         {std::pair{DWORD{0}, ""}, {faxspool::SERVER_ACCESS_ADMINISTER, "c1"}}) {
        out.assign(64, '\0');
        ASSERT_EQ(xcv(L"GetConfigInfo", std::string("P", 2), out, &needed, granted), ERROR_SUCCESS);
        PortSettings read;
        ASSERT_EQ(read.Deserialize(reinterpret_cast<const BYTE*>(out.data()), needed), S_OK);
        EXPECT_EQ(read.deviceName, "h1") << granted;
        EXPECT_EQ(read.community, community) << granted;
    }
    EXPECT_EQ(xcv(L"ConfigPort", std::string("P\0host9\0", 8), none, &needed), ERROR_SUCCESS);
    EXPECT_EQ(::Monitor()->FindPort("P")->Settings(), (PortSettings{"P", "host9", "", false}));
    EXPECT_EQ(xcv(L"ConfigPort", PortSettings{"Q", "", "", false}.Serialize(), none, &needed),
              ERROR_INVALID_PARAMETER);

    // A second port of a name: look-ups find the first; deleting none is no error.
    FaxPort* first = ::Monitor()->FindPort("P");
    EXPECT_EQ(xcv(L"AddPort", wide(u"P"), none, &needed), ERROR_SUCCESS);
    EXPECT_EQ(::Monitor()->Names(), (std::vector<std::string>{"CALDER PC Fax Port", "P", "P"}));
    EXPECT_EQ(::Monitor()->FindPort("P"), first);
    EXPECT_EQ(xcv(L"DeletePort", wide(u"nobody"), none, &needed), ERROR_SUCCESS);
    EXPECT_EQ(xcv(L"DeletePort", wide(u"P"), none, &needed), ERROR_SUCCESS);
    EXPECT_EQ(::Monitor()->Names(), (std::vector<std::string>{"CALDER PC Fax Port", "P"}));
    EXPECT_EQ(xcv(L"Other", "", none, &needed), ERROR_INVALID_PARAMETER);

    // A deleted port's key stays: the next start lists it again.
    SetMonitor(nullptr);
    table_ = portwarden::InitializePrintMonitor2(nullptr, nullptr);
    EXPECT_EQ(::Monitor()->Names(), (std::vector<std::string>{"P"}));
}

// The port's device outlives a restart of the service, which keeps it in its own hive; a save
// that cannot be written is the command's failure and leaves the port as it was.
TEST_F(Monitor, TheDeviceSetIsKeptOverARestartAndAFailedSaveIsAnError)
{
    std::string none;
    DWORD needed = 0;
    ASSERT_EQ(xcv(L"ConfigPort", PortSettings{"CALDER PC Fax Port", "10.0.0.9", "public", true}.Serialize(),
                  none, &needed),
              ERROR_SUCCESS);
    EXPECT_FALSE(std::filesystem::exists(plat::machineConfigDir() / "registry" / "machine.reg"))
        << "the root-owned machine hive is not written";
    SetMonitor(nullptr);
    table_ = portwarden::InitializePrintMonitor2(nullptr, nullptr);
    const PortSettings kept{"CALDER PC Fax Port", "10.0.0.9", "public", true};
    EXPECT_EQ(::Monitor()->FindPort("CALDER PC Fax Port")->Settings(), kept);

    // The service's hive cannot be written: its folder is a file now.
    const std::filesystem::path folder = plat::userConfigDir() / "qvr" / "registry";
    std::filesystem::rename(folder, folder.string() + ".aside");
    std::ofstream(folder) << "not a folder";
    EXPECT_NE(xcv(L"ConfigPort", PortSettings{"CALDER PC Fax Port", "10.0.0.10", "", true}.Serialize(), none,
                  &needed),
              ERROR_SUCCESS);
    EXPECT_EQ(::Monitor()->FindPort("CALDER PC Fax Port")->Settings(), kept);
}

} // namespace
