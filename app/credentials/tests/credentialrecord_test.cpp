// The device credential store.
#include "credentials/CredentialRecord.h"

#include "plat/folders.h"
#include "plat/secret.h"
#include "plat/text.h"
#include "qvrtest/devicelogin.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// A host with a chosen selection, computer name and PC-scan plug-in answers.
struct FakeHost : ICredentialHost {
    bool ready = true;
    std::wstring selectedIp = L"10.0.0.5";
    std::wstring computer = L"WORKSTATION";
    int scanResult = 1;
    std::map<std::wstring, std::wstring> replies; // event -> reply
    std::vector<std::pair<std::wstring, std::wstring>> sent;

    bool IsConfigReady() override { return ready; }
    std::wstring SelectedDeviceIp() override { return selectedIp; }
    std::wstring ComputerName() override { return computer; }
    // Records the event and answers the prepared reply.
    int SendScanEvent(const std::wstring& event, const std::wstring& data, std::wstring& reply) override
    {
        sent.emplace_back(event, data);
        reply = replies[event];
        return scanResult;
    }
};

const char kEmptyStore[] = "<QVRConfig><preferences><deviceauth/><advanced><userid/><password/></advanced>"
                           "</preferences></QVRConfig>";

// Writes the credential document.
void WriteStore(const std::string& xml)
{
    auto p = CredentialRecord::DocumentPath();
    std::filesystem::create_directories(p.parent_path());
    std::ofstream(p, std::ios::binary) << xml;
}

