// The full network device reader against devsim: status bytes, this computer's jobs of the job
// table (its own address from the platform's helper, and from a namespace's interface), the model
// answers of a silent device, the picture and the status-monitor document over HTTP.
#include "DeviceIO/NWAlDeviceIO2.h"

#include "NetworkDevice_fixture.h"

#include "DeviceIO/DeviceIO_Helper.h"
#include "devsim/snmp_agent.h"
#include "plat/localaddresses.h"
#include "qvrtest/netlab.h"

#include <fstream>

using namespace Alert::DevIO;

namespace {

namespace fs = std::filesystem;

using devio_test::NetworkDevice;

// One job-table record: the host text, zero-padded to 15 bytes, the job id and state.
std::string jobRecord(const std::string& host, const std::string& id, const std::string& state)
{
    return host + std::string(15 - host.size(), '\0') + id + state;
}

// Two hexadecimal digits a byte.
std::string hexOf(const std::string& bytes)
{
    static const char* digits = "0123456789ABCDEF";
    std::string hex;
    for (unsigned char c : bytes) {
        hex += digits[c >> 4];
        hex += digits[c & 15];
    }
    return hex;
}

// A value of the job table object.
devsim::SnmpValue table(const std::string& bytes)
{
    devsim::SnmpValue v;
    v.type = "hex";
    v.value = hexOf(bytes);
    return v;
}

// This computer's addresses, for the platform's helper, while it lives.
struct OwnAddresses {
    explicit OwnAddresses(std::vector<std::string> addresses)
    {
        plat::setLocalAddressesTestHook([addresses] { return addresses; });
    }
    ~OwnAddresses() { plat::setLocalAddressesTestHook({}); }
};

std::string readFile(const fs::path& p)
{
    std::ifstream in(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

class NWAlDeviceIO2Test : public NetworkDevice {};

} // namespace

TEST_F(NWAlDeviceIO2Test, StatusAndIdentity)
{
    start(
        "<status>04 00 1B A0 32 00 00 FF</status>"
        "<value oid=\"1.3.6.1.4.1.236.11.5.1.1.1.26.0\" type=\"string\" value=\"MFG:Calder;MDL:QVR T100;\"/>"
        "<value oid=\"1.3.6.1.2.1.25.3.2.1.3.1\" type=\"string\" value=\"Calder QX 10 Series\"/>");
    NWAlDeviceIO2 io;
    io.Initialize(record());
    BYTE status[8] = {};
    ASSERT_EQ(io.GetStatus(status), 0);
    EXPECT_EQ(std::vector<BYTE>(status, status + 8),
              (std::vector<BYTE>{0x04, 0, 0x1B, 0xA0, 0x32, 0, 0, 0xFF}));
    std::wstring text;
    ASSERT_EQ(io.GetDeviceID(text), 0);
    EXPECT_EQ(text, L"MFG:Calder;MDL:QVR T100;");
    ASSERT_EQ(io.GetFullModelName(text), 0);
    EXPECT_EQ(text, L"Calder QX 10 Series");
    ASSERT_EQ(io.GetModelName(text), 0);
    EXPECT_EQ(text, L"QX 10");
    // A copy asks the same device.
    NWAlDeviceIO2 copy(io);
    ASSERT_EQ(copy.GetStatus(status), 0);
    EXPECT_EQ(status[3], 0xA0);
}

TEST(NWAlDeviceIO2, SilentDevice)
{
    qvrtest::LoopbackAddress nobody; // nothing listens there
    DEV_INFO info;
    info.ipAddress = plat::fromUtf8(nobody.ip());
    info.readCommunity = L"public";
    NWAlDeviceIO2 io;
    io.Initialize(info);
    std::wstring code = L"unchanged";
    EXPECT_EQ(io.GetModelName(code), 0);
    EXPECT_EQ(code, L"unchanged");
    EXPECT_EQ(io.GetFullModelName(code), kDevIONoValue);
    EXPECT_EQ(io.GetDeviceID(code), kDevIONoValue);
    BYTE status[8] = {};
    EXPECT_EQ(io.GetStatus(status), kDevIOFailed);
    std::vector<_tabJOB> jobs;
    EXPECT_EQ(io.GetJobTable(jobs), kDevIOFailed);
    // A device that does not answer may still hold a job of ours.
    EXPECT_EQ(io.isPrinterJobTableEmpty(), FALSE);
    std::wstring file = plat::fromUtf8((qvrtest::currentHome().tmp() / "p.gif").string());
    EXPECT_EQ(io.GetPrinterImage2(file), kDevIOFailed);
    // Nothing takes the connection.
    EXPECT_EQ(io.GetXML(L"/Glintpad/sm.xml", file), kDevIONoConnection);
    EXPECT_FALSE(fs::exists(plat::toUtf8(file)));
}

TEST_F(NWAlDeviceIO2Test, JobTableHoldsThisComputersJobsOnly)
{
    OwnAddresses own({"192.0.2.7", "192.0.2.8"});
    start("<status>04 00 00 00 00 00 00 00</status>", {}, true);
    // Three records with short host texts (zeros inside) and 10 spare bytes: the first and the
    // third are this computer's (from either of its addresses); the second's host only begins with
    // its address; the spare bytes are no record.
    const std::string three = jobRecord("192.0.2.7", "0000000042", "0003") +
                              jobRecord("192.0.2.70", "0000000043", "0001") +
                              jobRecord("192.0.2.8", "0000000048", "0003") +
                              std::string("192.0.2.7\0\0\0\0\0\0", 10);
    const std::string printing = jobRecord("192.0.2.7", "0000000044", "0005");
    const std::string held = jobRecord("192.0.2.7", "0000000045", "0008");
    const std::string waiting = jobRecord("192.0.2.7", "0000000047", "0001");
    // A job sent from the computer's second address is as much its own.
    const std::string second = jobRecord("192.0.2.70", "0000000049", "0001") +
                               jobRecord("192.0.2.8", "0000000046", "0001");
    // The SNMP layer sends a get once on each socket it has: the table changes between gets, not
    // from one request to the next.
    auto serve = [&](const std::string& bytes) {
        devsim::SnmpValue v = table(bytes);
        v.oid = plat::toUtf8(NWAlDeviceIO2::kJobTableOid);
        device->snmpResponder()->set(v);
    };
    serve(three);
    NWAlDeviceIO2 io;
    io.Initialize(record());
    std::vector<_tabJOB> jobs = {{1, 1}};
    ASSERT_EQ(io.GetJobTable(jobs), 0);
    ASSERT_EQ(jobs.size(), 3u); // appended to what was there
    EXPECT_EQ(jobs[1].jobId, 42u);
    EXPECT_EQ(jobs[1].status, 3);
    EXPECT_EQ(jobs[2].jobId, 48u);
    // State 3 only: empty; 5, 8 or 1, from either address: not.
    EXPECT_EQ(io.isPrinterJobTableEmpty(), TRUE);
    for (const std::string* busy : {&printing, &held, &waiting, &second}) {
        serve(*busy);
        EXPECT_EQ(io.isPrinterJobTableEmpty(), FALSE);
    }
    // An empty table holds no job.
    serve("");
    jobs.clear();
    EXPECT_EQ(io.GetJobTable(jobs), 0);
    EXPECT_TRUE(jobs.empty());
    EXPECT_EQ(io.isPrinterJobTableEmpty(), TRUE);
}

TEST_F(NWAlDeviceIO2Test, WithoutAnAddressOfItsOwnNoJobIsThisComputers)
{
    OwnAddresses own({});
    start("<status>04 00 00 00 00 00 00 00</status>"
          "<value oid=\"1.3.6.1.4.1.236.11.5.1.12.14.1.0\" type=\"hex\" value=\"" +
          hexOf(jobRecord("192.0.2.7", "0000000042", "0005")) + "\"/>");
    NWAlDeviceIO2 io;
    io.Initialize(record());
    std::vector<_tabJOB> jobs;
    EXPECT_EQ(io.GetJobTable(jobs), 0);
    EXPECT_TRUE(jobs.empty());
}

// A device without the job table object (devsim's default device among them) holds no job of
// ours: the alert window it keeps closes once the spooler's queue is empty.
TEST_F(NWAlDeviceIO2Test, ADeviceWithoutTheTableHoldsNoJob)
{
    OwnAddresses own({"192.0.2.7"});
    start("<status>04 00 00 00 00 00 00 00</status>");
    NWAlDeviceIO2 io;
    io.Initialize(record());
    std::vector<_tabJOB> jobs;
    EXPECT_EQ(io.GetJobTable(jobs), kDevIONoValue);
    EXPECT_EQ(io.isPrinterJobTableEmpty(), TRUE);
}

// Only a device that says it has no table holds no job: one that answers the table after the
// manager's time-out, or with another error, may hold one of ours, and is asked again.
TEST_F(NWAlDeviceIO2Test, ATableThatAnswersLateMayHoldAJob)
{
    OwnAddresses own({"192.0.2.7"});
    start("<status>04 00 00 00 00 00 00 00</status>", {}, true);
    devsim::SnmpResponder& responder = *device->snmpResponder();
    const std::string oid = plat::toUtf8(NWAlDeviceIO2::kJobTableOid);
    devsim::SnmpValue queued = table(jobRecord("192.0.2.7", "0000000042", "0001"));
    queued.oid = oid;
    responder.set(queued);
    NWAlDeviceIO2 io;
    io.Initialize(record());
    // Late: past the manager's one second.
    responder.delayAnswers(1400);
    std::vector<_tabJOB> jobs;
    EXPECT_EQ(io.GetJobTable(jobs), kDevIOFailed);
    EXPECT_EQ(io.isPrinterJobTableEmpty(), FALSE);
    responder.delayAnswers(0);
    ASSERT_TRUE(responder.settle());
    EXPECT_EQ(io.isPrinterJobTableEmpty(), FALSE); // asked again: the job is there
    // An error of a busy device is no answer either.
    responder.failNext(5);
    EXPECT_EQ(io.isPrinterJobTableEmpty(), FALSE);
    // noSuchName: the device has no table.
    responder.failNext(2);
    jobs.clear();
    EXPECT_EQ(io.GetJobTable(jobs), kDevIONoValue);
    responder.failNext(2);
    EXPECT_EQ(io.isPrinterJobTableEmpty(), TRUE);
    // The job gone from a table that answers: empty.
    devsim::SnmpValue done = table(jobRecord("192.0.2.7", "0000000042", "0003"));
    done.oid = oid;
    responder.set(done);
    EXPECT_EQ(io.isPrinterJobTableEmpty(), TRUE);
}

TEST(NWAlDeviceIO2Lab, ThisComputersAddressIsItsInterfaces)
{
    qvrtest::NetLab lab(qvrtest::NetLab::HostSide::OwnNetwork);
    QVRTEST_REQUIRE_NETLAB(lab);
    qvrtest::NetLab::Link link;
    ASSERT_TRUE(lab.addReachable("devio", link)) << lab.error();
    const std::string xml =
        "<device model=\"QVR T100\"><snmp community=\"public\"><value "
        "oid=\"1.3.6.1.4.1.236.11.5.1.12.14.1.0\" type=\"hex\" value=\"" +
        hexOf(jobRecord("127.0.1.1", "0000000041", "0005") + jobRecord(link.nsIp, "0000000042", "0005") +
              jobRecord(link.hostIp, "0000000043", "0005")) +
        "\"/></snmp></device>";
    devsim::Options o = devsim::Options::at(link.hostIp);
    o.snmpResponder = true;
    devsim::Device device(devsim::parseDescription(xml, qvrtest::currentHome().tmp()), o);
    device.start();
    std::vector<_tabJOB> jobs;
    long rc = -1;
    ASSERT_TRUE(lab.run(link.ns, [&] {
        DEV_INFO info;
        info.ipAddress = plat::fromUtf8(link.hostIp);
        info.readCommunity = L"public";
        NWAlDeviceIO2 io;
        io.Initialize(info);
        rc = io.GetJobTable(jobs);
    }));
    ASSERT_EQ(rc, 0);
    ASSERT_EQ(jobs.size(), 1u);
    EXPECT_EQ(jobs[0].jobId, 42u);
}

TEST_F(NWAlDeviceIO2Test, PictureAndDocument)
{
    std::ofstream(qvrtest::currentHome().tmp() / "t100.gif", std::ios::binary) << "GIF89a picture bytes";
    start("<value oid=\"1.3.6.1.4.1.236.11.5.11.64.1.2.1.9.1\" type=\"string\" "
          "value=\"&quot;t100.gif&quot;\"/>",
          "<path name=\"/images/t100.gif\" file=\"../t100.gif\"/>"
          "<path name=\"/Glintpad/sm.xml\"><answer status=\"200\" body=\"&lt;StatusMonitorInfo/&gt;\"/>"
          "<answer status=\"404\" body=\"not found page\"/></path>");
    NWAlDeviceIO2 io;
    io.Initialize(record());
    const fs::path tmp = qvrtest::currentHome().tmp();

    std::wstring doc = plat::fromUtf8((tmp / "sm.xml").string());
    ASSERT_EQ(io.GetXML(L"/Glintpad/sm.xml", doc), 0);
    EXPECT_EQ(readFile(tmp / "sm.xml"), "<StatusMonitorInfo/>");
    // An error page is no document: the file is not touched.
    std::wstring other = plat::fromUtf8((tmp / "other.xml").string());
    EXPECT_EQ(io.GetXML(L"/Glintpad/sm.xml", other), kDevIOFailed);
    EXPECT_FALSE(fs::exists(tmp / "other.xml"));

    // The picture by its name, quotes trimmed, under "/images/".
    std::wstring name = L"t100";
    ASSERT_EQ(io.GetPrinterImage(name), 0);
    std::wstring folder;
    DeviceIO_Helper().GetImageFilePath(folder, false);
    EXPECT_EQ(name, folder + L"/t100.gif");
    EXPECT_EQ(readFile(plat::toUtf8(name)), "GIF89a picture bytes");
    ASSERT_EQ(device->records().httpTo("/images/t100.gif").size(), 1u);
    // A cached picture of 30 bytes is used without asking the device; a shorter one is fetched.
    std::ofstream(plat::toUtf8(folder + L"/cached.gif"), std::ios::binary) << std::string(30, 'c');
    std::wstring cached = L"cached";
    ASSERT_EQ(io.GetPrinterImage(cached), 0);
    EXPECT_EQ(readFile(plat::toUtf8(cached)), std::string(30, 'c'));
    std::ofstream(plat::toUtf8(folder + L"/t100.gif"), std::ios::binary | std::ios::trunc)
        << std::string(29, 'c');
    name = L"t100";
    ASSERT_EQ(io.GetPrinterImage(name), 0);
    EXPECT_EQ(readFile(plat::toUtf8(name)), "GIF89a picture bytes");
    EXPECT_EQ(device->records().httpTo("/images/t100.gif").size(), 2u);
    EXPECT_EQ(device->records().http().size(), 4u);
    // A name that is no plain file name stays out of the folder.
    std::wstring away = L"../t100";
    EXPECT_EQ(io.GetPrinterImage(away), kDevIOFailed);

    // Without a host there is no connection.
    DEV_INFO none = record();
    none.ipAddress.clear();
    io.Initialize(none);
    EXPECT_EQ(io.GetXML(L"/Glintpad/sm.xml", doc), kDevIONoConnection);
}
