// The PC side of one conversation with a device's fax unit: a fixed sequence of stages, each run
// once and in order, over an open device object.
#pragma once

#include "device/SDevice.h"
#include "fax/FaxSdkStatus.h"
#include "fax/ISCallback.h"
#include "fax/SFaxJobInfo.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace VeltorFramework::FaxSDK {

struct SFaxCapabilities {
    bool supportAccount = false;
    bool supportA3 = false;
    std::uint32_t deviceMemorySize = 0xFFFFFFFF;
    std::uint16_t availableJobIds = 0xFFFF;
    bool supportDomainGroup = false;
    bool supportTimeoutValue = false;
    std::uint32_t hostTimeoutValue = 0; // ms
};

// Capability bits of the connection check.
enum FaxCapability : std::uint8_t {
    CapAccount = 0x01,
    CapDataEncryption = 0x02,
    CapA3 = 0x04,
    CapAccountEncryption = 0x08,
    CapDomainGroup = 0x10,
    CapTimeoutValue = 0x20,
};

struct SFaxTxReportEntry;

// One report item as read: its bytes, the number part past its size filled with 0xFF.
struct SFaxReportItem {
    static constexpr std::size_t kMaxSize = 39;
    std::uint8_t bytes[kMaxSize];
    std::size_t size() const { return std::size_t(bytes[0]) + 1; }
};

// The image header: a fixed part and up to 15 entries, as sent.
struct SFaxImageHeader {
    static constexpr std::size_t kFixed = 26, kEntry = 25, kMaxEntries = 15;
    std::uint8_t bytes[kFixed + kEntry * kMaxEntries] = {};
    std::uint16_t used = 0;
    std::size_t size() const { return kFixed + kEntry * used; }
};

class SFaxSession {
public:
    SFaxSession(Common::SDevice* device, Common::ISCallback* callback);
    ~SFaxSession();
    SFaxSession(const SFaxSession&) = delete;
    SFaxSession& operator=(const SFaxSession&) = delete;

    FaxSdkStatus checkConnection(const SFaxJobInfo& job);
    FaxSdkStatus queryCapabilities(SFaxCapabilities& caps);
    FaxSdkStatus sendDocument(std::uint32_t pageSize, const std::uint8_t* pageData);
    FaxSdkStatus endJob();

    // The query steps.
    FaxSdkStatus checkConnectionStep(std::uint8_t& flags);
    FaxSdkStatus checkMemory(std::uint32_t& bytes);
    FaxSdkStatus checkStatus(std::uint16_t& availableJobIdCount);
    FaxSdkStatus checkHostTimeout(std::uint32_t& ms);
    FaxSdkStatus exchangePublicKey(const std::uint8_t* hostBlob, std::uint8_t* deviceBlob, std::uint32_t& result);
    FaxSdkStatus checkAccount(const std::uint8_t* userId, std::uint32_t userIdLength, const std::uint8_t* password,
                              std::uint32_t passwordLength, std::uint32_t& code, std::uint32_t& quota,
                              std::uint32_t& permission);
    FaxSdkStatus checkAccountDomain(const std::uint8_t* userId, std::uint32_t userIdLength,
                                    const std::uint8_t* password, std::uint32_t passwordLength,
                                    std::uint32_t groupFlag, std::uint32_t& code);
    FaxSdkStatus encryptData(const std::uint8_t* plain, std::uint32_t plainLength, std::uint8_t* out,
                             std::uint32_t expectedLength);

    // The document steps.
    FaxSdkStatus fillImageHeader(SFaxImageHeader& header);
    FaxSdkStatus setImageHeader(const std::uint8_t (&hostBlock)[20], const SFaxImageHeader& header);
    FaxSdkStatus writePage(std::uint16_t pageNumber, std::uint32_t size, const std::uint8_t* data);
    FaxSdkStatus writeEncryptedPage(std::uint16_t pageNumber, std::uint32_t wholeSize);
    FaxSdkStatus writeEncryptedBlock(std::uint32_t length, const std::uint8_t* data);
    FaxSdkStatus jobEnd();
    FaxSdkStatus jobCancel();

    // The reports: one request out, the 28-byte reply header and the items it announces in.
    FaxSdkStatus getReport(const std::uint8_t* request, std::uint32_t requestSize, std::vector<SFaxReportItem>& items);
    // The TX report of the bound job's host; the session's state does not change.
    FaxSdkStatus getTxReport(std::vector<SFaxTxReportEntry>& entries);

    // One write of the bytes, with the long-transfer time-out rule; no reply.
    FaxSdkStatus transmit(const void* data, std::uint32_t length, bool longTransfer);
    // One gathered write of the ranges in order, under the same rule.
    FaxSdkStatus transmit(const Common::SConstByteRange* ranges, std::uint32_t count, bool longTransfer);