// Reads the credential document.
std::string ReadStore()
{
    std::ifstream in(CredentialRecord::DocumentPath(), std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// A loaded record over the host.
CredentialRecord Loaded(FakeHost& host)
{
    CredentialRecord r(&host);
    EXPECT_EQ(r.Load(), CredentialRecord::kOk);
    return r;
}

// The value of an attribute in the first element that has it with the given `ip`.
std::string AttrOf(const std::string& xml, const std::string& ip, const std::string& name)
{
    std::size_t at = xml.find("ip=\"" + ip + "\"");
    std::size_t start = xml.rfind('<', at);
    std::size_t end = xml.find('>', at);
    std::string tag = xml.substr(start, end - start);
    std::size_t a = tag.find(" " + name + "=\"");
    if (a == std::string::npos)
        return "<absent>";
    a += name.size() + 3;
    return tag.substr(a, tag.find('"', a) - a);
}

} // namespace

TEST(CredentialRecord, NewDeviceEntryHasAttributesInOrderAndNoClearPassword)
{
    WriteStore(kEmptyStore);
    FakeHost host;
    CredentialRecord r = Loaded(host);
    LoginInfo info;
    ASSERT_EQ(r.LoadDeviceCredentials(0, info), CredentialRecord::kOk);
    EXPECT_EQ(info.userId, L""); // no user is made up from the computer's name
    EXPECT_EQ(info.password, L"");

    info = {L"", L"admin<&\"x", L"pa<ss&\"word>"};
    ASSERT_EQ(r.SaveDeviceCredentials(0, info), CredentialRecord::kOk);
    std::string xml = ReadStore();
    EXPECT_NE(xml.find("<device userid=\"admin&lt;&amp;&quot;x\" password=\"qvrenc1:"), std::string::npos)
        << xml;
    EXPECT_NE(xml.find("\" ip=\"10.0.0.5\"/>"), std::string::npos) << xml;
    EXPECT_EQ(xml.find("pa<ss"), std::string::npos);
    EXPECT_EQ(xml.find("pa&lt;ss"), std::string::npos);

    struct stat st {};
    ASSERT_EQ(::stat(CredentialRecord::DocumentPath().c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0600u);
    struct stat key {};
    ASSERT_EQ(::stat(plat::secretKeyPath().c_str(), &key), 0);
    EXPECT_EQ(key.st_mode & 07777, 0600u);
    EXPECT_NE(plat::secretKeyPath().parent_path(), CredentialRecord::DocumentPath().parent_path());

    LoginInfo back;
    ASSERT_EQ(r.LoadDeviceCredentials(0, back), CredentialRecord::kOk);
    EXPECT_EQ(back.userId, L"admin<&\"x");
    EXPECT_EQ(back.password, L"pa<ss&\"word>");
}

TEST(CredentialRecord, ExistingEntriesByExactIp)
{
    // Each case: the document's entries, the key, what loading gives, and the entry saving leaves.
    struct Case {
        const char* name;
        std::string entries;
        std::wstring key;
        std::wstring userId, password; // loaded, caller gave "caller"/"callerpw"
        std::string savedIp;           // the entry a save of ("u2","p2") changes
        bool passwordAttrAfter;
    };
    const Case cases[] = {
        {"first of two equal ips",
         "<device ip=\"10.0.0.5\" userid=\"one\" password=\"p1\"/><device ip=\"10.0.0.5\" userid=\"two\" "
         "password=\"p2x\"/>",
         L"10.0.0.5", L"one", L"p1", "10.0.0.5", true},
        {"missing password kept, not added", "<dev ip=\"10.0.0.5\" userid=\"one\"/>", L"10.0.0.5", L"one",
         L"callerpw", "10.0.0.5", false},
        {"legacy plain value", "<device userid=\"old\" password=\"plainpw\" ip=\"10.0.0.5\"/>", L"10.0.0.5",
         L"old", L"plainpw", "10.0.0.5", true},
        {"exact ip text", "<device userid=\"zero\" password=\"pz\" ip=\"10.0.0.05\"/>", L"10.0.0.5",
         L"", L"", "10.0.0.5", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WriteStore("<QVRConfig><preferences><deviceauth>" + c.entries +
                   "</deviceauth></preferences></QVRConfig>");
        FakeHost host;
        CredentialRecord r = Loaded(host);
        LoginInfo info{c.key, L"caller", L"callerpw"};
        ASSERT_EQ(r.LoadDeviceCredentials(0, info), CredentialRecord::kOk);
        EXPECT_EQ(info.userId, c.userId);
        EXPECT_EQ(info.password, c.password);

        ASSERT_EQ(r.SaveDeviceCredentials(0, {c.key, L"u2", L"p2"}), CredentialRecord::kOk);
        std::string xml = ReadStore();
        EXPECT_EQ(AttrOf(xml, c.savedIp, "userid"), "u2") << xml;
        std::string pw = AttrOf(xml, c.savedIp, "password");
        EXPECT_EQ(pw == "<absent>", !c.passwordAttrAfter) << xml;
        if (c.passwordAttrAfter) {
            const std::wstring binding = L"deviceauth/device[" + plat::fromUtf8(c.savedIp) + L"]/password";
            EXPECT_EQ(plat::unprotectSecret(plat::fromUtf8(pw), binding), L"p2");
        }
        EXPECT_EQ(xml.find("plainpw"), std::string::npos);
    }
    // The second of two equal entries stays as it was.
    EXPECT_EQ(ReadStore().find("two"), std::string::npos);
}

TEST(CredentialRecord, FirstOfTwoEqualIpsIsTheOneWritten)
{
    WriteStore(
        "<QVRConfig><preferences><deviceauth><device ip=\"1.2.3.4\" userid=\"one\" password=\"a\"/>"
        "<device ip=\"1.2.3.4\" userid=\"two\" password=\"b\"/></deviceauth></preferences></QVRConfig>");
    FakeHost host;
    CredentialRecord r = Loaded(host);
    ASSERT_EQ(r.SaveDeviceCredentials(0, {L"1.2.3.4", L"new", L"n"}), CredentialRecord::kOk);
    std::string xml = ReadStore();
    EXPECT_LT(xml.find("userid=\"new\""), xml.find("userid=\"two\"")) << xml;
    EXPECT_EQ(xml.find("userid=\"one\""), std::string::npos);
}

TEST(CredentialRecord, DeviceKeyIsTheContactedDeviceElseTheSelectedOne)
{
    WriteStore(
        "<QVRConfig><preferences><deviceauth><device userid=\"sel\" password=\"s\" ip=\"10.0.0.5\"/>"
        "<device userid=\"other\" password=\"o\" ip=\"10.0.0.9\"/></deviceauth></preferences></QVRConfig>");
    FakeHost host;
    CredentialRecord r = Loaded(host);
    LoginInfo contacted{L"10.0.0.9", L"", L""};
    ASSERT_EQ(r.LoadDeviceCredentials(0, contacted), CredentialRecord::kOk);
    EXPECT_EQ(contacted.userId, L"other");
    LoginInfo none;
    ASSERT_EQ(r.LoadDeviceCredentials(0, none), CredentialRecord::kOk);
    EXPECT_EQ(none.userId, L"sel");

    // A USB device selected: loading goes by the caller's key; without one nothing is known.
    host.selectedIp.clear();
    LoginInfo usb{L"10.0.0.5", L"", L""};
    ASSERT_EQ(r.LoadDeviceCredentials(0, usb), CredentialRecord::kOk);
    EXPECT_EQ(usb.userId, L"sel");
    for (int kind : {0, 1, 2}) {
        LoginInfo empty;
        EXPECT_EQ(r.LoadDeviceCredentials(kind, empty), CredentialRecord::kNotAvailable);
        EXPECT_EQ(r.SaveDeviceCredentials(kind, {L"", L"u", L"p"}), CredentialRecord::kNotAvailable);
    }
    EXPECT_TRUE(host.sent.empty());
}

TEST(CredentialRecord, AdvancedCredentialsAreElementTexts)
{
    WriteStore("<QVRConfig><preferences><advanced><userid>adv</userid><password>legacy</password></advanced>"
               "</preferences></QVRConfig>");
    FakeHost host;
    CredentialRecord r = Loaded(host);
    LoginInfo info{L"", L"c", L"cp"};
    ASSERT_EQ(r.LoadDeviceCredentials(2, info), CredentialRecord::kOk);
    EXPECT_EQ(info.userId, L"adv");
    EXPECT_EQ(info.password, L"legacy");
    ASSERT_EQ(r.SaveDeviceCredentials(7, {L"", L"a&<b>", L"x<y&z"}), CredentialRecord::kOk);
    std::string xml = ReadStore();
    EXPECT_NE(xml.find("<userid>a&amp;&lt;b&gt;</userid>"), std::string::npos) << xml;
    EXPECT_EQ(xml.find("legacy"), std::string::npos);
    LoginInfo back;
    ASSERT_EQ(r.LoadDeviceCredentials(2, back), CredentialRecord::kOk);
    EXPECT_EQ(back.userId, L"a&<b>");
    EXPECT_EQ(back.password, L"x<y&z");

    // Only the elements that exist are written.
    WriteStore("<QVRConfig><preferences><advanced><userid>adv</userid></advanced></preferences></QVRConfig>");
    ASSERT_EQ(r.SaveDeviceCredentials(2, {L"", L"u", L"p"}), CredentialRecord::kOk);
    EXPECT_EQ(ReadStore().find("password"), std::string::npos);
}

TEST(CredentialRecord, AbsentContainersAndNotLoaded)
{
    FakeHost host;
    for (const char* doc : {"<QVRConfig/>", "<QVRConfig><preferences/></QVRConfig>",
                            "<other><preferences>"
                            "<deviceauth/><advanced/>"
                            "</preferences></other>",
                            "not xml <"}) {
        SCOPED_TRACE(doc);
        WriteStore(doc);
        CredentialRecord r = Loaded(host);
        for (int kind : {0, 2}) {
            LoginInfo info{L"", L"keep", L"keep"};
            ASSERT_EQ(r.LoadDeviceCredentials(kind, info), CredentialRecord::kOk);
            EXPECT_EQ(info.userId, L"");
            EXPECT_EQ(info.password, L"");
            EXPECT_EQ(r.SaveDeviceCredentials(kind, {L"", L"u", L"p"}), CredentialRecord::kNotAvailable);
        }
        EXPECT_EQ(ReadStore(), doc);
    }

    // A user without a store yet: reads give the defaults, the first save makes the store.
    std::filesystem::remove(CredentialRecord::DocumentPath());
    {
        CredentialRecord r = Loaded(host);
        LoginInfo info{L"10.0.0.9", L"keep", L"keep"};
        ASSERT_EQ(r.LoadDeviceCredentials(0, info), CredentialRecord::kOk);
        EXPECT_EQ(info.userId, L"");
        ASSERT_EQ(r.SaveDeviceCredentials(0, {L"10.0.0.9", L"first", L"secret1"}), CredentialRecord::kOk);
        EXPECT_EQ(std::filesystem::status(CredentialRecord::DocumentPath()).permissions() &
                      std::filesystem::perms::all,
                  std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
        EXPECT_EQ(ReadStore().find("secret1"), std::string::npos);
        LoginInfo back{L"10.0.0.9", L"", L""};
        ASSERT_EQ(r.LoadDeviceCredentials(0, back), CredentialRecord::kOk);
        EXPECT_EQ(back.userId, L"first");
        EXPECT_EQ(back.password, L"secret1");
    }

    host.ready = false;
    CredentialRecord r(&host);
    EXPECT_EQ(r.Load(), CredentialRecord::kFail);
    LoginInfo info;
    for (int kind : {0, 1, 2}) {
        EXPECT_EQ(r.LoadDeviceCredentials(kind, info), CredentialRecord::kNotAvailable);
        EXPECT_EQ(r.SaveDeviceCredentials(kind, info), CredentialRecord::kNotAvailable);
        EXPECT_EQ(r.GetDefaultCredentials(kind, info), CredentialRecord::kNotAvailable);
    }
}

TEST(CredentialRecord, ScanAccountGoesThroughThePlugIn)
{
    FakeHost host;
    CredentialRecord r = Loaded(host);
    host.replies[L"get"] = L"<userid>scan&amp;1</userid><password>1234</password>";
    LoginInfo info{L"dev<1>", L"", L""};
    ASSERT_EQ(r.LoadDeviceCredentials(1, info), CredentialRecord::kOk);
    EXPECT_EQ(info.userId, L"scan&1");
    EXPECT_EQ(info.password, L"1234");
    ASSERT_EQ(host.sent.size(), 1u);
    EXPECT_EQ(host.sent[0].second, L"<devicename>dev&lt;1&gt;</devicename>");

    host.sent.clear();
    ASSERT_EQ(r.SaveDeviceCredentials(1, {L"", L"id", L"9<9"}), CredentialRecord::kOk);
    ASSERT_EQ(host.sent.size(), 1u);
    EXPECT_EQ(host.sent[0].first, L"set");
    EXPECT_EQ(host.sent[0].second, L"<userid>id</userid><password>9&lt;9</password>");
    EXPECT_FALSE(std::filesystem::exists(CredentialRecord::DocumentPath()));

    // A plug-in that refuses: defaults for reads, a failed save.
    host.scanResult = 0;
    host.replies[L"getallowedcredentiallen"] = L"<maxuseridlen>4</maxuseridlen>";
    LoginInfo refused{L"", L"x", L"y"};
    ASSERT_EQ(r.LoadDeviceCredentials(1, refused), CredentialRecord::kOk);
    EXPECT_EQ(refused.userId, L"WORK");
    EXPECT_EQ(refused.password, L"");
    EXPECT_EQ(r.SaveDeviceCredentials(1, {L"", L"id", L"1"}), CredentialRecord::kNotAvailable);
}

TEST(CredentialRecord, ScanDefaultsCutToTheAllowedLength)
{
    struct Case {
        std::wstring computer;
        const wchar_t* reply;
        std::wstring userId;
    };
    const Case cases[] = {
        {L"ABCDEFGHIJKLMNO", L"<maxuseridlen>10</maxuseridlen><maxuserpinlen>4</maxuserpinlen>",
         L"ABCDEFGHIJ"},
        {L"ABCDEFGHIJKLMNO", L"<maxuserpinlen>4</maxuserpinlen>", L""},
        {L"ABC", L"<maxuseridlen>10</maxuseridlen>", L"ABC"},
        {L"\u6771\u4eac\u5927\u962a\u4eac", L"<maxuseridlen>10</maxuseridlen>", L"\u6771\u4eac\u5927"},
        {L"ab\u00e9\u6771", L"<maxuseridlen>3</maxuseridlen>", L"ab\u00e9"}, // 7 bytes / 4 units: average 1
        {L"\U0001F600\U0001F600", L"<maxuseridlen>9</maxuseridlen>", L"\U0001F600"},
        {L"", L"<maxuseridlen>10</maxuseridlen>", L""},
    };
    for (const Case& c : cases) {
        FakeHost host;
        host.computer = c.computer;
        host.replies[L"getallowedcredentiallen"] = c.reply;
        CredentialRecord r = Loaded(host);
        LoginInfo info{L"", L"x", L"y"};
        ASSERT_EQ(r.GetDefaultCredentials(1, info), CredentialRecord::kOk);
        EXPECT_EQ(info.userId, c.userId) << plat::toUtf8(c.computer);
        EXPECT_EQ(info.password, L"");
    }
}

TEST(CredentialRecord, TwoWritersAtOnceAreBothKept)
{
    WriteStore(kEmptyStore);
    constexpr int kEach = 15;
    pid_t children[2];
    for (int w = 0; w < 2; ++w) {
        children[w] = ::fork();
        ASSERT_GE(children[w], 0);
        if (children[w] == 0) {
            FakeHost host;
            CredentialRecord r(&host);
            r.Load();
            int failures = 0;
            for (int i = 0; i < kEach; ++i) {
                std::wstring ip = L"10." + std::to_wstring(w) + L".0." + std::to_wstring(i);
                failures += r.SaveDeviceCredentials(0, {ip, L"u", L"p"}) != CredentialRecord::kOk;
            }
            ::_exit(failures);
        }
    }
    for (pid_t child : children) {
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    }
    std::string xml = ReadStore();
    for (int w = 0; w < 2; ++w)
        for (int i = 0; i < kEach; ++i)
            EXPECT_NE(xml.find("ip=\"10." + std::to_string(w) + ".0." + std::to_string(i) + "\""),
                      std::string::npos);
}

TEST(CredentialRecord, APasswordCopiedToAnotherDeviceDoesNotOpenThere)
{
    WriteStore(kEmptyStore);
    FakeHost host;
    CredentialRecord r = Loaded(host);
    ASSERT_EQ(r.SaveDeviceCredentials(0, {L"10.0.0.1", L"a", L"first"}), CredentialRecord::kOk);
    ASSERT_EQ(r.SaveDeviceCredentials(0, {L"10.0.0.2", L"b", L"second"}), CredentialRecord::kOk);
    std::string xml = ReadStore();
    const std::string first = AttrOf(xml, "10.0.0.1", "password");
    const std::string second = AttrOf(xml, "10.0.0.2", "password");
    xml.replace(xml.find(second), second.size(), first);
    WriteStore(xml);
    LoginInfo info{L"10.0.0.2", L"", L""};
    ASSERT_EQ(r.LoadDeviceCredentials(0, info), CredentialRecord::kOk);
    EXPECT_EQ(info.password, L"");
    info = {L"10.0.0.1", L"", L""};
    ASSERT_EQ(r.LoadDeviceCredentials(0, info), CredentialRecord::kOk);
    EXPECT_EQ(info.password, L"first");
    // The advanced section's password is bound to its own name, not to a device's.
    ASSERT_EQ(r.SaveDeviceCredentials(2, {L"10.0.0.1", L"adv", L"third"}), CredentialRecord::kOk);
    LoginInfo advanced{L"10.0.0.1", L"", L""};
    ASSERT_EQ(r.LoadDeviceCredentials(2, advanced), CredentialRecord::kOk);
    EXPECT_EQ(advanced.password, L"third");
}

TEST(CredentialRecord, PasswordsSealedUnboundStillOpenAndAreBoundAtTheNextSave)
{
    // An unbound value as an older version sealed it: sealed here under the empty binding, which
    // adds no associated data.
    const std::wstring old = *plat::protectSecret(L"oldsecret", L"");
    WriteStore("<QVRConfig><preferences><deviceauth><device userid=\"o\" password=\"" + plat::toUtf8(old) +
               "\" ip=\"10.0.0.7\"/></deviceauth></preferences></QVRConfig>");
    FakeHost host;
    CredentialRecord r = Loaded(host);
    LoginInfo info{L"10.0.0.7", L"", L""};
    ASSERT_EQ(r.LoadDeviceCredentials(0, info), CredentialRecord::kOk);
    EXPECT_EQ(info.password, L"oldsecret");
    ASSERT_EQ(r.SaveDeviceCredentials(0, {L"10.0.0.8", L"n", L"new"}), CredentialRecord::kOk);
    const std::wstring rebound = plat::fromUtf8(AttrOf(ReadStore(), "10.0.0.7", "password"));
    EXPECT_NE(rebound, old);
    EXPECT_EQ(plat::unprotectSecret(rebound, L"deviceauth/device[10.0.0.7]/password"), L"oldsecret");
    EXPECT_EQ(plat::unprotectSecret(rebound, L"deviceauth/device[10.0.0.8]/password"), L"");
}

TEST(DeviceLoginHelper, StoresThroughTheStoreAndNeverThroughAPlantedLink)
{
    namespace fs = std::filesystem;
    FakeHost host;
    const fs::path store = CredentialRecord::DocumentPath();
    fs::create_directories(store.parent_path());
    const fs::path target = plat::tempDir() / "elsewhere.xml";
    fs::create_symlink(target, store);
    qvrtest::StoreDeviceLogin(host, L"admin", L"pw");
    EXPECT_FALSE(fs::exists(target));

    qvrtest::ClearDeviceLogins();
    EXPECT_FALSE(fs::exists(fs::symlink_status(store)));
    ASSERT_TRUE(qvrtest::StoreDeviceLogin(host, L"admin", L"pw"));
    EXPECT_EQ(fs::status(store).permissions() & fs::perms::all,
              fs::perms::owner_read | fs::perms::owner_write);
    CredentialRecord r = Loaded(host);
    LoginInfo back;
    ASSERT_EQ(r.LoadDeviceCredentials(CredentialRecord::kDeviceLogin, back), CredentialRecord::kOk);
    EXPECT_EQ(back.userId, L"admin");
    EXPECT_EQ(back.password, L"pw");

    host.selectedIp.clear(); // no device to store it for
    EXPECT_FALSE(qvrtest::StoreDeviceLogin(host, L"other", L"x"));
    qvrtest::ClearDeviceLogins();
}
