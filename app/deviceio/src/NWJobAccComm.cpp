// The job-accounting question over SNMP and the job-accounting login over raw TCP.
#include "deviceio/NWJobAccComm.h"

#include "common/FunctionTrace.h"
#include "deviceio/HexText.h"
#include "deviceio/TCPClient.h"
#include "plat/clock.h"
#include "plat/text.h"
#include "snmp/IPAddress.h"
#include "snmp/Integer.h"
#include "snmp/OID.h"
#include "snmp/SNMPManager.h"
#include "snmp/Target.h"
#include "snmp/VarBind.h"
#include "uimanager/IUIManagerServices.h"

#include <cstring>
#include <string.h>
#include <vector>

namespace {

constexpr std::size_t kHeaderLength = 16;
// Body bytes up to the end of the second group.
constexpr std::size_t kQuotaBodyLength = 80;
constexpr int kAttempts = 3;
constexpr int kSnmpTries = 4;
constexpr uint8_t kAnswersLogin = 0xFF;

// Overwrites a buffer that held a password so the bytes do not linger in memory.
class Scrubbed {
public:
    Scrubbed(void* p, std::size_t n) : p_(p), n_(n) {}
    ~Scrubbed() { explicit_bzero(p_, n_); }
    Scrubbed(const Scrubbed&) = delete;
    Scrubbed& operator=(const Scrubbed&) = delete;

private:
    void* p_;
    std::size_t n_;
};

// Big-endian unsigned 32-bit number at `p`.
uint32_t bigEndian32(const uint8_t* p)
{
    return (uint32_t(p[0]) << 24) | (uint32_t(p[1]) << 16) | (uint32_t(p[2]) << 8) | uint32_t(p[3]);
}

// Appends bytes to the hexadecimal text and reads back its last digits as a number.
uint32_t appendAndRead(std::wstring& text, const uint8_t* bytes, int count)
{
    BytesToHexText(bytes, text, count);
    std::string digits(text.begin(), text.end()); // hexadecimal digits only
    return TextToNumber(digits.c_str(), 16);
}

// Builds the 193-byte login request into `out`.
void buildRequest(uint8_t* out, const char* userId, std::size_t userLen, const char* password,
                  std::size_t passwordLen)
{
    static const uint8_t kHeader[kHeaderLength] = {0x1B, 0x91, 0x00, 0x00, 0x00, 0x00, 0x00, 0x04,
                                                   0x00, 0x00, 0x00, 0x01, 0x00, 0x00, 0x00, 0xB1};
    std::memset(out, 0, NWJobAccComm::kRequestLength);
    std::memcpy(out, kHeader, sizeof kHeader);
    std::memcpy(out + 16, userId, userLen);
    std::memcpy(out + 48, password, passwordLen);
}

} // namespace

// All eight quota entries present, both groups zero.
NWJobAccComm::NWJobAccComm()
{
    for (int i = 0; i < 8; ++i)
        quota_[i] = {0, 0};
}

// Sends the login request up to three times until a reply header comes, then reads the body.
int NWJobAccComm::LogInJobAccounting(const DeviceData& device, const char* userId, const char* password,
                                     int* refusalCode)
{
    FunctionTrace ft(g_pLogger, &g_logCompDevIo, L"NWJobAccComm::LogInJobAccounting");
    if (!userId || !password)
        return 0;
    const std::size_t userLen = strnlen(userId, kUserIdField + 1);
    const std::size_t passwordLen = strnlen(password, kPasswordField + 1);
    if (userLen > kUserIdField || passwordLen > kPasswordField)
        return 0;

    TCPClient client;
    client.Initialize(device.ipaddress, kPort);
    if (!client.Open())
        return 0;

    uint8_t request[kRequestLength];
    Scrubbed scrubRequest(request, sizeof request);
    buildRequest(request, userId, userLen, password, passwordLen);

    std::vector<uint8_t> body;
    uint32_t received = 0;
    bool gotHeader = false;
    for (int attempt = 0; attempt < kAttempts && !gotHeader; ++attempt) {
        if (client.WriteData(request, kRequestLength, 1000) < kRequestLength)
            continue;
        plat::sleepMs(1000);
        uint8_t header[kHeaderLength] = {};
        if (client.ReadData(header, kHeaderLength, 1000) < kHeaderLength)
            continue;
        gotHeader = true;
        const uint32_t n = bigEndian32(header + 12);
        if (n > kMaxBodyLength)
            break; // more than a login reply can hold: fail without reading it
        plat::sleepMs(500);
        body.assign(std::size_t(n) + 1, 0);
        received = client.ReadData(body.data(), n, 1000);
    }
    const int result = body.empty() ? 0 : ReadReplyBody(body.data(), received, refusalCode);
    if (!body.empty())
        explicit_bzero(body.data(), body.size());
    client.Close();
    return result;
}

