#include "alertcore/AlertWindowInfo.h"

#include <cstdio>
#include <cwctype>
#include <filesystem>

#include "plat/path.h"
#include "plat/text.h"
#include "plat/xml.h"

namespace Alert {

namespace {

// The level element's path.
std::wstring levelPath(int level)
{
    switch (level) {
    case AlertWindowInfo::kError:
        return L"//AlertWindow/printer/error";
    case AlertWindowInfo::kInformation:
        return L"//AlertWindow/printer/information";
    default:
        return L"//AlertWindow/printer/warning";
    }
}

// A toner level as the window shows it: 0 to 100 as the number, any other byte (255: the device
// does not know) as no reading.
std::wstring tonerText(unsigned char level)
{
    return level <= 100 ? std::to_wstring(level) : std::wstring(AlertWindowInfo::kNoReading);
}

} // namespace

// GetXMLInfo's reading of the state.
void AlertWindowInfo::Fill(const DEV_INFO& dev, bool gotState, const unsigned char status[8],
                           const std::wstring& levelText, const std::wstring& statusString,
                           const std::wstring& picturePath)
{
    device = dev;
    std::wstring levelName = levelText;
    std::wstring text = statusString;
    if (gotState) {
        black = tonerText(status[4]);
        cyan = tonerText(status[5]);
        magenta = tonerText(status[6]);
        yellow = tonerText(status[7]);
    } else {
        levelName = L"Info";
        text = L"Cable Off";
        black = cyan = magenta = yellow = L"";
    }
    // The picture's folder is served by full path ("file" and the path, beside the page).
    std::size_t slash = picturePath.find_last_of(L"/\\");
    const bool isFile = !picturePath.empty() && slash != picturePath.size() - 1;
    deviceImage = isFile && picturePath[0] == L'/' ? L"file" + picturePath : L"";
    warningText = errorText = informationText = statusIcon = L"";
    if (levelName.find(L"Warning") != std::wstring::npos) {
        level = kWarning;
        warningText = text;
        statusIcon = L"./images/alert_icon.png";
    } else if (levelName.find(L"Error") != std::wstring::npos) {
        level = kError;
        errorText = text;
        statusIcon = L"./images/jam_error_icon.png";
    } else {
        level = kInformation;
        informationText = text;
    }
    deviceName = dev.printerName;
}

// The template's level element inside the document's frame, its attributes set.
int AlertWindowInfo::WriteDocument(const std::wstring& templateFile, const std::wstring& pageFile) const
{
    const std::string path = plat::toUtf8(levelPath(level));
    const std::wstring& text = level == kError         ? errorText
                               : level == kInformation ? informationText
                                                       : warningText;
    plat::xml::ParseResult templ = plat::xml::parseFile(plat::toPath(templateFile));
    if (!templ.doc)
        return 0;
    xmlNode* element = plat::xml::selectSingle(templ.doc.get(), path);
    if (element == nullptr)
        return 0;
    const std::string body =
        "<?xml version=\"1.0\" encoding=\"utf-8\" ?><?xml-stylesheet href=\"AlertWindow.xslt\" "
        "type=\"text/xsl\"?><AlertWindow><printer name=\"\" ip=\"\" title=\"\" port=\"\" "
        "model=\"\">" +
        plat::xml::serializeNode(element) + "</printer></AlertWindow>";
    plat::xml::ParseResult page = plat::xml::parseMemory(body);
    if (!page.doc)
        return 0;
    xmlDoc* doc = page.doc.get();
    // Sets the attributes on the element of an XPath, when there is one.
    auto set = [doc](const std::string& xpath,
                     std::initializer_list<std::pair<const char*, std::wstring>> values) {
        if (xmlNode* n = plat::xml::selectSingle(doc, xpath))
            for (const auto& [name, value] : values)
                plat::xml::setAttribute(n, name, plat::toUtf8(value));
    };
    set("//AlertWindow/printer", {{"name", deviceName},
                                  {"title", L"Alert - " + text},
                                  {"ip", device.ipAddress},
                                  {"port", device.connectionType != 0 ? device.portName : std::wstring()},
                                  {"model", device.modelName}});
    set(path + "/info", {{"name", text}});
    set(path + "/info/image", {{"img1", deviceImage}, {"img2", statusIcon}});
    set(path + "/info/toner", {{"cyan", cyan}, {"magenta", magenta}, {"yellow", yellow}, {"black", black}});
    plat::xml::saveFile(doc, plat::toPath(pageFile));
    return 0;
}

// Letters, digits, blanks, "-" and "_" stay; any other character becomes "~" and its code in six
// hexadecimal digits.
std::wstring AlertWindowInfo::PageFileName(const std::wstring& printerName)
{
    std::wstring name = L"alert_";
    for (wchar_t c : printerName) {
        if (std::iswalnum(static_cast<wint_t>(c)) || c == L' ' || c == L'-' || c == L'_') {
            name += c;
        } else {
            wchar_t code[12];
            std::swprintf(code, 12, L"~%06X", static_cast<unsigned>(c));
            name += code;
        }
    }
    return name + L".xml";
}

} // namespace Alert
