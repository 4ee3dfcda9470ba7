#include "deviceio/StatusMonitorInfoReader.h"

#include "common/CriticalSection.h"
#include "common/CriticalSectionLock.h"
#include "deviceio/StatusMonitorDocument.h"

#include <plat/hex.h>
#include <plat/text.h>

#include <cctype>
#include <filesystem>

namespace QVR::DeviceIO {

namespace {

// The readers' lock: guards handing a device record to a reader's cache front.
CriticalSection& readersLock()
{
    static CriticalSection section;
    return section;
}

// A hexadecimal number as a C reader takes it (blanks, sign, "0x", digits); its low 8 bits.
std::uint8_t hexByte(const std::string& text)
{
    std::size_t i = 0;
    while (i < text.size() && std::isspace(static_cast<unsigned char>(text[i])))
        ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-'))
        negative = text[i++] == '-';
    if (i + 2 < text.size() && text[i] == '0' && (text[i + 1] | 0x20) == 'x' &&
        plat::isHexDigit(static_cast<unsigned char>(text[i + 2])))
        i += 2;
    std::uint32_t v = 0;
    for (int d; i < text.size() && (d = plat::hexDigitValue(static_cast<unsigned char>(text[i]))) >= 0; ++i)
        v = (v << 4) | static_cast<std::uint32_t>(d);
    if (negative)
        v = 0u - v;
    return static_cast<std::uint8_t>(v & 0xFF);
}

} // namespace

StatusMonitorInfoReader::StatusMonitorInfoReader() = default;
StatusMonitorInfoReader::~StatusMonitorInfoReader() = default;

// Forgets the document path and hands the device to the cache front, under the readers' lock.
void StatusMonitorInfoReader::SetCacheDeviceFromRecord(const DeviceData& device)
{
    CriticalSectionLock lock(readersLock());
    documentPath.clear();
    isUsb = device.isusb == 1;
    cache.SetDevice(device);
}

// Sets the validation flag of the first fetch.
void StatusMonitorInfoReader::SetValidateCache(bool validate)
{
    validateCache = validate;
}

// The cached document's path, asked of the cache front once.
std::wstring StatusMonitorInfoReader::GetCachedStatusXml()
{
    if (documentPath.empty())
        documentPath = cache.GetStatusMonitorXml(validateCache);
    return documentPath;
}

// Asks the cache front again, validating, and keeps its answer.
std::wstring StatusMonitorInfoReader::RefetchStatusXml()
{
    documentPath = cache.GetStatusMonitorXml(true);
    return documentPath;
}

// The parsed document at the path; parsed again only when the path or the file changed.
std::shared_ptr<const StatusMonitorDocument> StatusMonitorInfoReader::Document(const std::wstring& path)
{
    std::filesystem::path file(plat::toUtf8(path));
    StatusMonitorDocument::Stamp now = StatusMonitorDocument::StampOf(file);
    if (m_loadedFrom == path && m_stamp == now && now.exists)
        return m_document;
    StatusMonitorDocument::Stamp read;
    m_document = StatusMonitorDocument::Load(file, read);
    m_loadedFrom = path;
    m_stamp = read;
    return m_document;
}

// Level from byte 0, then the first matching entry's text, key and toner flags.
std::int32_t StatusMonitorInfoReader::DecodeStatus(const std::uint8_t* statusBytes, std::uint32_t length,
                                                   std::wstring& level, std::wstring& statusText,
                                                   std::wstring& messageKey, std::int32_t& keyKind)
{
    level = L"Error";
    statusText = isUsb ? L"USB Printer status is not available" : L"Network Printer status is not available";
    if (statusBytes == nullptr || length < 8)
        return 0;
    if (statusBytes[0] & 0x04)
        level = L"Error";
    else if (statusBytes[0] & 0x02)
        level = L"Warning";
    else if (statusBytes[0] & 0x01)
        level = L"Info";
    std::wstring path = GetCachedStatusXml();
    if (path.empty())
        return 0;
    std::shared_ptr<const StatusMonitorDocument> doc = Document(path);
    if (!doc)
        return kDocumentNotLoaded;
    const StatusEntry* e = doc->FindMatch(statusBytes);
    if (!e)
        return 0;
    if (e->hasString)
        statusText = e->string;
    if (e->hasGeneralMsg) {
        messageKey = e->generalMsg;
        keyKind = 0;
    } else {
        messageKey = e->name;
        keyKind = 1;
    }
    showTonerLevel = e->showTonerLevel ? 1 : 0;
    lowTonerStatus = e->lowTonerStatus ? 1 : 0;
    return 0;
}

// The first matching entry's message key and whether the document lacks a "GeneralMSG" section.
bool StatusMonitorInfoReader::FindStatusCode(const std::uint8_t* statusBytes, std::uint32_t length,
                                             std::wstring& messageKey, bool& noGeneralMsgSection)
{
    noGeneralMsgSection = true;
    if (statusBytes == nullptr || length < 8)
        return true;
    std::wstring path = GetCachedStatusXml();
    if (path.empty())
        return true;
    std::shared_ptr<const StatusMonitorDocument> doc = Document(path);
    if (!doc)
        return true;
    noGeneralMsgSection = !doc->HasGeneralMsgSection();
    if (const StatusEntry* e = doc->FindMatch(statusBytes))
        messageKey = e->hasGeneralMsg ? e->generalMsg : e->name;
    return true;
}

// Stores the value of each "[hex]" piece, in order, up to maxCount bytes.
std::int32_t StatusMonitorInfoReader::ParseByteList(const std::wstring& text, std::int32_t maxCount,
                                                    std::uint8_t* out)
{
    if (out == nullptr || maxCount <= 0)
        return 0;
    std::int32_t stored = 0;
    std::size_t open = text.find(L'[');
    while (open != std::wstring::npos && stored < maxCount) {
        std::size_t close = text.find(L']', open + 1);
        if (close == std::wstring::npos)
            break;
        out[stored++] = hexByte(plat::toUtf8(text.substr(open + 1, close - open - 1)));
        open = text.find(L'[', close + 1);
    }
    return stored;
}

// Compares bytes 1 to count-1 under the mask; 0xFF in bytes 4 on of the pattern matches anything.
bool StatusMonitorInfoReader::MatchStatusBytes(std::int32_t count, const std::uint8_t* statusBytes,
                                               const std::uint8_t* pattern, const std::uint8_t* mask)
{
    if (statusBytes == nullptr || pattern == nullptr)
        return false;
    bool compared = false;
    for (std::int32_t i = 1; i < count; ++i) {
        std::uint8_t m = mask ? mask[i] : 0xFF;
        if (m == 0 || (i >= 4 && pattern[i] == 0xFF))
            continue;
        compared = true;
        if ((statusBytes[i] & m) != (pattern[i] & m))
            return false;
    }
    return compared;
}

} // namespace QVR::DeviceIO
