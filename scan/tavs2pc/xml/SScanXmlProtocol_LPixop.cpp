// The light class's protocol: its application list of thirteen settings per profile.
#include "SScanXmlProtocol_LPixop.h"

#include "AppListEntry.h"
#include "TavS2PCLog.h"
#include "XmlNodes.h"

#include <plat/text.h>

namespace SXMLProtocolHelper {

SScanXmlProtocol_LPixop::SScanXmlProtocol_LPixop()
{
    S2PC_METHOD_TRACE();
    S2PC_TRACE(" SScanXmlProtocol_LPixop()\n");
}

SScanXmlProtocol_LPixop::SScanXmlProtocol_LPixop(const char* text)
{
    S2PC_METHOD_TRACE();
    S2PC_TRACE(" SScanXmlProtocol_LPixop()\n");
    ParseForConstructor(text);
}

SScanXmlProtocol_LPixop::SScanXmlProtocol_LPixop(const std::string& text)
    : SScanXmlProtocol_LPixop(text.c_str())
{
}

SScanXmlProtocol_LPixop::~SScanXmlProtocol_LPixop()
{
    S2PC_METHOD_TRACE();
    S2PC_TRACE(" ~SScanXmlProtocol_LPixop()\n");
}

std::string SScanXmlProtocol_LPixop::get_XML_SCAN_APP_LIST()
{
    S2PC_METHOD_TRACE();
    return BuildAppList(
        [this] { return CreateAppListTemplete(); },
        [this](TiXmlElement* p, TiXmlElement* l, int n) { QvrProfile2DeviceProfile(p, l, n); });
}

TiXmlElement* SScanXmlProtocol_LPixop::CreateAppListTemplete()
{
    S2PC_METHOD_TRACE();
    S2PC_TRACE(" CreateAppListTemplete()\n");
    return NewAppListEntry({"AppIndex", "AppName", "AppType", "Resolution", "Color", "FileFormat", "ScanSize",
                            "DuplexScan", "Orientation", "FileName", "Darkness", "OriginalType", "Quality"});
}

int SScanXmlProtocol_LPixop::QvrProfile2DeviceProfile(TiXmlElement* profile, TiXmlElement* list, int number)
{
    S2PC_METHOD_TRACE();
    S2PC_TRACE(" QvrProfile2DeviceProfile()\n");
    AppListRules rules;
    rules.customSize = true;
    rules.lightExtras = true;
    FillAppListEntry(profile, list, number, rules,
                     [this](TiXmlNode* n, const std::string& d) { return GetNodeText(n, d); });
    S2PC_TRACE(" QvrProfile2DeviceProfile() Return \n");
    return 0;
}

std::wstring SScanXmlProtocol_LPixop::getFileName(int index)
{
    std::string v = ReadText(index, {"basic", "FileName"}, "TESTFILENAME");
    S2PC_TRACE(" getFileName : %s \n", v.c_str());
    return plat::fromUtf8(v);
}

} // namespace SXMLProtocolHelper
