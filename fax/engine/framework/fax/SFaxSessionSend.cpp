// Sending a document: the image header, plain and encrypted pages, the callback, job end and cancel.
#include "fax/SFaxSession.h"

#include "core/SLogger.h"
#include "fax/FaxNumber.h"
#include "fax/FaxPacket.h"

#include <cstring>
#include <initializer_list>
#include <new>

namespace VeltorFramework::FaxSDK {

using namespace Packet;

namespace {

Logger::SLogModule& log()
{
    return Logger::getLogModule(L"VF_FAX_SDK");
}

constexpr std::uint32_t kBlock = 1023, kEncryptedBlock = 1024, kBlockHeader = 16;
// Blocks a gathered write takes: 63 headers and blocks fit a 64 KB chunk.
constexpr std::uint32_t kGatheredBlocks = 63;

std::uint16_t code(std::uint32_t v, std::initializer_list<std::uint16_t> codes)
{
    return v < codes.size() ? *(codes.begin() + v) : 0;
}

} // namespace

FaxSdkStatus SFaxSession::fillImageHeader(SFaxImageHeader& h)
{
    std::memset(h.bytes, 0, sizeof h.bytes);
    h.used = 0;
    std::uint8_t* b = h.bytes;
    putU16(b + 0, code(job_.quality, {1, 2, 4}));
    putU16(b + 2, code(job_.optionA, {1, 2}));
    putU16(b + 4, code(job_.optionB, {1, 2, 4, 8}));
    putU16(b + 6, job_.pageWidth);
    putU16(b + 8, 0);
    putU16(b + 10, job_.pageCount);
    putU32(b + 12, job_.totalDataSize);
    std::memset(b + 16, 0xFF, 6);
    putU16(b + 22, job_.pageHeight);
    for (std::size_t i = 0; i < SFaxImageHeader::kMaxEntries; ++i)
        std::memset(b + SFaxImageHeader::kFixed + SFaxImageHeader::kEntry * i + 2, 0xFF, 23);
    for (const SFaxAddressee& a : job_.addressees) {
        std::uint8_t packed[23];
        std::memset(packed, 0xFF, sizeof packed);
        if (!packFaxNumber(a.number.c_str(), a.number.length(), packed, sizeof packed)) {
            log().print(L"FILL IMAGE HEADER: Can't convert phone number [%ts] to Bcd", a.number.c_str());
            return INVALID_PARAMETERS;
        }
        if (h.used == SFaxImageHeader::kMaxEntries) {
            log().print(L"FILL IMAGE HEADER: Can't add adressee [%ts] to image header", a.number.c_str());
            return INVALID_PARAMETERS;
        }
        std::uint8_t* e = b + SFaxImageHeader::kFixed + SFaxImageHeader::kEntry * h.used;
        putU16(e, a.jobId);
        std::memcpy(e + 2, packed, 23);
        ++h.used;
    }
    putU16(b + 24, h.used);
    return SUCCESS;
}

FaxSdkStatus SFaxSession::setImageHeader(const std::uint8_t (&hostBlock)[20], const SFaxImageHeader& h)
{
    log().print(L"[FAX SET IMAGE HEADER]: START");
    std::uint8_t request[8 + 20 + sizeof h.bytes];
    std::uint32_t body = static_cast<std::uint32_t>(20 + h.size());
    header(request, 0x20, 0x00, body);
    std::memcpy(request + 8, hostBlock, 20);
    std::memcpy(request + 28, h.bytes, h.size());
    FaxSdkStatus r = transmit(request, 8 + body, false);
    log().print(L"[FAX SET IMAGE HEADER]: %ts", faxSdkStatusName(r));
    return r;
}

FaxSdkStatus SFaxSession::pageHeader(std::uint16_t pageNumber, std::uint32_t size)
{
    std::uint8_t head[14];
    header(head, 0x21, 0x00, 6);
    putU16(head + 8, pageNumber);
    putU32(head + 10, size);
    return transmit(head, 14, false);
}

FaxSdkStatus SFaxSession::writePage(std::uint16_t pageNumber, std::uint32_t size, const std::uint8_t* data)
{
    log().print(L"[FAX WRITE PAGE]: START");
    if (pageNumber < 1 || pageNumber > 100) {
        log().print(L"[FAX WRITE PAGE]: INVALID PARAMETER: current_page_number = %i MUST be in rnage [1; 100]", pageNumber);
        return INVALID_PARAMETERS;
    }
    if (!data || size == 0) {
        log().print(L"[FAX WRITE PAGE]: INVALID PARAMETER: data (NULL == %i) or page_data_size = %i", data ? 0 : 1, size);
        return INVALID_PARAMETERS;
    }
    FaxSdkStatus r = pageHeader(pageNumber, size);
    log().print(L"[FAX WRITE PAGE]: SEND PAGE HEADER: %ts", faxSdkStatusName(r));
    if (r != SUCCESS)
        return r;
    r = transmit(data, size, true);
    log().print(L"[FAX WRITE PAGE]: SEND PAGE: %ts", faxSdkStatusName(r));
    return r;
}

FaxSdkStatus SFaxSession::writeEncryptedPage(std::uint16_t pageNumber, std::uint32_t wholeSize)
{
    log().print(L"[FAX WRITE ENCRYPTED PAGE]: START");
    if (pageNumber < 1 || pageNumber > 100) {
        log().print(L"[FAX WRITE ENCRYPTED PAGE]: INVALID PARAMETER: current_page_number = %i MUST be in rnage [1; 100]",
                    pageNumber);
        return INVALID_PARAMETERS;
    }
    if (wholeSize == 0) {
        log().print(L"[FAX WRITE ENCRYPTED PAGE]: INVALID PARAMETER: page_data_size = %i", wholeSize);
        return INVALID_PARAMETERS;
    }
    FaxSdkStatus r = pageHeader(pageNumber, wholeSize);
    log().print(L"[FAX WRITE ENCRYPTED PAGE]: SEND PAGE HEADER: %ts", faxSdkStatusName(r));
    return r;
}

FaxSdkStatus SFaxSession::writeEncryptedBlock(std::uint32_t length, const std::uint8_t* data)
{
    log().print(L"[FAX WRITE ENCRYPTED BLOCK]: START");
    if (length == 0 || length > kEncryptedBlock || !data) {
        log().print(L"[FAX WRITE ENCRYPTED BLOCK]: INVALID PARAMETER: block_data ( NULL == %i ), block_length = %i",
                    data ? 0 : 1, length);
        return INVALID_PARAMETERS;
    }
    std::uint8_t head[kBlockHeader] = {0xFA, 0xEC};
    putU32(head + 2, length);
    FaxSdkStatus r = transmit(head, kBlockHeader, true);
    log().print(L"[FAX WRITE ENCRYPTED BLOCK]: SEND BLOCK HEADER: %ts", faxSdkStatusName(r));
    if (r != SUCCESS)
        return r;
    r = transmit(data, length, true);
    log().print(L"[FAX WRITE ENCRYPTED BLOCK]: SEND BLOCK: %ts", faxSdkStatusName(r));
    return r;
}

FaxSdkStatus SFaxSession::jobEnd()
{
    return jobControl(0x00, L"[FAX JOB END]: START", L"[FAX JOB END]: %ts");
}

FaxSdkStatus SFaxSession::jobCancel()
{
    return jobControl(0x01, L"[FAX JOB CANCEL]: START", L"[FAX JOB CANCEL]: %ts");
}

FaxSdkStatus SFaxSession::jobControl(std::uint8_t sub, const wchar_t* startLine, const wchar_t* resultLine)
{
    log().print(startLine);
    std::uint8_t p[8];
    header(p, 0x22, sub, 0);
    FaxSdkStatus r = transmit(p, 8, false);
    log().print(resultLine, faxSdkStatusName(r));
    return r;
}

FaxSdkStatus SFaxSession::imageHeaderStage()
{
    FaxSdkStatus r;
    if (!enterStage(6, r, false))
        return r;
    SFaxImageHeader h;
    r = fillImageHeader(h);
    if (r != SUCCESS) {
        lastError_ = r;
        return r;
    }
    return finishStage(setImageHeader(job_.hostBlock, h), 7);
}

FaxSdkStatus SFaxSession::cancelStage()
{
    FaxSdkStatus r;
    if (!enterStage(7, r, false))
        return r;
    return finishStage(jobCancel(), 8);
}

FaxSdkStatus SFaxSession::jobEndStage()
{
    if (state_ != 7) {
        lastError_ = SUCCESS;
        return SUCCESS;
    }
    lastError_ = jobEnd();
    return lastError_;
}

FaxSdkStatus SFaxSession::sendDocument(std::uint32_t pageSize, const std::uint8_t* pageData)
{
    if (!opened_)
        return NOT_OPENED;
    if (pageCounter_ > job_.pageCount)
        return ALL_PAGES_ALREADY_SENDED;
    if (pageCounter_ == 0) {
        FaxSdkStatus r = versionStage();
        if (r == SUCCESS)
            r = hostTimeoutStage();
        if (r == SUCCESS)
            r = memoryStage();
        if (r == SUCCESS)
            r = statusStage();
        if (r == SUCCESS)
            r = keysStage();
        if (r == SUCCESS)
            r = accountStage();
        if (r != SUCCESS) {
            log().print(L"[SEND PAGE]: ERROR - %ts", faxSdkStatusName(lastError_));
            return lastError_;
        }
        r = imageHeaderStage();
        if (r != SUCCESS)
            return r;
        pageCounter_ = 1;
    }
    FaxSdkStatus r = (caps_ & CapDataEncryption) ? sendEncryptedPage(pageSize, pageData)
                                                 : writePage(pageCounter_, pageSize, pageData);
    if (r != SUCCESS)
        return r;
    ++pageCounter_;
    Common::SFaxProgress progress;
    progress.kind = 3;
    progress.current = pageCounter_;
    progress.total = job_.pageCount;
    if (!callback_ || callback_->onProgress(progress))
        return SUCCESS;
    r = cancelStage();
    return r == SUCCESS && state_ == 8 ? CANCEL : r;
}

FaxSdkStatus SFaxSession::sendEncryptedPage(std::uint32_t size, const std::uint8_t* data)
{
    std::uint32_t blocks = size / kBlock, rest = size % kBlock;
    std::uint32_t restEncrypted = (rest / 16 + 1) * 16;
    std::uint32_t whole = blocks * (kEncryptedBlock + kBlockHeader) + (rest ? restEncrypted + kBlockHeader : 0);
    log().print(L"[SEND PAGE]\n    block length         : %i\n    enc block length     : %i\n    rest block length    : %i\n"
                L"    enc rest block length: %i\n    blocks number        : %i\n    page data size       : %i\n"
                L"    whole data size      : %i",
                kBlock, kEncryptedBlock, rest, restEncrypted, blocks + (rest ? 1 : 0), size, whole);
    FaxSdkStatus r = writeEncryptedPage(pageCounter_, whole);
    if (r != SUCCESS) {
        lastError_ = r;
        return r;
    }
    if (size && !data)
        return INVALID_PARAMETERS;
    // The blocks are encrypted in turn and written in gathers of their headers and bytes: the
    // device gets the same bytes in the same order, a byte-stream port in far fewer transfers.
    if (!blockBuffer_) {
        blockBuffer_.reset(new (std::nothrow) std::uint8_t[kGatheredBlocks * (kBlockHeader + kEncryptedBlock)]);
        if (!blockBuffer_)
            return ERROR;
        blockLengths_.reserve(kGatheredBlocks);
    }
    blockLengths_.clear();
    Logger::SLogModule& lines = log(); // one look-up a page
    for (std::uint32_t k = 1; k <= blocks + (rest ? 1 : 0); ++k) {
        bool last = k > blocks;
        std::uint32_t plain = last ? rest : kBlock, encrypted = last ? restEncrypted : kEncryptedBlock;
        if (last)
            lines.print(L"[SEND PAGE] process rest block...");
        else
            lines.print(L"[SEND PAGE] process block number %i...", k);
        std::uint8_t* slot = blockBuffer_.get() + blockLengths_.size() * (kBlockHeader + kEncryptedBlock);
        std::memset(slot, 0, kBlockHeader);
        slot[0] = 0xFA;
        slot[1] = 0xEC;
        putU32(slot + 2, encrypted);
        r = encryptData(data + std::size_t(k - 1) * kBlock, plain, slot + kBlockHeader, encrypted);
        if (r != SUCCESS) {
            lines.print(L"[SEND PAGE] ERROR: %ts", faxSdkStatusName(r));
            return flushEncryptedBlocks(r);
        }
        blockLengths_.push_back(encrypted);
        if (blockLengths_.size() == kGatheredBlocks) {
            r = flushEncryptedBlocks(SUCCESS);
            if (r != SUCCESS)
                return r;
        }
    }
    return flushEncryptedBlocks(SUCCESS);
}

FaxSdkStatus SFaxSession::flushEncryptedBlocks(FaxSdkStatus failure)
{
    if (blockLengths_.empty())
        return failure;
    Common::SConstByteRange ranges[2 * kGatheredBlocks];
    std::uint32_t n = 0;
    for (std::size_t i = 0; i < blockLengths_.size(); ++i) {
        const std::uint8_t* slot = blockBuffer_.get() + i * (kBlockHeader + kEncryptedBlock);
        ranges[n++] = {slot, kBlockHeader};
        ranges[n++] = {slot + kBlockHeader, blockLengths_[i]};
    }
    FaxSdkStatus r = transmit(ranges, n, true);
    Logger::SLogModule& lines = log();
    if (lines.active())
        for (std::size_t i = 0; i < blockLengths_.size(); ++i) {
            lines.print(L"[FAX WRITE ENCRYPTED BLOCK]: START");
            lines.print(L"[FAX WRITE ENCRYPTED BLOCK]: SEND BLOCK HEADER: %ts", faxSdkStatusName(r));
            lines.print(L"[FAX WRITE ENCRYPTED BLOCK]: SEND BLOCK: %ts", faxSdkStatusName(r));
        }
    blockLengths_.clear();
    return r != SUCCESS ? r : failure;
}

FaxSdkStatus SFaxSession::endJob()
{
    if (!opened_)
        return NOT_OPENED;
    closeCrypto();
    lastError_ = ERROR;
    caps_ = 0xFF;
    freeMemory_ = 0xFFFFFFFF;
    availableJobIds_ = 0xFFFF;
    quota_ = 0xFFFFFFFF;
    pageCounter_ = 0;
    job_ = SFaxJobInfo::empty();
    opened_ = false;
    hostTimeoutSeconds_ = 0;
    jobEndStage();
    state_ = 0;
    return lastError_;
}

} // namespace VeltorFramework::FaxSDK
