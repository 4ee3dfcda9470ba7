// The job's text recognition: the OCR component the profile and the system offer, the pages handed
// to it and the recognised document in the destination folder. The recognition runs on one worker
// thread, joined before DoOCR returns, while the program's thread keeps serving its windows.
#include "S2PCScanProcessor.h"

#include "Format_converter.h"
#include "TavS2PCLog.h"

#include <plat/clock.h>
#include <plat/msgloop.h>
#include <plat/text.h>
#include <plat/variant.h>
#include <wrapKeshenOCR/wrapKeshenOCRLib.h>

#include <atomic>
#include <filesystem>
#include <thread>

namespace fs = std::filesystem;

namespace {

constexpr CLSID CLSID_ZeloOCR = plat::com::guid("{612FDF97-02DB-4A85-B8B8-2EDC65E42084}");
constexpr CLSID CLSID_ZeloOCRWrapper = plat::com::guid("{36FD2437-50B9-48DE-810C-0C8D91C5423D}");
// How long the Keshen worker waits for its recognition.
constexpr std::uint64_t kKeshenLimitMs = 120000;

std::string u8(const std::wstring& text)
{
    return plat::toUtf8(text);
}

// Whether a class can be made.
bool Creatable(REFCLSID clsid)
{
    ComPtr<IUnknown> object;
    return SUCCEEDED(CoCreateInstance(clsid, nullptr, CLSCTX_ALL, object)) && object;
}

} // namespace

// The Keshen worker: initialise, start, poll to 100 percent or the time limit (then the
// recognition is cancelled); true only for a recognition that ran to its end.
static bool RunKeshen(IKeshenOCRWrapper* ocr, LONG format, LONG language, const std::vector<std::wstring>& sources)
{
    S2PC_TRACE("[ScanToPc] threadKeshenOCRExecute Start\n");
    SAFEARRAY files(VT_BSTR);
    for (const std::wstring& s : sources)
        files.append(VARIANT(BSTR(s)));
    S2PC_TRACE("[ScanToPc] threadKeshenOCRExecute image count = %d\n", static_cast<int>(sources.size()));
    S2PC_TRACE("[ScanToPC] threadKeshenOCRExecute format = %d, lang = %d", static_cast<int>(format),
               static_cast<int>(language));
    HRESULT hr = ocr->InitOCR(format, language);
    if (FAILED(hr)) {
        S2PC_TRACE("[ScanToPC] threadKeshenOCRExecute InitIRIS is failed : %x", static_cast<unsigned>(hr));
        return false;
    }
    SAFEARRAY* array = &files;
    hr = ocr->StartOCR(static_cast<LONG>(sources.size()), &array);
    if (FAILED(hr)) {
        S2PC_TRACE("[ScanToPC] threadKeshenOCRExecute StartOCR is failed : %x", static_cast<unsigned>(hr));
        return false;
    }
    LONG progress = 0;
    const std::uint64_t began = plat::tickMs();
    while (progress < 100) {
        if (plat::tickMs() - began >= kKeshenLimitMs) {
            S2PC_TRACE("[ScanToPC] threadKeshenOCRExecute Timeout occur. hRes=%x", static_cast<unsigned>(hr));
            ocr->CancelOCR();
            return false;
        }
        hr = ocr->GetProgressPercent(&progress);
        if (FAILED(hr))
            break;
        S2PC_TRACE("[ScanToPC] threadKeshenOCRExecute progress=%d", static_cast<int>(progress));
        if (progress < 100)
            plat::sleepMs(500);
    }
    S2PC_TRACE("[ScanToPC] threadKeshenOCRExecute final progress=%d, hRes=%x", static_cast<int>(progress),
               static_cast<unsigned>(hr));
    return SUCCEEDED(hr) && progress >= 100;
}

