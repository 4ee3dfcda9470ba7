// The scan-profile protocol of devices served by the light scan session.
#pragma once

#include "SScanXmlProtocolBase.h"

namespace SXMLProtocolHelper {

class SScanXmlProtocol_LPixop : public SScanXmlProtocolBase {
public:
    SScanXmlProtocol_LPixop();
    explicit SScanXmlProtocol_LPixop(const char* text);
    explicit SScanXmlProtocol_LPixop(const std::string& text);
    ~SScanXmlProtocol_LPixop() override;

    std::string get_XML_SCAN_APP_LIST() override;
    // A new entry of the thirteen template elements, without attributes.
    TiXmlElement* CreateAppListTemplete();
    // Fills `list` from `profile` as entry `number`; always 0.
    int QvrProfile2DeviceProfile(TiXmlElement* profile, TiXmlElement* list, int number);
    // basic/FileName, "TESTFILENAME" when missing.
    std::wstring getFileName(int index);

protected:
    const char* ClassName() const override { return "SXMLProtocolHelper::SScanXmlProtocol_LPixop"; }
    bool IsLight() const override { return true; }
};

} // namespace SXMLProtocolHelper
