// The paper and tray sections of the status-monitor document: the paper-size table, the tray order
// and the paper sensor flag, and the network tray records completed with them.
#include "common/StringUtil.h"
#include "deviceio/StatusMonitorInfoReader.h"

#include "plat/text.h"
#include "plat/xml.h"

#include <cerrno>
#include <climits>
#include <cwchar>
#include <cwctype>
#include <filesystem>

namespace QVR::DeviceIO {
namespace {

// The attribute of an element, empty when absent.
std::wstring attributeOf(const xmlNode* n, const char* name)
{
    return plat::fromUtf8(plat::xml::attributeOr(n, name));
}

// The cached document of the device; no document when it is missing or does not load.
plat::xml::ParseResult loadDocument(const std::wstring& path)
{
    if (path.empty())
        return {};
    return plat::xml::parseDocumentFile(std::filesystem::path(plat::toUtf8(path)));
}

// A decimal text as a signed 32-bit number: leading digits only, 0 when there are none, held at
// the ends of the range.
std::int64_t decimalOf(const std::wstring& text)
{
    errno = 0;
    long long v = std::wcstoll(text.c_str(), nullptr, 10);
    if (v > INT_MAX)
        return INT_MAX;
    if (v < INT_MIN)
        return INT_MIN;
    return v;
}

// Whether a row's code test holds for the code.
bool codeMatches(const PaperSizeEntry& row, const std::wstring& code)
{
    if (StringUtil::EqualNoCase(row.compare, L"left"))
        return code.compare(0, row.snmpcode.size(), row.snmpcode) == 0;
    return code == row.snmpcode;
}

} // namespace

// Rebuilds the table and the sensor flag from the cached document.
void StatusMonitorInfoReader::LoadPaperSizeTable()
{
    paperSizeTable.clear();
    trayPaperSensor = 0;
    plat::xml::ParseResult doc = loadDocument(GetCachedStatusXml());
    if (!doc)
        return;
    xmlDoc* d = doc.doc.get();
    if (xmlNode* table = plat::xml::selectSingle(d, "//StatusMonitorInfo/PaperSizeTable")) {
        for (xmlNode* row : plat::xml::childElements(table))
            paperSizeTable.push_back({attributeOf(row, "compare"), attributeOf(row, "name"),
                                      attributeOf(row, "snmpcode"), attributeOf(row, "usbcode"),
                                      attributeOf(row, "feeddir"), attributeOf(row, "xfeeddir")});
    }
    if (xmlNode* root = plat::xml::selectSingle(d, "//StatusMonitorInfo")) {
        for (xmlNode* c : plat::xml::childElements(root)) {
            std::string sensor = plat::xml::attributeOr(c, "TrayPaperSensor");
            if (sensor == "TRUE")
                trayPaperSensor = 1;
            if (!sensor.empty())
                break;
        }
    }
}

// A fresh copy of the document's paper-size table.
PaperSizeTable StatusMonitorInfoReader::GetPaperSizeTable()
{
    LoadPaperSizeTable();
    return paperSizeTable;
}

// The tray names of the document's TrayName list; true when the list is there, even empty.
bool StatusMonitorInfoReader::GetTrayNames(std::vector<std::wstring>& names)
{
    names.clear();
    plat::xml::ParseResult doc = loadDocument(GetCachedStatusXml());
    xmlNode* list = doc ? plat::xml::selectSingle(doc.doc.get(), "//StatusMonitorInfo/TrayName") : nullptr;
    if (!list)
        return false;
    for (xmlNode* c : plat::xml::childElements(list))
        names.push_back(attributeOf(c, "name"));
    return true;
}

// The name of a network size code: code and directions first, then the code alone, else the code.
std::wstring StatusMonitorInfoReader::LookupPaperSizeName(const std::wstring& code,
                                                          const std::wstring& feedDir,
                                                          const std::wstring& crossFeedDir)
{
    for (const PaperSizeEntry& row : paperSizeTable)
        if (codeMatches(row, code) && feedDir == row.feeddir && crossFeedDir == row.xfeeddir)
            return row.name;
    for (const PaperSizeEntry& row : paperSizeTable)
        if (codeMatches(row, code))
            return row.name;
    return code;
}

// The level bucket "0" to "5" from the level in percent of the capacity; "-1" when unknown.
void StatusMonitorInfoReader::ComputeLevelBucket(TrayPaperRecord& record)
{
    std::int64_t capacity = decimalOf(record.capacity);
    std::int64_t level = decimalOf(record.level);
    if (!trayPaperSensor || capacity < 1) {
        record.levelBucket = L"-1";
        return;
    }
    std::int64_t percent = level * 100 / capacity; // 64-bit: a 32-bit level times 100 fits
    const wchar_t* bucket = L"-1";
    if (percent > 100 || percent < 0)
        bucket = L"-1";
    else if (percent >= 81)
        bucket = L"5";
    else if (percent >= 61)
        bucket = L"4";
    else if (percent >= 41)
        bucket = L"3";
    else if (percent >= 21)
        bucket = L"2";
    else if (percent >= 1)
        bucket = L"1";
    else
        bucket = L"0";
    record.levelBucket = bucket;
}

// The network trays in the document's tray order, with paper-size names and level buckets.
bool StatusMonitorInfoReader::BuildTrayPaperInfo(const std::vector<TrayPaperRecord>& networkTrays,
                                                 std::vector<TrayPaperRecord>& out)
{
    out.clear();
    LoadPaperSizeTable();
    std::vector<std::wstring> order;
    bool listed = GetTrayNames(order);
    auto complete = [&](const TrayPaperRecord& tray) {
        TrayPaperRecord copy = tray;
        copy.size = LookupPaperSizeName(tray.size, tray.feedDir, tray.crossFeedDir);
        ComputeLevelBucket(copy);
        out.push_back(std::move(copy));
    };
    if (listed) {
        for (const std::wstring& name : order)
            for (const TrayPaperRecord& tray : networkTrays)
                if (tray.name == name)
                    complete(tray);
    } else {
        for (const TrayPaperRecord& tray : networkTrays)
            complete(tray);
    }
    return true;
}

} // namespace QVR::DeviceIO
