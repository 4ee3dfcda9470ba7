// The scan processor's profile and job flow.
#include "S2PCScanProcessor.h"

#include "Format_converter.h"
#include "ModuleLock.h"
#include "SScanXmlProtocol_LPixop.h"
#include "SScanXmlProtocol_Pixop.h"
#include "SXMLHelper.h"
#include "TavS2PCLog.h"

#include <plat/text.h>

#include <cstring>

// Makes the object, holding the module.
CS2PCScanProcessor::CS2PCScanProcessor()
{
    s2pc::LockModule();
    Format_converter::Init();
}

// Gives the module back.
CS2PCScanProcessor::~CS2PCScanProcessor()
{
    s2pc::UnlockModule();
}

// Parses, picks the protocol class by the scan method, stores index and record, fixes the folder.
bool CS2PCScanProcessor::SetScanProfile(std::string& strWexxml, int nSeletedIndex,
                                        tagS2PC_ConnectionInfo* pConnInfo)
{
    S2PC_METHOD_TRACE();
    if (strWexxml.empty() || !pConnInfo || nSeletedIndex < 0) {
        S2PC_TRACE("return - false");
        return false;
    }
    SXMLProtocolHelper::SXMLHelper helper;
    if (!helper.SetSource(strWexxml)) {
        S2PC_TRACE("return - false");
        return false;
    }
    std::unique_ptr<SXMLProtocolHelper::IScanXMLProtocol> protocol;
    if (helper.GetScanMethod() == 0) {
        m_nScanEngineType = 0;
        protocol = std::make_unique<SXMLProtocolHelper::SScanXmlProtocol_Pixop>();
    } else {
        m_nScanEngineType = 1;
        protocol = std::make_unique<SXMLProtocolHelper::SScanXmlProtocol_LPixop>();
    }
    // The job needs its profile: without one nothing would run and nothing would end the run.
    if (!protocol->SetSource(strWexxml)) {
        S2PC_TRACE("return - false");
        return false;
    }
    m_pXMLProtocol = std::move(protocol);
    m_bKeshenOcrSupport = helper.GetKeshenOcrSupport();
    m_nProfileIdx = nSeletedIndex;
    std::memcpy(&m_ConnInfo, pConnInfo, sizeof m_ConnInfo);
    GetDestinationPath();
    m_strDeviceRegPath =
        plat::fromCodePage(std::string(m_ConnInfo.arcDeviceRegPath, strnlen(m_ConnInfo.arcDeviceRegPath,
                                                                             sizeof m_ConnInfo.arcDeviceRegPath)));
    S2PC_TRACE("return - true");
    return true;
}

// The profile's image type as a number.
int CS2PCScanProcessor::GetColorMode()
{
    S2PC_METHOD_TRACE();
    const std::string type = m_pXMLProtocol ? m_pXMLProtocol->GetColorMode(m_nProfileIdx) : std::string();
    S2PC_TRACE(" imagetype : %s\n", type.c_str());
    int mode = 0;
    if (type == "COLOR_GRAY")
        mode = 1;
    else if (type == "COLOR_256")
        mode = 2;
    else if (type == "COLOR_MONO")
        mode = 3;
    S2PC_TRACE("return - %d", mode);
    return mode;
}

// The OCR document's extension for the profile's OCR format code.
std::wstring CS2PCScanProcessor::GetOCRFileExtension(int nFormat)
{
    const wchar_t* ext = L"txt";
    if ((nFormat >= 28 && nFormat <= 30))
        ext = L"rtf";
    else if (nFormat >= 34 && nFormat <= 36)
        ext = L"html";
    else if ((nFormat >= 43 && nFormat <= 45) || (nFormat >= 156 && nFormat <= 158))
        ext = L"doc";
    else if (nFormat == 47 || nFormat == 89)
        ext = L"csv";
    else if (nFormat == 53 || nFormat == 54)
        ext = L"pdf";
    else if (nFormat == 302)
        ext = L"xls";
    S2PC_TRACE("return - %s", plat::toUtf8(ext).c_str());
    return ext;
}
