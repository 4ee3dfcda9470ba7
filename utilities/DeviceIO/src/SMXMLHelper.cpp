#include "DeviceIO/SMXMLHelper.h"

#include "DeviceIO/ByteHelper.h"

#include "common/FileUtil.h"
#include "common/MsXmlWrapper.h"
#include "plat/filename.h"
#include "plat/text.h"
#include "plat/xml.h"

#include <filesystem>
#include <fstream>
#include <system_error>

namespace fs = std::filesystem;

namespace {

// The smallest document counted as present.
constexpr std::uintmax_t kMinDocumentBytes = 30;
// The mask of an entry without one: status bytes 1 to 3.
constexpr std::uint64_t kDefaultMask = 0x00FFFFFF00000000ull;

// The "SM" folder of the data folder, with its separator; empty without a data folder.
std::wstring smFolder()
{
    const std::wstring data = FileUtil::GetAllUsersFolder();
    return data.empty() ? std::wstring() : data + L"/SM/";
}

// An entry's pattern and mask from its first two child nodes; false when the entry has no readable
// pattern or a mask that does not read, so it can match nothing.
bool entryPattern(const xmlNode* entry, std::uint64_t& pattern, std::uint64_t& mask)
{
    std::wstring status, maskText;
    bool hasStatus = false;
    int seen = 0;
    for (const xmlNode* child = entry->children; child != nullptr && seen < 2; child = child->next, ++seen) {
        if (plat::xml::isElementNamed(child, "Status")) {
            status = plat::fromUtf8(plat::xml::textOf(child));
            hasStatus = true;
        } else if (plat::xml::isElementNamed(child, "Mask")) {
            maskText = plat::fromUtf8(plat::xml::textOf(child));
        }
    }
    if (!hasStatus || ByteHelper::ConvertToByte(status, pattern) != 1)
        return false;
    if (plat::trim(std::wstring_view(maskText)).empty()) {
        mask = kDefaultMask;
        return true;
    }
    return ByteHelper::ConvertToByte(maskText, mask) == 1;
}

} // namespace

// The path names the folder until Initialize names the document.
SMXMLHelper::SMXMLHelper(Form form) : form_(form), path_(smFolder()) {}

// The model's document in the "SM" folder; nothing is fetched.
int SMXMLHelper::Initialize(const DEV_INFO& info)
{
    device_ = info;
    const std::wstring folder = smFolder();
    if (!folder.empty()) {
        std::error_code ec;
        fs::create_directories(plat::toUtf8(folder), ec);
    }
    const std::wstring& name = !info.modelName.empty()     ? info.modelName
                               : !info.printerName.empty() ? info.printerName
                                                           : info.auxText7;
    path_ = folder.empty() || name.empty() ? folder : folder + plat::safeFileName(name) + L".xml";
    return isXMLExist();
}

// Readable and long enough.
int SMXMLHelper::isXMLExist() const
{
    if (path_.empty() || path_.back() == L'/')
        return 0;
    const fs::path file = plat::toUtf8(path_);
    std::ifstream in(file, std::ios::binary);
    std::error_code ec;
    return in && fs::is_regular_file(file, ec) && fs::file_size(file, ec) >= kMinDocumentBytes ? 1 : 0;
}

// The document loaded afresh and its entries tried in order.
int SMXMLHelper::GetStatusNode(const std::uint8_t* status, std::wstring& text, int* kind)
{
    const bool guide = form_ == Form::helpGuide;
    const bool named = !path_.empty() && path_.back() != L'/';
    MsXmlWrapper document(named ? path_ : std::wstring(), true);
    if (!document.IsLoaded()) {
        if (guide)
            text = kNoDocument;
        return 0;
    }
    xmlNode* list = plat::xml::selectSingle(document.GetDocument().get(), "//StatusMonitorInfo/Status");
    if (list == nullptr) {
        text = kNoStatus;
        return 0;
    }
    std::uint64_t device = 0;
    ByteHelper::MakeDWORD64(status, device);
    for (xmlNode* entry : plat::xml::childElements(list)) {
        std::string general;
        if (!guide) {
            if (!xmlHasProp(entry, plat::xml::xs("STRING")))
                continue;
            toner_ = xmlHasProp(entry, plat::xml::xs("LOWTONERSTATUS")) != nullptr ? 1 : 0;
            general = plat::xml::attributeOr(entry, "GeneralMSG");
        }
        std::uint64_t pattern = 0, mask = 0;
        if (!entryPattern(entry, pattern, mask) || (device & mask) != (pattern & mask))
            continue;
        const bool byName = guide || general.empty();
        text = plat::fromUtf8(byName ? plat::xml::nameOf(entry) : general);
        if (kind != nullptr && !guide)
            *kind = byName ? 1 : 0;
        return 1;
    }
    text = kNoMatch;
    return 1;
}
