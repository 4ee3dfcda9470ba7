// Fuzzes the profile loaders with every reader of both classes and the USB road's list.
#include "SScanXmlProtocol_LPixop.h"
#include "SScanXmlProtocol_Pixop.h"
#include "XMLNSProtocolHelper.h"

#include <cstddef>
#include <cstdint>
#include <string>

namespace {

// Runs every interface reader on profiles -1 to 2.
void ReadAll(SXMLProtocolHelper::IScanXMLProtocol& p)
{
    p.get_XML_SCAN_APP_LIST();
    for (int i = -1; i < 3; ++i) {
        p.GetColorMode(i);
        p.getOCR(i);
        p.getOCRLang(i);
        p.getOCRFormat(i);
        p.getOCRDeleteSrc(i);
        p.getNotification(i);
        std::string app = p.getApplication(i);
        p.getAppExePath(app);
        p.getAppExeParam(app);
        p.getAfterActionType(i);
        p.getAppName(i);
        p.getFileType(i);
        p.getToEmail(i);
        p.getFileDeco(i);
        p.getFilePrefix(i);
        p.getSaveTo(i);
        p.GetOutputFileName(i);
    }
}

} // namespace

// Runs one input.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::string text(reinterpret_cast<const char*>(data), size);
    SXMLProtocolHelper::SScanXmlProtocol_LPixop light;
    light.SetSource(text);
    ReadAll(light);
    light.getFileName(0);
    SXMLProtocolHelper::SScanXmlProtocol_Pixop pixop;
    pixop.SetSource(text);
    ReadAll(pixop);
    for (int i = -1; i < 3; ++i) {
        pixop.getBlankPageDetection(i);
        pixop.getBPD_Type(i);
        pixop.getWaterMark(i);
        pixop.getWM_Type(i);
        pixop.getWM_Text(i);
        pixop.getWM_ImagePath(i);
        pixop.getWM_FontType(i);
        pixop.getWM_FontColor(i);
        pixop.getWM_FontStyle(i);
        pixop.getWM_FontSize(i);
        pixop.getWM_AlphaChannel(i);
        pixop.getWM_AngleStyle(i);
        pixop.getWM_AngleRange(i);
        pixop.getWM_FirstPageOnly(i);
        pixop.getAutoRotation(i);
        pixop.getAR_Orientation(i);
        pixop.getAR_R2L(i);
        pixop.getDeskew(i);
        pixop.getAutoCrop(i);
        pixop.getFringe_Removal(i);
        pixop.getDescreen(i);
        pixop.getBack_Removal(i);
        pixop.getBR_Level(i);
        pixop.getAutoExposure(i);
        pixop.getAutoColor(i);
        pixop.getColor(i);
        pixop.getResolution(i);
        pixop.getScansize(i);
        pixop.getDuplex(i);
        pixop.getQualityLevel(i);
        pixop.getJPEGquality(i);
        pixop.getPDFquality(i);
    }
    pixop.GetUIType();
    XMLNSProtocolLPixop::qvrscanxml usb;
    usb.Load(text);
    usb.get_XML_SCAN_APP_LIST();
    usb.GetUIType();
    SXMLProtocolHelper::SXMLHelper helper;
    helper.SetSource(text);
    helper.GetScanMethod();
    helper.GetKeshenOcrSupport();
    return 0;
}
