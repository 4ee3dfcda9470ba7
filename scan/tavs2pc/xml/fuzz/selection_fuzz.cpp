// Fuzzes the merge of a device's selection, through both protocol classes and the USB road.
#include "SScanXmlProtocol_LPixop.h"
#include "SScanXmlProtocol_Pixop.h"
#include "XMLNSProtocolHelper.h"

#include <cstddef>
#include <cstdint>
#include <string>

namespace {

const char kProfiles[] =
    "<pcscansettings><profiles><!-- c --><profile name=\"A\"><basic><resolution>DPI_300</resolution>"
    "<imagetype/><duplex>DUPLEX_OFF</duplex><orientation>O</orientation><scansize><type>SIZE_A4</type>"
    "<orientation>O</orientation></scansize><format><type id=\"FORMAT_PDF\" isSelected=\"1\"/>"
    "<type id=\"FORMAT_JPEG\"/></format></basic></profile><profile name=\"B\"><basic><format><type>FORMAT_BMP"
    "</type></format><FileName/></basic></profile><profile name=\"C\"/></profiles></pcscansettings>";

} // namespace

// Runs one input.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string selection(reinterpret_cast<const char*>(data), size);
    int index = -1;
    SXMLProtocolHelper::SScanXmlProtocol_LPixop light;
    light.SetSource(kProfiles);
    light.merge_XML_SCAN_SET_OPTION(selection, &index);
    light.get_XML_SCAN_APP_LIST();
    SXMLProtocolHelper::SScanXmlProtocol_Pixop pixop;
    pixop.SetSource(kProfiles);
    pixop.merge_XML_SCAN_SET_OPTION(selection, &index);
    pixop.GetXMLString();
    XMLNSProtocolLPixop::qvrscanxml usb;
    usb.Load(kProfiles);
    usb.merge_XML_SCAN_SET_OPTION(selection, &index);
    usb.ToString();
    return 0;
}
