// The fax-to-PC settings readers of the settings document.
#include "TavS2PCLog.h"
#include "XMLNSProtocolHelper.h"
#include "XmlNodes.h"

#include <plat/text.h>

namespace XMLNSProtocol {

namespace {

using SXMLProtocolHelper::ElementText;
using SXMLProtocolHelper::FindPath;
using SXMLProtocolHelper::ToCount;
using SXMLProtocolHelper::UpperAscii;

// The text at a path below the root, logged with `line` when present.
std::string Read(TiXmlDocument* doc, std::initializer_list<const char*> path, const char* line)
{
    std::string text = ElementText(FindPath(doc, path));
    if (!text.empty())
        S2PC_TRACE(line, text.c_str());
    return text;
}

// The entries of the application list in document order that are elements with an id.
template <class Fn> TiXmlElement* EachEntry(TiXmlDocument* doc, Fn&& fn)
{
    TiXmlElement* list = FindPath(doc, {"pcfaxsettings", "applicationlist"});
    if (!list)
        return nullptr;
    for (TiXmlElement* e = list->FirstChildElement(); e; e = e->NextSiblingElement()) {
        const char* id = e->Attribute("id");
        if (id && fn(UpperAscii(id)))
            return e;
    }
    return nullptr;
}

} // namespace

std::wstring pcfaxconfig::getSaveTo()
{
    return plat::fromUtf8(Read(this, {"pcfaxsettings", "saveto"}, " getSaveTo : %s \n"));
}

std::string pcfaxconfig::getimageformat()
{
    return Read(this, {"pcfaxsettings", "format", "type"}, " getimageformat : %s \n");
}

std::wstring pcfaxconfig::getprefix()
{
    return plat::fromUtf8(Read(this, {"pcfaxsettings", "format", "prefix"}, " getprefix : %s \n"));
}

int pcfaxconfig::getprefixdeco()
{
    return ToCount(Read(this, {"pcfaxsettings", "format", "decoration"}, " getprefixdeco : %s \n"));
}

int pcfaxconfig::getnotify()
{
    return ToCount(Read(this, {"pcfaxsettings", "actionaftersaving", "notify"}, " getnotify : %s \n"));
}

int pcfaxconfig::getemailoption()
{
    return ToCount(Read(this, {"pcfaxsettings", "actionaftersaving", "toemail"}, " getemailoption : %s \n"));
}

int pcfaxconfig::getlinkapp()
{
    return ToCount(Read(this, {"pcfaxsettings", "actionaftersaving", "application"}, " getlinkapp : %s \n"));
}

std::string pcfaxconfig::getlinkappid()
{
    const std::string text = Read(this, {"pcfaxsettings", "actionaftersaving", "application"}, " getlinkapp : %s \n");
    return plat::toCodePage(plat::fromUtf8(text));
}

std::string pcfaxconfig::getAppName()
{
    const std::string selected = UpperAscii(getlinkappid());
    TiXmlElement* entry = EachEntry(this, [&](const std::string& id) { return id == selected; });
    if (!entry)
        return {};
    std::string name = ElementText(SXMLProtocolHelper::FirstChildElement(entry, "name"));
    S2PC_TRACE(" AppName : %s\n", name.c_str());
    return name;
}

TiXmlElement* pcfaxconfig::findApplication(std::string& id)
{
    id = UpperAscii(id);
    TiXmlElement* entry = EachEntry(this, [&](const std::string& each) { return each == id; });
    if (!entry)
        S2PC_TRACE(" Could not %s profiles node.\n", id.c_str());
    return entry;
}

std::wstring pcfaxconfig::getAppExePath(std::string& id)
{
    TiXmlElement* entry = findApplication(id);
    std::wstring path = entry ? plat::fromUtf8(ElementText(SXMLProtocolHelper::FirstChildElement(entry, "location"))) : std::wstring();
    S2PC_TRACE(" getAppExePath : %s \n", plat::toUtf8(path).c_str());
    return path;
}

std::wstring pcfaxconfig::getAppCmd(std::string& id)
{
    TiXmlElement* entry = findApplication(id);
    std::wstring cmd = entry ? plat::fromUtf8(ElementText(SXMLProtocolHelper::FirstChildElement(entry, "cmdline"))) : std::wstring();
    S2PC_TRACE(" getAppCmd : %s \n", plat::toUtf8(cmd).c_str());
    return cmd;
}

} // namespace XMLNSProtocol
