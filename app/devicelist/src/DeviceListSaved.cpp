// The saved device list: the "printerinfo" attributes, their writer and readers.
#include "devicelist/DeviceList.h"

#include <libxml/parser.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include "UIConfigMgr.h"
#include "common/FileUtil.h"
#include "plat/keepaside.h"
#include "plat/replacefile.h"
#include "plat/text.h"
#include "plat/trace.h"
#include "plat/xml.h"
#include "uimanager/IUIManagerServices.h"

namespace fs = std::filesystem;

namespace {

// One saved attribute: its name and where it lives in the record.
struct SavedAttribute {
    const char* name;
    std::wstring PrinterInfo::*text = nullptr;
    std::uint32_t PrinterInfo::*word = nullptr;
    std::int32_t PrinterInfo::*signedWord = nullptr;
    std::uint16_t PrinterInfo::*half = nullptr;
    std::uint32_t DeviceCapsData::*caps = nullptr;
};

// The 38 attributes in the order they are written ("position" is the save counter).
const SavedAttribute kAttributes[] = {
    {"serialnumber", &PrinterInfo::serialnumber},
    {"ipaddress", &PrinterInfo::ipaddress},
    {"portname", &PrinterInfo::portname},
    {"printername", &PrinterInfo::printername},
    {"modelname", &PrinterInfo::modelname},
    {"fullmodelname", &PrinterInfo::fullmodelname},
    {"manufacturer", &PrinterInfo::manufacturer},
    {"deviceid", &PrinterInfo::deviceid},
    {"extdevid", &PrinterInfo::extdevid},
    {"drivername", &PrinterInfo::drivername},
    {"hostname", &PrinterInfo::hostname},
    {"displayhostname", nullptr, &PrinterInfo::displayhostname},
    {"ipv6absoluteaddr", &PrinterInfo::ipv6absoluteaddr},
    {"macaddress", &PrinterInfo::macaddress},
    {"isusb", nullptr, &PrinterInfo::isusb},
    {"productid", nullptr, nullptr, nullptr, &PrinterInfo::productid},
    {"vendorid", nullptr, nullptr, nullptr, &PrinterInfo::vendorid},
    {"bisfromspooler", nullptr, &PrinterInfo::bisfromspooler},
    {"bisscanner", nullptr, nullptr, nullptr, nullptr, &DeviceCapsData::bisscanner},
    {"bisfax", nullptr, nullptr, nullptr, nullptr, &DeviceCapsData::bisfax},
    {"bispdfprint", nullptr, nullptr, nullptr, nullptr, &DeviceCapsData::bispdfprint},
    {"bispwrnap", nullptr, nullptr, nullptr, nullptr, &DeviceCapsData::bispwrnap},
    {"isipv6", nullptr, &PrinterInfo::isipv6},
    {"bishuel", nullptr, nullptr, nullptr, nullptr, &DeviceCapsData::bishuel},
    {"bispylo", nullptr, nullptr, nullptr, nullptr, &DeviceCapsData::bispylo},
    {"dadf", nullptr, nullptr, nullptr, nullptr, &DeviceCapsData::dadf},
    {"scrprt", nullptr, nullptr, nullptr, nullptr, &DeviceCapsData::scrprt},
    {"scan2pc", nullptr, nullptr, nullptr, nullptr, &DeviceCapsData::scan2pc},
    {"fax2pc", nullptr, nullptr, nullptr, nullptr, &DeviceCapsData::fax2pc},
    {"drv_alert", nullptr, nullptr, nullptr, nullptr, &DeviceCapsData::drv_alert},
    {"bisshowdevicesettings", nullptr, nullptr, nullptr, nullptr, &DeviceCapsData::bisshowdevicesettings},
    {"bisshowlinktoprog", nullptr, nullptr, nullptr, nullptr, &DeviceCapsData::bisshowlinktoprog},
    {"status", nullptr, &PrinterInfo::status},
    {"scrprt_taskid", nullptr, nullptr, &PrinterInfo::scrprt_taskid},
    {"isqvrsupported", nullptr, &PrinterInfo::isqvrsupported},
    {"isinfoavailable", nullptr, &PrinterInfo::isinfoavailable},
    {"position"},
    {"bissilentinstall", nullptr, &PrinterInfo::bissilentinstall},
};

// The attribute's value in the record as saved text; "position" takes the next save count.
std::string savedText(const SavedAttribute& a, const PrinterInfo& p, int& position)
{
    if (a.text)
        return plat::toUtf8(p.*a.text);
    if (a.word)
        return std::to_string(static_cast<std::int32_t>(p.*a.word));
    if (a.signedWord)
        return std::to_string(p.*a.signedWord);
    if (a.half)
        return std::to_string(p.*a.half);
    if (a.caps)
        return std::to_string(static_cast<std::int32_t>(p.caps.*a.caps));
    return std::to_string(++position);
}

// Appends one "printerinfo" element per entry as the tree serializer writes it.
void appendPrinterElements(const std::vector<PrinterInfo>& list, int& position, std::string& out)
{
    for (const PrinterInfo& p : list) {
        out += "<printerinfo";
        for (const SavedAttribute& a : kAttributes) {
            out += ' ';
            out += a.name;
            out += "=\"";
            plat::xml::appendAttributeValue(out, savedText(a, p, position));
            out += '"';
        }
        out += "/>";
    }
}

// The wide form of markup text: byte by byte while it is ASCII, as it nearly always is.
std::wstring wideMarkup(const std::string& text)
{
    for (unsigned char c : text)
        if (c >= 0x80)
            return plat::fromUtf8(text);
    return std::wstring(text.begin(), text.end());
}

// A leading decimal number after blanks and a sign, as the C library reads one; 0 without digits.
std::int64_t leadingNumber(const std::wstring& text)
{
    std::size_t i = 0;
    while (i < text.size() && (text[i] == L' ' || text[i] == L'\t' || text[i] == L'\n' || text[i] == L'\r'))
        ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == L'+' || text[i] == L'-'))
        negative = text[i++] == L'-';
    std::int64_t value = 0;
    for (; i < text.size() && text[i] >= L'0' && text[i] <= L'9'; ++i)
        value = std::min<std::int64_t>(value * 10 + (text[i] - L'0'), 0xffffffffLL);
    return negative ? -value : value;
}