// The login's outcome from the reply body: the quota table of an accepted login, or the refusal code.
int NWJobAccComm::ReadReplyBody(const uint8_t* body, std::size_t received, int* refusalCode)
{
    if (!body || received < 2 || body[0] != kAnswersLogin)
        return 0;
    const uint8_t code = body[1];
    if (code != 0xF1 && code != 0xF6) {
        if (refusalCode)
            *refusalCode = code;
        return 0;
    }
    // An accepted login whose body is too short for the table fails without reading past its end.
    if (received < kQuotaBodyLength)
        return 0;
    readQuotaTable(body);
    return 1;
}

// Quota entries from the sixteen numbers at 4 + 4k, groups from the bytes at 68 and 74.
void NWJobAccComm::readQuotaTable(const uint8_t* body)
{
    std::wstring text;
    for (int i = 0; i < 8; ++i) {
        uint32_t first = appendAndRead(text, body + 4 + 8 * i, 4);
        uint32_t second = appendAndRead(text, body + 8 + 8 * i, 4);
        quota_[i] = {first, second};
    }
    std::wstring text1, text2;
    for (int m = 0; m < 6; ++m) {
        group1_[m] = appendAndRead(text1, body + 68 + m, 1) & 0xFF;
        group2_[m] = appendAndRead(text2, body + 74 + m, 1) & 0xFF;
    }
}

// Asks the job-accounting object with a one-second time-out, up to four times.
int NWJobAccComm::ReadAccountingOid(const std::wstring& address)
{
    snmp::SNMPStartup();
    std::wstring community = IUIManagerServices::Instance()->GetSnmpCommunity();
    if (community.empty())
        community = L"public";
    const std::string address8 = plat::toCodePage(address);
    const std::string community8 = plat::toCodePage(community);
    int result = 0;
    {
        snmp::Target target(snmp::IPAddress(address8.c_str()));
        // A community the target refuses fails the question rather than going out as the default.
        const bool communityTaken = target.setReadCommunity(community8.c_str()) == 0 &&
                                    target.setWriteCommunity(community8.c_str()) == 0;
        target.setTimeout(1);
        target.setRetryCount(0);
        snmp::ReqRespPDU pdu;
        pdu.addVarBind(snmp::VarBind(snmp::OID(kJobAccountingOid)));
        snmp::SNMPManager manager;
        bool answered = false;
        for (int i = 0; i < kSnmpTries && communityTaken && !answered; ++i)
            answered = manager.get(pdu, target) == 0;
        if (answered && pdu.getVarBindCount() > 0) {
            const snmp::VarBind& bind = pdu.getVarBind(0);
            const snmp::SNMPDataType* value = bind.getValue();
            result = bind.isValid() == 0 && value && value->getDataType() == snmp::SNMP_DT_INTEGER &&
                             static_cast<const snmp::Integer*>(value)->getValue() == 2
                         ? 1
                         : 0;
        }
    }
    snmp::SNMPCleanup();
    return result;
}
