// The task data and activation credential lists: the plug-ins' files read, the companion's writers,
// and no PIN or digest in the trace.
#include "ScanProfileMgr.h"
#include "ScanToPCMonitor.h"

#include "common/FileUtil.h"
#include "common/TavDataFile.h"
#include "pcscan/ScanActivationFiles.h"

#include <plat/text.h>
#include <plat/trace.h>
#include <qvrtest/home.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

namespace fs = std::filesystem;

namespace {

// Writes a file with its folders.
void writeFile(const std::wstring& path, const std::string& text)
{
    fs::path p(plat::toUtf8(path));
    fs::create_directories(p.parent_path());
    std::ofstream(p, std::ios::binary) << text;
}

std::string readFile(const std::wstring& path)
{
    std::ifstream in(plat::toUtf8(path), std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

const std::wstring kPin = L"1234";
const std::wstring kDigest = L"81dc9bdb52d04dc20036dbd8313ed055";

} // namespace

TEST(ScanToPCMonitorTasks, Table)
{
    // The companion's writer and the plug-in's read alike.
    TavTaskMap tasks{{L"10.0.0.5", L"12"}, {L"USB002", L"31"}, {L"_abc", L"7"}, {L"fe80::1%12", L"4&5"}};
    ASSERT_TRUE(ScanToPCMonitor::SaveTavInfo(tasks));
    std::string text = readFile(ScanToPCMonitor::ScanTavPath());
    EXPECT_NE(text.find("<_10.0.0.5>12</_10.0.0.5><_USB002>31</_USB002>"), std::string::npos) << text;
    EXPECT_NE(text.find("<_abc>7</_abc>"), std::string::npos) << text;
    TavTaskMap read{{L"kept", L"1"}};
    ASSERT_TRUE(ScanToPCMonitor::LoadTavTaskStatus(read));
    TavTaskMap expected{
        {L"10.0.0.5", L"12"}, {L"USB002", L"31"}, {L"abc", L"7"}, {L"fe80::1%12", L"4&5"}, {L"kept", L"1"}};
    EXPECT_EQ(read, expected);

    std::wstring id = L"unchanged";
    EXPECT_TRUE(ScanToPCMonitor::GetTavTaskId(L"usb002", read, id));
    EXPECT_EQ(id, L"31");
    EXPECT_FALSE(ScanToPCMonitor::GetTavTaskId(L"usb003", read, id));
    EXPECT_EQ(id, L"31");

    // The plug-in's file for fax, its keys upper-case; a later element of one key wins.
    writeFile(ScanToPCMonitor::FaxTavPath(), "<tavdata>\r\n<_PRN-7>3</_PRN-7><_PRN-7>9</_PRN-7></tavdata>");
    TavTaskMap fax;
    ASSERT_TRUE(ScanToPCMonitor::LoadFaxTavTaskStatus(fax));
    EXPECT_TRUE(ScanToPCMonitor::GetTavTaskId(L"prn-7", fax, id));
    EXPECT_EQ(id, L"9");

    // Empty, unreadable and foreign documents.
    ASSERT_TRUE(ScanToPCMonitor::SaveFaxTavInfo({}));
    TavTaskMap none;
    EXPECT_TRUE(ScanToPCMonitor::LoadFaxTavTaskStatus(none));
    EXPECT_TRUE(none.empty());
    writeFile(ScanToPCMonitor::FaxTavPath(), "<tavdata><_a>1</_a>");
    EXPECT_FALSE(ScanToPCMonitor::LoadFaxTavTaskStatus(none));
    writeFile(ScanToPCMonitor::FaxTavPath(), "<other><_a>1</_a></other>");
    EXPECT_FALSE(ScanToPCMonitor::LoadFaxTavTaskStatus(none));
    EXPECT_TRUE(none.empty());
}

TEST(ScanToPCMonitorCredentials, PluginsListsPinsAndRequests)
{
    plat::TraceCapture trace;
    // What the scan settings plug-in wrote: a protected PIN, an empty one; then a legacy plain PIN
    // and a protected one that no longer opens, added by hand.
    ActivationCredentialMap written;
    written[L"10.0.0.7"] = {L"alice", kPin, L"5", L"GUID-A"};
    written[L"USB001"] = {L"bob", L"", L"", L"GUID-B"};
    std::wstring path = ScanToPCMonitor::ScanActivationPath();
    ASSERT_TRUE(ScanActivationFiles::SaveCredentials(path, written));
    std::string text = readFile(path);
    EXPECT_EQ(text.find("1234"), std::string::npos);
    std::string legacy =
        "<device userid=\"carol\" password=\"4321\" instanceid=\"\" uniqueid=\"Q&amp;3\">10.0.0.8</device>"
        "<device userid=\"dave\" password=\"qvrenc1:AAAA\" instanceid=\"\" uniqueid=\"G\">10.0.0.9</device>";
    text.insert(text.rfind("</activationlist>"), legacy);
    writeFile(path, text);

    ActivationList list;
    ASSERT_TRUE(ScanToPCMonitor::LoadNWScanActivationData(list));
    ASSERT_EQ(list.size(), 4u);
    ActivationEntry entry;
    ASSERT_TRUE(ScanToPCMonitor::TakeActivationEntry(L"usb001", list, entry));
    EXPECT_EQ(entry.deviceKey, L"USB001");
    EXPECT_EQ(entry.userId, L"bob");
    EXPECT_EQ(entry.password, L"");
    EXPECT_EQ(entry.uniqueId, L"GUID-B");
    ASSERT_TRUE(ScanToPCMonitor::TakeActivationEntry(L"10.0.0.7", list, entry));
    EXPECT_EQ(entry.password, kDigest);
    EXPECT_EQ(entry.instanceId, L"5");
    ASSERT_TRUE(ScanToPCMonitor::TakeActivationEntry(L"10.0.0.8", list, entry));
    EXPECT_EQ(entry.password, L"d93591bdf7860e1e4ee2fca799911215");
    EXPECT_EQ(entry.uniqueId, L"Q&3");
    EXPECT_FALSE(ScanToPCMonitor::TakeActivationEntry(L"10.0.0.9", list, entry));

    // Taken entries are left out of a save; the rest reads back.
    ASSERT_TRUE(ScanToPCMonitor::SaveScanActivationList(list));
    ScanToPCMonitor::ClearActivationList(list);
    EXPECT_TRUE(list.empty());
    ASSERT_TRUE(ScanToPCMonitor::LoadNWScanActivationData(list));
    ASSERT_EQ(list.size(), 1u);
    EXPECT_EQ(list.front()->deviceKey, L"10.0.0.9");
    ASSERT_TRUE(ScanActivationFiles::SaveCredentials(path, written));

    // The request texts, byte for byte.
    PCScanConfig::ScanProfileMgr mgr;
    EXPECT_EQ(mgr.GetNetUserInfo(L"10.0.0.7"),
              L"<?xml version=\"1.0\" encoding=\"UTF-8\" ?><root><S2PC_Regi UserID=\"alice\" UserPIN=\"" +
                  kDigest + L"\" UniqueID=\"GUID-A\" RegiType=\"ADD\"/></root>");
    EXPECT_EQ(mgr.GetNetUserInfo(L"usb001"), L"<?xml version=\"1.0\" encoding=\"UTF-8\" ?><root><S2PC_Regi "
                                             L"UserID=\"bob\" UniqueID=\"GUID-B\" RegiType=\"ADD\"/></root>");
    EXPECT_EQ(mgr.GetNetUserInfo(L"10.0.0.70"), L"");

    // A fax list without passwords; a long PIN is digested whole.
    writeFile(ScanToPCMonitor::FaxActivationPath(),
              "<activationlist>\r\n<device userid=\"f\" instanceid=\"2\" uniqueid=\"U\">PRN-1</device>"
              "<device userid=\"g\" password=\"01234567890123456789012345678901234567890123456789\" "
              "uniqueid=\"V\">PRN-2</device>\r\n</activationlist>");
    ActivationList fax;
    ASSERT_TRUE(ScanToPCMonitor::LoadFax2PC_RegistrationInfo(fax));
    ASSERT_TRUE(ScanToPCMonitor::TakeActivationEntry(L"prn-1", fax, entry));
    EXPECT_EQ(entry.password, L"");
    EXPECT_EQ(entry.instanceId, L"2");
    ASSERT_TRUE(ScanToPCMonitor::TakeActivationEntry(L"PRN-2", fax, entry));
    EXPECT_EQ(entry.password.size(), 32u);
    EXPECT_NE(entry.password, PinDigest(L"0123456789012345678901234567890123456789"));

    EXPECT_TRUE(trace.contains("Loaded cred info for device = 10.0.0.7"));
    // The lines without the test's folder, whose name holds the process id and so any four digits.
    const std::string home = qvrtest::currentHome().root().string();
    std::string seen;
    for (std::string line : trace.lines()) {
        for (std::size_t at; (at = line.find(home)) != std::string::npos;)
            line.erase(at, home.size());
        seen += line + "\n";
    }
    for (const char* secret : {"1234", "81dc9bdb", "4321", "d93591bd"})
        EXPECT_EQ(seen.find(secret), std::string::npos) << secret << " in\n" << seen;
}