    std::uint32_t state() const { return state_; }
    FaxSdkStatus lastError() const { return lastError_; }
    std::uint8_t capabilityFlags() const { return caps_; }
    std::uint32_t accountQuota() const { return quota_; }
    std::uint32_t permission() const { return permission_; }

private:
    // Whether a stage with this entry state runs; when not, `result` is its answer.
    bool enterStage(std::uint32_t entry, FaxSdkStatus& result, bool resetState);
    FaxSdkStatus finishStage(FaxSdkStatus r, std::uint32_t exit);
    FaxSdkStatus versionStage();
    FaxSdkStatus hostTimeoutStage();
    FaxSdkStatus memoryStage();
    FaxSdkStatus statusStage();
    FaxSdkStatus keysStage();
    FaxSdkStatus accountStage();
    FaxSdkStatus imageHeaderStage();
    FaxSdkStatus cancelStage();
    FaxSdkStatus jobEndStage();
    // The query: request out, the reply of `replySize` in, its first four bytes checked.
    FaxSdkStatus query(const std::uint8_t* request, std::uint32_t requestSize, std::uint8_t* reply,
                       std::uint32_t replySize, const wchar_t* executionError, const wchar_t* invalidResponse);
    // The 14-byte page header with the page's number and data size.
    FaxSdkStatus pageHeader(std::uint16_t pageNumber, std::uint32_t size);
    // The 8-byte job control packet (end 00, cancel 01) with its log lines.
    FaxSdkStatus jobControl(std::uint8_t sub, const wchar_t* startLine, const wchar_t* resultLine);
    // The account query with its fields kept out of traces; the request is wiped after it.
    FaxSdkStatus accountQuery(std::uint8_t (&request)[256], std::uint8_t (&reply)[256]);
    FaxSdkStatus sendEncryptedPage(std::uint32_t pageSize, const std::uint8_t* pageData);
    // Writes the encrypted blocks gathered so far (each its header and its bytes), with their log
    // lines; `failure`, when not SUCCESS, is what the page ends with once they are written.
    FaxSdkStatus flushEncryptedBlocks(FaxSdkStatus failure);
    void closeCrypto();

    Common::SDevice* device_;
    Common::ISCallback* callback_;
    std::uint32_t hostTimeout_ = 0;
    std::uint32_t state_ = 0;
    FaxSdkStatus lastError_ = ERROR;
    std::uint8_t caps_ = 0xFF;
    std::uint32_t freeMemory_ = 0xFFFFFFFF;
    std::uint16_t availableJobIds_ = 0xFFFF;
    std::uint32_t quota_ = 0xFFFFFFFF;
    std::uint32_t permission_ = 0xFF;
    SFaxJobInfo job_ = SFaxJobInfo::empty();
    bool opened_ = false;
    std::uint16_t pageCounter_ = 0;
    std::uint32_t hostTimeoutSeconds_ = 0;
    struct Crypto; // the key exchange's session and keys
    std::unique_ptr<Crypto> crypto_;
    // Encrypted blocks waiting for one gathered write: their headers and bytes, and their lengths.
    std::unique_ptr<std::uint8_t[]> blockBuffer_;
    std::vector<std::uint32_t> blockLengths_;
};

// The single owner of at most one session; every forwarding call without one answers ERROR.
class SFaxSessionPtr {
public:
    SFaxSessionPtr() = default;
    FaxSdkStatus checkConnection(const SFaxJobInfo& job) { return s_ ? s_->checkConnection(job) : ERROR; }
    FaxSdkStatus queryCapabilities(SFaxCapabilities& caps) { return s_ ? s_->queryCapabilities(caps) : ERROR; }
    FaxSdkStatus sendDocument(std::uint32_t size, const std::uint8_t* data) { return s_ ? s_->sendDocument(size, data) : ERROR; }
    FaxSdkStatus endJob() { return s_ ? s_->endJob() : ERROR; }
    FaxSdkStatus getTxReport(std::vector<SFaxTxReportEntry>& entries) { return s_ ? s_->getTxReport(entries) : ERROR; }
    // Ends the job, destroys the session and empties the holder.
    void reset();
    SFaxSession* get() const { return s_.get(); }
    explicit operator bool() const { return s_ != nullptr; }

private:
    friend void createFaxSession(SFaxSessionPtr& out, Common::SDevice* device, Common::ISCallback* callback);
    std::unique_ptr<SFaxSession> s_;
};

// Makes a session over the open device; `out` stays empty when memory runs out.
void createFaxSession(SFaxSessionPtr& out, Common::SDevice* device, Common::ISCallback* callback);

} // namespace VeltorFramework::FaxSDK
