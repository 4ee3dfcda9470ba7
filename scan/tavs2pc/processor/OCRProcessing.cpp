// The job's text recognition: the OCR component the profile and the system offer, the pages
// prepared for it and the recognised document in the destination folder.
#include "S2PCScanProcessor.h"

#include "TavS2PCLog.h"

#include <plat/clock.h>

namespace {

constexpr CLSID CLSID_ZeloOCR = plat::com::guid("{612FDF97-02DB-4A85-B8B8-2EDC65E42084}");
constexpr CLSID CLSID_ZeloOCRWrapper = plat::com::guid("{36FD2437-50B9-48DE-810C-0C8D91C5423D}");
constexpr CLSID CLSID_KeshenOCRWrapper = plat::com::guid("{686A1894-3842-42E1-83F2-8B3754C3CFB7}");

// Whether a class can be made.
bool Creatable(REFCLSID clsid)
{
    ComPtr<IUnknown> object;
    return SUCCEEDED(CoCreateInstance(clsid, nullptr, CLSCTX_ALL, object)) && object;
}

} // namespace

// Picks the component; without one the list stays empty and nothing is handed on.
void CS2PCScanProcessor::DoOCR(std::vector<std::wstring>& outputFiles)
{
    S2PC_METHOD_TRACE();
    S2PC_LOG(s2pclog::kInfo, "OCR - Phase 1");
    const bool zelo = Creatable(CLSID_ZeloOCR), wrapper = Creatable(CLSID_ZeloOCRWrapper);
    if (m_bKeshenOcrSupport && !Creatable(CLSID_KeshenOCRWrapper)) {
        S2PC_TRACE("CS2PCScanProcessor::DoOCR: CoCreateInstance(CLSID_KeshenOCRWrapper) failed!, hr=%ld[0x%x]",
                   static_cast<long>(REGDB_E_CLASSNOTREG), static_cast<unsigned>(REGDB_E_CLASSNOTREG));
        S2PC_LOG(s2pclog::kInfo, "Keshen OCR: CoCreateInstance Failed!");
        return;
    }
    if (!m_bKeshenOcrSupport && !zelo && !wrapper) {
        S2PC_LOG(s2pclog::kInfo, "Start to OCR : Open fail");
        S2PC_TRACE("CS2PCScanProcessor::DoOCR: Start OCR Failed!");
        return;
    }
    // The recognition itself is not offered by this build: the pages stay as saved.
    S2PC_ERROR("CS2PCScanProcessor::DoOCR: no recognition; the pages are handed on");
    outputFiles = m_ResultFiles ? *m_ResultFiles : std::vector<std::wstring>();
}