// Stores saved text into the record's field.
void readSaved(const SavedAttribute& a, const std::wstring& value, PrinterInfo& p)
{
    if (a.text) {
        p.*a.text = value;
        return;
    }
    const std::int64_t n = leadingNumber(value);
    if (a.word)
        p.*a.word = static_cast<std::uint32_t>(n);
    else if (a.signedWord)
        p.*a.signedWord = static_cast<std::int32_t>(static_cast<std::uint32_t>(n));
    else if (a.half)
        p.*a.half = static_cast<std::uint16_t>(n);
    else if (a.caps)
        p.caps.*a.caps = static_cast<std::uint32_t>(n);
}

// Every attribute of an element, by name.
std::map<std::wstring, std::wstring> attributesOf(const xmlNode* n)
{
    std::map<std::wstring, std::wstring> map;
    for (const xmlAttr* a = n->properties; a; a = a->next)
        map[plat::fromUtf8(plat::xml::str(a->name))] =
            plat::fromUtf8(plat::xml::attributeOr(n, plat::xml::str(a->name)));
    return map;
}

// The document of a text; null when it does not parse.
plat::xml::ParseResult parseText(const std::wstring& text)
{
    return plat::xml::parseMemory(plat::toUtf8(text));
}

// Whether the file holds exactly these bytes.
bool sameBytes(const fs::path& file, const std::string& bytes)
{
    std::ifstream in(file, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()) == bytes;
}

// Keeps a saved list that does not parse as "devicelist.xml.damaged" (then "-2", ...) in the suite's
// data folder before a save can replace it; a copy already kept is not written again.
void keepDamagedList(const std::wstring& text)
{
    const std::wstring data = FileUtil::GetAllUsersFolder();
    if (data.empty()) {
        plat::trace("The saved device list does not parse and there is no data folder to keep it in");
        return;
    }
    std::error_code ec;
    const fs::path folder(plat::toUtf8(data));
    const fs::path file = folder / "devicelist.xml";
    const std::string bytes = plat::toUtf8(text);
    fs::create_directories(folder, ec);
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        const std::string name = it->path().filename().string();
        if (name.starts_with("devicelist.xml.damaged") && it->file_size(ec) == bytes.size() &&
            sameBytes(it->path(), bytes))
            return;
    }
    fs::path kept;
    if (plat::replaceFile(file, bytes))
        kept = plat::keepAside(file);
    if (kept.empty())
        plat::trace("The saved device list does not parse and could not be kept aside");
    else
        plat::tracef("The saved device list does not parse; kept as %s", kept.c_str());
}

} // namespace

// One "printerinfo" element per entry, the 38 attributes in order.
void DeviceList::WritePrinterNodetoXML(const std::vector<PrinterInfo>& list, xmlNode*& node, xmlDoc* doc,
                                       xmlNode* parent)
{
    if (doc == nullptr || parent == nullptr)
        return;
    for (const PrinterInfo& p : list) {
        node = plat::xml::appendElement(parent, "printerinfo");
        for (const SavedAttribute& a : kAttributes)
            plat::xml::setAttribute(node, a.name, savedText(a, p, position_));
    }
}

