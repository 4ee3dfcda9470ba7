// The fax session: construction, the stage sequence, the capability queries and transmissions.
#include "fax/SFaxSessionCrypto.h"

#include "core/SLogger.h"
#include "fax/FaxPacket.h"

#include <new>

namespace VeltorFramework::FaxSDK {

using namespace Packet;

namespace {

Logger::SLogModule& log()
{
    return Logger::getLogModule(L"VF_FAX_SDK");
}

const wchar_t* yesNo(bool b)
{
    return b ? L"YES" : L"NO";
}

// The longest a device's announced host time-out may make one transfer wait: the device's whole
// transfer time-out, so a device that stops reading ends a send within a minute.
constexpr std::uint32_t kMaxHostTimeoutMs = 60000;

} // namespace

SFaxSession::SFaxSession(Common::SDevice* device, Common::ISCallback* callback) : device_(device), callback_(callback)
{
    std::uint32_t between = 0;
    if (device_ && device_->getBetweenWriteAndReadTimeout(between) && between < 2000) {
        log().print(L"WARNING! device timeout (%i) is too small and will be increased, new value is %i", between, 2000);
        device_->setBetweenWriteAndReadTimeout(2000);
    }
}

SFaxSession::~SFaxSession()
{
    endJob();
    closeCrypto();
}

bool SFaxSession::enterStage(std::uint32_t entry, FaxSdkStatus& result, bool resetState)
{
    if (state_ > entry) {
        result = SUCCESS;
        return false;
    }
    if (state_ < entry) {
        lastError_ = WRONG_USAGE_FAX_SDK;
        state_ = 0;
        result = WRONG_USAGE_FAX_SDK;
        return false;
    }
    if (resetState)
        state_ = 0;
    return true;
}

FaxSdkStatus SFaxSession::finishStage(FaxSdkStatus r, std::uint32_t exit)
{
    lastError_ = r;
    if (r == SUCCESS)
        state_ = exit;
    return r;
}

FaxSdkStatus SFaxSession::query(const std::uint8_t* request, std::uint32_t requestSize, std::uint8_t* reply,
                                std::uint32_t replySize, const wchar_t* executionError, const wchar_t* invalidResponse)
{
    if (!device_)
        return WRONG_USAGE_FAX_SDK;
    Common::SConstByteRange range{request, requestSize};
    std::uint32_t received = 0;
    Common::SDeviceRes r = device_->execute(&range, 1, reply, replySize, received, true);
    if (r != Common::SDeviceRes::SUCCESS) {
        log().print(executionError);
        return deviceResultToFaxStatus(r);
    }
    if (!startsWith(reply, 0x02, request[3])) {
        log().print(invalidResponse);
        return ERROR;
    }
    return SUCCESS;
}

FaxSdkStatus SFaxSession::transmit(const void* data, std::uint32_t length, bool longTransfer)
{
    Common::SConstByteRange range{data, length};
    return transmit(&range, 1, longTransfer);
}

FaxSdkStatus SFaxSession::transmit(const Common::SConstByteRange* ranges, std::uint32_t count, bool longTransfer)
{
    if (!device_)
        return WRONG_USAGE_FAX_SDK;
    std::uint32_t saved = 0;
    bool overridden = hostTimeout_ != 0 || longTransfer;
    if (overridden) {
        device_->getWriteCommandTimeout(saved);
        device_->setWriteCommandTimeout(hostTimeout_);
        log().print(L"New Fax Timout: %d", hostTimeout_);
    }
    std::uint64_t length = 0;
    for (std::uint32_t i = 0; i < count; ++i)
        length += ranges[i].length;
    std::uint32_t written = 0;
    Common::SDeviceRes r = device_->writeGather(ranges, count, written, true);
    if (overridden)
        device_->setWriteCommandTimeout(saved);
    if (r != Common::SDeviceRes::SUCCESS)
        return deviceResultToFaxStatus(r);
    return written == length ? SUCCESS : ERROR;
}

FaxSdkStatus SFaxSession::checkConnectionStep(std::uint8_t& flags)
{
    log().print(L"[FAX CONNECTION CHECK]: START");
    std::uint8_t request[8], reply[8];
    header(request, 0x01, 0x01, 0);
    FaxSdkStatus r = query(request, 8, reply, 8, L"[FAX CONNECTION CHECK]: EXECUTION ERROR",
                           L"[FAX CONNECTION CHECK]: INVALID RESPONSE");
    if (r != SUCCESS)
        return r;
    flags = reply[4];
    log().print(L"[FAX CONNECTION CHECK]: SUCCESS");
    return SUCCESS;
}

FaxSdkStatus SFaxSession::checkMemory(std::uint32_t& bytes)
{
    log().print(L"[FAX MEMORY CHECK]: START");
    std::uint8_t request[8], reply[12];
    header(request, 0x01, 0x02, 0);
    FaxSdkStatus r =
        query(request, 8, reply, 12, L"[FAX MEMORY CHECK]: EXECUTION ERROR", L"[FAX MEMORY CHECK]: INVALID RESPONSE");
    if (r != SUCCESS)
        return r;
    bytes = getU32(reply + 8);
    log().print(L"[FAX MEMORY CHECK]: SUCCESS");
    return SUCCESS;
}

FaxSdkStatus SFaxSession::checkStatus(std::uint16_t& availableJobIdCount)
{
    log().print(L"[FAX STATUS CHECK]: START");
    std::uint8_t request[8], reply[14];
    header(request, 0x01, 0x03, 0);
    FaxSdkStatus r =
        query(request, 8, reply, 14, L"[FAX STATUS CHECK]: EXECUTION ERROR", L"[FAX STATUS CHECK]: INVALID RESPONSE");
    if (r != SUCCESS)
        return r;
    std::uint32_t flags = getU32(reply + 8);
    availableJobIdCount = getU16(reply + 12);
    if (flags & 0x01)
        r = SUCCESS;
    else if (flags & 0x02)
        r = DEVICE_BUSY;
    else if (flags & 0x04)
        r = DEVICE_MEMORY_FULL;
    else if (flags & 0x08)
        r = DEVICE_JOB_FULL;
    else if (flags & 0x10)
        r = JOB_ACCOUNT_DENIED;
    else if (flags & 0x20)
        r = FAX_BLOCK;
    else
        r = ERROR;
    log().print(L"[FAX STATUS CHECK]: %ts", faxSdkStatusName(r));
    return r;
}

FaxSdkStatus SFaxSession::checkHostTimeout(std::uint32_t& ms)
{
    ms = 0;
    log().print(L"[FAX HOST TIMEOUT VALUE CHECK]: START");
    std::uint8_t request[8], reply[255];
    header(request, 0x01, 0x06, 0);
    FaxSdkStatus r = query(request, 8, reply, 255, L"[FAX HOST TIMEOUT VALUE CHECK]: EXECUTE ERROR",
                           L"[FAX HOST TIMEOUT VALUE CHECK]: INVALID RESPONSE");
    if (r != SUCCESS)
        return r;
    ms = std::uint32_t(getU16(reply + 8)) * 1000;
    if (ms > kMaxHostTimeoutMs) {
        log().print(L"WARNING! device host timeout (%i) is too large and will be decreased, new value is %i",
                    ms, kMaxHostTimeoutMs);
        ms = kMaxHostTimeoutMs;
    }
    log().print(L"[FAX HOST TIMEOUT VALUE CHECK]: SUCCESS");
    return SUCCESS;
}

FaxSdkStatus SFaxSession::versionStage()
{
    if (state_ != 0)
        return SUCCESS;
    caps_ = 0xFF;
    std::uint8_t flags = 0xFF;
    FaxSdkStatus r = checkConnectionStep(flags);
    if (r == SUCCESS) {
        caps_ = flags;
        log().print(L"FAX VERSION: ");
        log().print(L"   Support Account:            %ts", yesNo(caps_ & CapAccount));
        log().print(L"   Support Data Encryption:    %ts", yesNo(caps_ & CapDataEncryption));
        log().print(L"   Support A3:                 %ts", yesNo(caps_ & CapA3));
        log().print(L"   Support Account Encryption: %ts", yesNo(caps_ & CapAccountEncryption));
        log().print(L"   Support Domain/Group:       %ts", yesNo(caps_ & CapDomainGroup));
        log().print(L"   Support Timeout Value:      %ts", yesNo(caps_ & CapTimeoutValue));
    }
    return finishStage(r, 1);
}

FaxSdkStatus SFaxSession::hostTimeoutStage()
{
    FaxSdkStatus r;
    if (!enterStage(1, r, true))
        return r;
    hostTimeoutSeconds_ = 0;
    r = SUCCESS;
    if (caps_ & CapTimeoutValue) {
        std::uint32_t ms = 0;
        r = checkHostTimeout(ms);
        if (r == SUCCESS) {
            hostTimeoutSeconds_ = ms;
            hostTimeout_ = ms;
        }
    }
    return finishStage(r, 2);
}

FaxSdkStatus SFaxSession::memoryStage()
{
    FaxSdkStatus r;
    if (!enterStage(2, r, true))
        return r;
    freeMemory_ = 0xFFFFFFFF;
    return finishStage(checkMemory(freeMemory_), 3);
}

FaxSdkStatus SFaxSession::statusStage()
{
    FaxSdkStatus r;
    if (!enterStage(3, r, true))
        return r;
    availableJobIds_ = 0xFFFF;
    return finishStage(checkStatus(availableJobIds_), 4);
}

FaxSdkStatus SFaxSession::checkConnection(const SFaxJobInfo& job)
{
    if (opened_)
        return ALREADY_OPENED;
    if (versionStage() != SUCCESS)
        return lastError_;
    job_ = job;
    pageCounter_ = 0;
    opened_ = true;
    return SUCCESS;
}

FaxSdkStatus SFaxSession::queryCapabilities(SFaxCapabilities& caps)
{
    caps = SFaxCapabilities();
    if (versionStage() != SUCCESS)
        return lastError_;
    log().print(L"FAX CAPABILITIES: ");
    caps.supportAccount = caps_ & CapAccount;
    caps.supportA3 = caps_ & CapA3;
    caps.supportDomainGroup = caps_ & CapDomainGroup;
    caps.supportTimeoutValue = caps_ & CapTimeoutValue;
    log().print(L"   Support Account:            %ts", yesNo(caps.supportAccount));
    log().print(L"   Support A3:                 %ts", yesNo(caps.supportA3));
    log().print(L"   Support Domain/Group:       %ts", yesNo(caps.supportDomainGroup));
    log().print(L"   Support Timeout Value:       %ts", yesNo(caps.supportTimeoutValue));
    if (hostTimeoutStage() != SUCCESS)
        return lastError_;
    caps.hostTimeoutValue = hostTimeoutSeconds_;
    log().print(L"   Host Timeout Value:  %i", caps.hostTimeoutValue);
    if (memoryStage() != SUCCESS)
        return lastError_;
    caps.deviceMemorySize = freeMemory_;
    log().print(L"   Device Memory Size:  %i", caps.deviceMemorySize);
    if (statusStage() != SUCCESS)
        return lastError_;
    caps.availableJobIds = availableJobIds_;
    log().print(L"   Available Job Id Number:  %i", caps.availableJobIds);
    return SUCCESS;
}

void SFaxSessionPtr::reset()
{
    if (s_)
        s_->endJob();
    s_.reset();
}

void createFaxSession(SFaxSessionPtr& out, Common::SDevice* device, Common::ISCallback* callback)
{
    out.s_.reset(new (std::nothrow) SFaxSession(device, callback));
}

} // namespace VeltorFramework::FaxSDK
