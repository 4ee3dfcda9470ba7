// The profile document's getters.
#include "PixopProfile.h"

#include "plat/clock.h"
#include "plat/text.h"

#include <cstdio>
#include <cstdlib>

namespace s2pcseam {
namespace {

// The first child element of that name, or null.
xmlNode* childNamed(xmlNode* parent, const std::string& name)
{
    for (xmlNode* c : plat::xml::ChildElements(parent))
        if (plat::xml::isElementNamed(c, name))
            return c;
    return nullptr;
}

// The quality word of a quality number.
std::wstring qualityWord(const std::optional<std::string>& text)
{
    int n = text && !text->empty() ? std::atoi(text->c_str()) : 50;
    return n == 90 ? L"Best" : n == 70 ? L"Better" : L"Normal";
}

} // namespace

// Takes the local time now for the output names.
PixopProfile::PixopProfile(std::wstring)
{
    plat::LocalTime t = plat::localNow();
    wchar_t buf[64];
    std::swprintf(buf, 64, L"%04d%02d%02d_%02d%02d%02d%02d", t.year, t.month, t.day, t.hour, t.minute,
                  t.second, t.millis);
    m_stamp = buf;
}

// Parses the text.
int PixopProfile::SetSource(std::string& text)
{
    plat::xml::ParseResult r = plat::xml::parseMemory(text);
    if (!r)
        return 0;
    m_doc = std::move(r.doc);
    return 1;
}

// pcscansettings/profiles/profile[index].
xmlNode* PixopProfile::GetProfileNode(int index) const
{
    if (!m_doc || index < 0)
        return nullptr;
    xmlNode* root = xmlDocGetRootElement(m_doc.get());
    xmlNode* settings =
        plat::xml::isElementNamed(root, "pcscansettings") ? root : childNamed(root, "pcscansettings");
    xmlNode* profiles = childNamed(settings, "profiles");
    int i = 0;
    for (xmlNode* c : plat::xml::ChildElements(profiles))
        if (plat::xml::isElementNamed(c, "profile") && i++ == index)
            return c;
    return nullptr;
}

// Walks the path by first child elements.
xmlNode* PixopProfile::NodeAt(int index, const char* path) const
{
    xmlNode* node = GetProfileNode(index);
    std::string rest = path;
    while (node && !rest.empty()) {
        std::size_t slash = rest.find('/');
        node = childNamed(node, rest.substr(0, slash));
        rest = slash == std::string::npos ? std::string() : rest.substr(slash + 1);
    }
    return node;
}

std::optional<std::string> PixopProfile::ReadText(int index, const char* path) const
{
    xmlNode* node = NodeAt(index, path);
    if (!node)
        return std::nullopt;
    return plat::xml::textOf(node);
}

std::optional<std::string> PixopProfile::ReadAttribute(int index, const char* path, const char* name) const
{
    xmlNode* node = NodeAt(index, path);
    std::string value;
    if (!node || !plat::xml::attribute(node, name, value))
        return std::nullopt;
    return value;
}

std::optional<pixop::PaperSize> PixopProfile::getCustomSize(int index) const
{
    return pixop::CustomPaperSize(ReadAttribute(index, "basic/scansize/custom/width", "value"),
                                  ReadAttribute(index, "basic/scansize/custom/height", "value"),
                                  ReadAttribute(index, "basic/scansize/custom", "unit"));
}

// Decimal at the path.
int PixopProfile::ReadInt(int index, const char* path) const
{
    std::optional<std::string> t = ReadText(index, path);
    return t ? std::atoi(t->c_str()) : 0;
}

// The text at the path, or the default.
std::wstring PixopProfile::ReadWide(int index, const char* path, const wchar_t* fallback) const
{
    std::optional<std::string> t = ReadText(index, path);
    return t ? plat::fromUtf8(*t) : std::wstring(fallback);
}

// The colour as an unsigned decimal number.
int PixopProfile::getWM_FontColor(int index) const
{
    std::optional<std::string> t = ReadText(index, "imagesetup/imageadjustment/watermark/info/color");
    return t ? static_cast<int>(std::strtoul(t->c_str(), nullptr, 10)) : 0;
}

// The shade, 0 when missing.
float PixopProfile::getWM_AlphaChannel(int index) const
{
    std::optional<std::string> t = ReadText(index, "imagesetup/imageadjustment/watermark/info/shade");
    return t ? std::strtof(t->c_str(), nullptr) : 0.0f;
}

// AUTO 0, PORTRAIT 1, LANDSCAPE 2 (any case), else the number.
int PixopProfile::getAR_Orientation(int index) const
{
    std::optional<std::string> t = ReadText(index, "imagesetup/imageadjustment/autorotation/type");
    if (!t)
        return 0;
    std::string upper = plat::toUpperAscii(*t);
    if (upper == "AUTO")
        return 0;
    if (upper == "PORTRAIT")
        return 1;
    if (upper == "LANDSCAPE")
        return 2;
    return std::atoi(t->c_str());
}

// The selected type's id, else the type's text, "FORMAT_BMP" when missing.
std::string PixopProfile::getFileType(int index) const
{
    xmlNode* format = nullptr;
    if (xmlNode* p = GetProfileNode(index))
        format = childNamed(childNamed(p, "basic"), "format");
    bool anyId = false;
    for (xmlNode* c : plat::xml::ChildElements(format)) {
        if (!plat::xml::isElementNamed(c, "type"))
            continue;
        xmlChar* id = xmlGetProp(c, plat::xml::xs("id"));
        xmlChar* selected = xmlGetProp(c, plat::xml::xs("isSelected"));
        std::string idText = plat::xml::str(id), selectedText = plat::xml::str(selected);
        xmlFree(id);
        xmlFree(selected);
        anyId = anyId || !idText.empty();
        if (!idText.empty() && selectedText == "1")
            return idText;
    }
    if (anyId)
        return {};
    std::optional<std::string> t = ReadText(index, "basic/format/type");
    return t ? *t : "FORMAT_BMP";
}

// basic/format/prefix, "Scan" when missing.
std::wstring PixopProfile::getFilePrefix(int index) const
{
    std::optional<std::string> t = ReadText(index, "basic/format/prefix");
    return t ? plat::fromUtf8(*t) : L"Scan";
}

// Prefix, date and time of construction.
std::wstring PixopProfile::GetOutputFileName(int index) const
{
    return getFilePrefix(index) + L"_" + m_stamp;
}

// The JPEG quality word.
std::wstring PixopProfile::getJPEGquality(int index) const
{
    return qualityWord(ReadText(index, "basic/format/jpegquality"));
}

// The PDF quality word.
std::wstring PixopProfile::getPDFquality(int index) const
{
    return qualityWord(ReadText(index, "basic/format/pdfquality"));
}

} // namespace s2pcseam