// The list document's text: the given entries in order under "devicelist", written straight out in
// the form the document tree would serialize to.
std::wstring DeviceList::BuildDeviceListXml(const std::vector<PrinterInfo>& active,
                                            const std::vector<PrinterInfo>& inactive)
{
    if (active.empty() && inactive.empty())
        return L"<devicelist/>";
    std::string out = "<devicelist>";
    out.reserve(1024 * (active.size() + inactive.size()));
    appendPrinterElements(active, position_, out);
    appendPrinterElements(inactive, position_, out);
    out += "</devicelist>";
    return wideMarkup(out);
}

// Stores the active then the inactive entries under "UI"/"devicelist"; with `notify` the main
// window and the alert settings hear of it.
bool DeviceList::SaveDeviceListToConfig(bool notify)
{
    std::vector<PrinterInfo> active;
    std::vector<PrinterInfo> inactive;
    std::wstring text;
    {
        std::lock_guard<std::mutex> l(lock_);
        active = active_;
        inactive = inactive_;
        text = BuildDeviceListXml(active, inactive);
    }
    if (config_ != nullptr && !text.empty())
        config_->SetConfigDataEx(1, L"UI", L"devicelist", text);
    if (!notify)
        return true;
    PostToMainWindow(kDeviceListSaved, active.size() + inactive.size(), 0);
    std::vector<wchar_t> reply(100, 0);
    IUIManagerServices::Instance()->onExternalEvent(L"alertlogsettings.printerlist", L"onchange", L"",
                                                    reply.data());
    return true;
}

// Stores the one record under "UI"/"selectedprinter".
void DeviceList::SaveSelectedPrinter(const PrinterInfo& entry)
{
    plat::xml::ParseResult r = plat::xml::parseMemory("<selectedprinter></selectedprinter>");
    if (!r || config_ == nullptr)
        return;
    xmlNode* root = plat::xml::rootElement(r.doc.get());
    xmlNode* node = nullptr;
    {
        std::lock_guard<std::mutex> l(lock_);
        WritePrinterNodetoXML({entry}, node, r.doc.get(), root);
    }
    std::wstring text = plat::fromUtf8(plat::xml::serializeNode(root));
    config_->SetConfigDataEx(1, L"UI", L"selectedprinter", text);
}

// Records of every element at the path ("/devicelist/printerinfo" by default); false when the text does
// not parse (a saved list is then kept aside).
bool DeviceList::ReadPrinterList(const std::wstring& text, std::vector<PrinterInfo>& list, int& found,
                                 const char* path)
{
    plat::xml::ParseResult r = parseText(text);
    if (!r) {
        if (std::string(path) == kSavedListPath)
            keepDamagedList(text);
        return false;
    }
    xmlNode* first = plat::xml::selectSingle(r.doc.get(), path);
    if (first == nullptr)
        return true;
    found = 1;
    for (xmlNode* n = first; n != nullptr; n = n->next)
        if (plat::xml::isElement(n))
            SetAllPrinterListFromConfig(attributesOf(n), list);
    return true;
}

// Reads "UI"/"devicelist"; a text that does not parse gives no entries.
void DeviceList::LoadPrintersFromConfig(std::vector<PrinterInfo>& list, int& found)
{
    found = 0;
    std::wstring text;
    if (config_ == nullptr || config_->GetConfigDataEx(1, L"UI", L"devicelist", text) != 0 || text.empty())
        return;
    ReadPrinterList(text, list, found);
}

// A record of the constructor's defaults with every saved attribute present assigned.
void DeviceList::SetAllPrinterListFromConfig(const std::map<std::wstring, std::wstring>& attributes,
                                             std::vector<PrinterInfo>& list)
{
    PrinterInfo p;
    for (const SavedAttribute& a : kAttributes) {
        auto it = attributes.find(plat::fromUtf8(a.name));
        if (it != attributes.end())
            readSaved(a, it->second, p);
    }
    list.push_back(p);
}

// The first saved entry of the model (letter case aside) becomes the saved selection.
bool DeviceList::LoadSelectedPrinter(const std::wstring& modelName)
{
    std::wstring text;
    if (config_ == nullptr || config_->GetConfigDataEx(1, L"UI", L"devicelist", text) != 0 || text.empty())
        return false;
    plat::xml::ParseResult r = parseText(text);
    if (!r)
        return false;
    const std::wstring wanted = plat::toLower(modelName);
    for (xmlNode* n = plat::xml::selectSingle(r.doc.get(), "/devicelist/printerinfo"); n != nullptr;
         n = n->next) {
        if (!plat::xml::isElement(n) ||
            plat::toLower(plat::fromUtf8(plat::xml::attributeOr(n, "modelname"))) != wanted)
            continue;
        std::wstring selected =
            L"<selectedprinter>" + plat::fromUtf8(plat::xml::serializeNode(n)) + L"</selectedprinter>";
        return config_->SetConfigDataEx(1, L"UI", L"selectedprinter", selected) == 0;
    }
    return false;
}
