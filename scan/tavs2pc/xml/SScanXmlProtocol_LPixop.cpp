// The light class's protocol: its application list of thirteen settings per profile.
#include "SScanXmlProtocol_LPixop.h"

#include "AppListEntry.h"
#include "TavS2PCLog.h"
#include "XmlNodes.h"

#include <plat/text.h>

namespace SXMLProtocolHelper {

// Makes the object.
SScanXmlProtocol_LPixop::SScanXmlProtocol_LPixop()
{
    S2PC_METHOD_TRACE();
    S2PC_TRACE(" SScanXmlProtocol_LPixop()\n");
}

// Makes the object.
SScanXmlProtocol_LPixop::SScanXmlProtocol_LPixop(const char* text)
{
    S2PC_METHOD_TRACE();
    S2PC_TRACE(" SScanXmlProtocol_LPixop()\n");
    ParseForConstructor(text);
}

// Makes the object.
SScanXmlProtocol_LPixop::SScanXmlProtocol_LPixop(const std::string& text)
    : SScanXmlProtocol_LPixop(text.c_str())
{
}

// Releases the object.
SScanXmlProtocol_LPixop::~SScanXmlProtocol_LPixop()
{
    S2PC_METHOD_TRACE();
    S2PC_TRACE(" ~SScanXmlProtocol_LPixop()\n");
}

// The application list for the device.
std::string SScanXmlProtocol_LPixop::get_XML_SCAN_APP_LIST()
{
    S2PC_METHOD_TRACE();
    return BuildAppList(
        [this] { return CreateAppListTemplete(); },
        [this](TiXmlElement* p, TiXmlElement* l, int n) { QvrProfile2DeviceProfile(p, l, n); });
}

// A new entry of the thirteen template elements, without attributes.
TiXmlElement* SScanXmlProtocol_LPixop::CreateAppListTemplete()
{
    S2PC_METHOD_TRACE();
    S2PC_TRACE(" CreateAppListTemplete()\n");
    return NewAppListEntry({"AppIndex", "AppName", "AppType", "Resolution", "Color", "FileFormat", "ScanSize",
                            "DuplexScan", "Orientation", "FileName", "Darkness", "OriginalType", "Quality"});
}

// Fills `list` from `profile` as entry `number`; always 0.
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

// basic/FileName, "TESTFILENAME" when missing.
std::wstring SScanXmlProtocol_LPixop::getFileName(int index)
{
    std::string v = ReadText(index, {"basic", "FileName"}, "TESTFILENAME");
    S2PC_TRACE(" getFileName : %s \n", v.c_str());
    return plat::fromUtf8(v);
}

} // namespace SXMLProtocolHelper