// Picks the component; the Keshen wrapper recognises a light job's pages into one document.
void CS2PCScanProcessor::DoOCR(std::vector<std::wstring>& outputFiles)
{
    S2PC_METHOD_TRACE();
    if (!m_pXMLProtocol || !m_ResultFiles)
        return;
    std::wstring name = m_pXMLProtocol->GetOutputFileName(m_nProfileIdx);
    if (m_nScanEngineType == 1 && !m_ResultFiles->empty())
        name = m_ResultFiles->front().substr(0, m_ResultFiles->front().find(L'.'));
    S2PC_TRACE("CS2PCScanProcessor::DoOCR: strOutputFileName XX : %s", u8(name).c_str());

    S2PC_LOG(s2pclog::kInfo, "OCR - Phase 1");
    ComPtr<IKeshenOCRWrapper> keshen;
    if (m_bKeshenOcrSupport) {
        const HRESULT hr = CoCreateInstance(CLSID_KeshenOCRWrapper, nullptr, CLSCTX_ALL, keshen);
        if (FAILED(hr) || !keshen) {
            S2PC_TRACE("CS2PCScanProcessor::DoOCR: CoCreateInstance(CLSID_KeshenOCRWrapper) failed!, hr=%ld[0x%x]",
                       static_cast<long>(hr), static_cast<unsigned>(hr));
            S2PC_LOG(s2pclog::kInfo, "Keshen OCR: CoCreateInstance Failed!");
            return;
        }
        S2PC_LOG(s2pclog::kInfo, "Keshen OCR Installed.");
    } else {
        if (!Creatable(CLSID_ZeloOCR) && !Creatable(CLSID_ZeloOCRWrapper)) {
            S2PC_LOG(s2pclog::kInfo, "Start to OCR : Open fail");
            S2PC_TRACE("CS2PCScanProcessor::DoOCR: Start OCR Failed!");
            return;
        }
        // Only the Keshen wrapper recognises in this build: the pages are handed on as saved.
        S2PC_ERROR("CS2PCScanProcessor::DoOCR: no recognition; the pages are handed on");
        outputFiles = *m_ResultFiles;
        return;
    }
    if (m_nScanEngineType != 1) {
        // The script session's pages would need converting first, which this build does not do.
        S2PC_ERROR("CS2PCScanProcessor::DoOCR: script pages are not converted; the pages are handed on");
        outputFiles = *m_ResultFiles;
        return;
    }

    S2PC_TRACE("CS2PCScanProcessor::DoOCR: Start Phase 2!");
    const std::wstring dest = m_tcDestinationPath;
    for (const std::wstring& entry : *m_ResultFiles) {
        if (!IsReadableFile(dest + L"/" + entry))
            S2PC_ERROR("File open failed!");
        outputFiles.push_back(entry);
    }

    S2PC_LOG(s2pclog::kInfo, "OCR - Phase 3");
    const int format = m_pXMLProtocol->getOCRFormat(m_nProfileIdx);
    const int language = m_pXMLProtocol->getOCRLang(m_nProfileIdx);
    const std::wstring document = name + L"." + GetOCRFileExtension(format);
    const std::wstring out = dest + L"/" + document;
    const HRESULT set = keshen->SetOutputFilename(BSTR(out));
    S2PC_TRACE("CS2PCScanProcessor::DoOCR: m_keshenOcr->SetOutputFilename(%s) : %x\n", u8(out).c_str(),
               static_cast<unsigned>(set));
    std::vector<std::wstring> sources;
    for (const std::wstring& entry : outputFiles) {
        sources.push_back(dest + L"/" + entry);
        S2PC_TRACE("CS2PCScanProcessor::DoOCR: szSourceFiles.push_back(%s)\n", u8(sources.back()).c_str());
    }
    if (sources.empty())
        return;
    const LONG keshenFormat = Format_converter::KeshenFormat(format);
    const LONG keshenLanguage = Format_converter::KeshenLanguage(language);
    S2PC_TRACE("CS2PCScanProcessor::DoOCR: Keshen IRIS OCR : format(%d), lang(%d)\n", static_cast<int>(keshenFormat),
               static_cast<int>(keshenLanguage));

    std::atomic<bool> done{false};
    bool recognised = false;
    std::thread worker([&] {
        recognised = RunKeshen(keshen.get(), keshenFormat, keshenLanguage, sources);
        done = true;
    });
    // The program's windows keep being served while the worker runs.
    while (!done)
        plat::pumpMessagesAndEvents(50);
    worker.join();
    keshen.reset();

    if (!recognised) {
        // A failed recognition keeps the scan: the pages go on as they are, none is deleted.
        S2PC_ERROR("CS2PCScanProcessor::DoOCR: the recognition failed; the pages are handed on");
        return;
    }
    if (m_pXMLProtocol->getOCRDeleteSrc(m_nProfileIdx)) {
        for (const std::wstring& entry : outputFiles) {
            S2PC_TRACE("CS2PCScanProcessor::DoOCR: Delete OCR Src(%s)\n", u8(entry).c_str());
            std::error_code ec;
            fs::remove(fs::path(u8(dest + L"/" + entry)), ec);
        }
    }
    outputFiles = {document};
    S2PC_TRACE("return : outputFiles.size(%d)  \n", 1);
}
