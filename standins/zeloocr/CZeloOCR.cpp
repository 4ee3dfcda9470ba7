// The Zelo OCR component's codes, its run over the pages and its automation members.
#include "CZeloOCR.h"

#include "ocrcore/OcrDocument.h"
#include "plat/text.h"
#include "plat/trace.h"

#include <tesseract/baseapi.h>

#include <algorithm>
#include <array>
#include <utility>

namespace fs = std::filesystem;

// The languages the Keshen engine gives the same profile codes, so that a profile recognises the
// same language by either component; the gaps are languages with no Tesseract name here.
std::string zeloOcrLanguage(LONG code)
{
    static const std::array<std::pair<LONG, const char*>, 23> table{{
        {0, "eng"},  {1, "por"},  {2, "nor"},  {3, "swe"},  {4, "spa"},   {5, "eng"},
        {6, "slk"},  {7, "rus"},  {8, "tur"},  {9, "pol"},  {10, "ces"},  {11, "hun"},
        {16, "ron"}, {17, "est"}, {24, "ell"}, {25, "lit"}, {31, "slv"},  {32, "cat"},
        {47, "fra"}, {48, "ita"}, {49, "nld"}, {50, "fin"}, {104, "hrv"},
    }};
    for (const auto& [c, name] : table)
        if (c == code)
            return name;
    return {};
}

std::optional<ocrcore::DocumentKind> zeloOcrDocumentKind(LONG format)
{
    switch (format) {
    case 3:
    case 5:
        return ocrcore::DocumentKind::Text;
    case 0:
    case 1:
    case 2:
        return ocrcore::DocumentKind::Rtf;
    case 12:
    case 13:
    case 14:
        return ocrcore::DocumentKind::Hocr;
    case 21:
        return ocrcore::DocumentKind::Csv;
    case 15:
        return ocrcore::DocumentKind::Pdf;
    default:
        return std::nullopt; // the word-processor formats and the rest
    }
}

CZeloOCR::CZeloOCR() : m_moduleLock(zeloOcrModule()) {}

// A run still going is stopped and waited for.
CZeloOCR::~CZeloOCR()
{
    m_cancel = true;
    if (m_thread.joinable())
        m_thread.join();
}

bool CZeloOCR::ReapWorker()
{
    if (m_running)
        return false;
    if (m_thread.joinable())
        m_thread.join();
    return true;
}

// The language's recogniser is made here, so a run starts only with its data present.
HRESULT CZeloOCR::InitIRIS(LONG format, LONG language)
{
    std::lock_guard lock(m_lock);
    if (!ReapWorker())
        return E_FAIL;
    const std::optional<ocrcore::DocumentKind> kind = zeloOcrDocumentKind(format);
    const std::string name = zeloOcrLanguage(language);
    if (!kind || name.empty()) {
        plat::tracef("CZeloOCR::InitIRIS: format %ld or language %ld not served", static_cast<long>(format),
                     static_cast<long>(language));
        return E_INVALIDARG;
    }
    if (!m_api || m_language != name) {
        const fs::path data = ocrcore::systemTessdata();
        if (!fs::exists(data / (name + ".traineddata")))
            return E_FAIL;
        ocrcore::useOneRecognitionThread();
        auto api = std::make_unique<tesseract::TessBaseAPI>();
        if (api->Init(data.c_str(), name.c_str()) != 0)
            return E_FAIL;
        m_api = std::move(api);
        m_language = name;
    }
    m_kind = static_cast<int>(*kind);
    return S_OK;
}

HRESULT CZeloOCR::SetOutputFilename(const BSTR& fileName)
{
    std::lock_guard lock(m_lock);
    if (m_running)
        return E_FAIL;
    m_output = fs::path(plat::toUtf8(fileName.str()));
    return S_OK;
}

HRESULT CZeloOCR::StartOCR(LONG count, SAFEARRAY** files)
{
    std::lock_guard lock(m_lock);
    if (!ReapWorker() || !m_api || m_kind < 0 || m_output.empty())
        return E_FAIL;
    const SAFEARRAY* array = files ? *files : nullptr;
    if (count < 1 || !array || array->vartype() != VT_BSTR || static_cast<ULONG>(count) > array->size())
        return E_INVALIDARG;
    std::vector<fs::path> pages;
    for (LONG i = 0; i < count; ++i) {
        VARIANT item;
        if (FAILED(array->getElement(array->lowerBound() + i, item)))
            return E_INVALIDARG;
        pages.emplace_back(plat::toUtf8(item.bstrVal.str()));
    }
    m_progress = 0;
    m_result = S_OK;
    m_cancel = false;
    m_running = true;
    m_thread = std::thread([this, pages = std::move(pages), output = m_output]() mutable {
        Run(std::move(pages), std::move(output));
        m_running = false;
    });
    return S_OK;
}

// Below 100 while the run goes on; 100 and the run's result once it is over.
HRESULT CZeloOCR::GetProgress(LONG* progress)
{
    if (!progress)
        return E_POINTER;
    if (m_running) {
        *progress = std::min<LONG>(m_progress.load(), 99);
        return S_OK;
    }
    *progress = 100;
    return m_result.load();
}

void CZeloOCR::Run(std::vector<fs::path> pages, fs::path output)
{
    ocrcore::useOneRecognitionThread();
    ocrcore::OcrDocument document(*m_api, static_cast<ocrcore::DocumentKind>(m_kind), output,
                                  ocrcore::systemTessdata());
    for (std::size_t i = 0; i < pages.size(); ++i) {
        const auto status = document.addPage(pages[i], {}, i, pages.size(), &m_progress, &m_cancel);
        if (status != ocrcore::OcrDocument::Status::Ok) {
            plat::tracef("CZeloOCR: page %s not recognised (%d)", pages[i].c_str(), static_cast<int>(status));
            m_result = status == ocrcore::OcrDocument::Status::Cancelled ? HRESULT(0x80004004) : E_FAIL;
            return;
        }
    }
    m_result = document.finish() ? S_OK : E_FAIL;
}

HRESULT CZeloOCR::InvokeMember(const plat::com::MemberInfo& member, const plat::com::DispatchArgs& args,
                               VARIANT* result)
{
    switch (member.id) {
    case 1:
        return InitIRIS(args.number(0), args.number(1));
    case 2:
        return SetOutputFilename(args.text(0));
    case 4: {
        LONG progress = 0;
        const HRESULT hr = GetProgress(&progress);
        if (result)
            *result = VARIANT(progress);
        return hr;
    }
    default:
        return DISP_E_TYPEMISMATCH; // the page array only by early binding
    }
}
