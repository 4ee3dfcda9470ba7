// The engine context's language and its job over the pages.
#include "LunetContext.h"

#include "LunetLanguages.h"
#include "ocrcore/OcrDocument.h"

#include <chrono>
#include <cstdlib>
#include <thread>

namespace fs = std::filesystem;

// "word=<n>", "job=fail", "job=slow:<ms>", parted by ";".
LunetTestSetting LunetTestSetting::current()
{
    LunetTestSetting s;
    const char* env = std::getenv("LUNET_TEST");
    const std::string text = env ? env : "";
    std::size_t at = 0;
    while (at <= text.size()) {
        const std::size_t end = std::min(text.find(';', at), text.size());
        const std::string item = text.substr(at, end - at);
        if (item.rfind("word=", 0) == 0)
            s.wordResult = std::atoi(item.c_str() + 5);
        else if (item == "job=fail")
            s.failJobs = true;
        else if (item.rfind("job=slow:", 0) == 0)
            s.slowMs = static_cast<unsigned>(std::atoi(item.c_str() + 9));
        at = end + 1;
    }
    return s;
}

// The given folder, the one LUNET_TESSDATA names, or the system's.
fs::path LunetContext::findLanguageData(const fs::path& given)
{
    if (!given.empty() && ocrcore::holdsLanguageData(given))
        return given;
    const char* env = std::getenv("LUNET_TESSDATA");
    const fs::path other = env ? fs::path(env) : ocrcore::systemTessdata();
    return ocrcore::holdsLanguageData(other) ? other : fs::path();
}

// A recogniser for the language; the code must be in the table and its data present.
std::int32_t LunetContext::setLanguage(std::int32_t code)
{
    const std::string name = tesseractLanguage(code);
    if (name.empty())
        return kLunetUnknownLanguage;
    std::unique_lock lock(m_jobLock, std::try_to_lock);
    if (!lock)
        return kLunetBusy;
    m_cancel = false;
    if (m_api && name == m_language)
        return kLunetOk;
    if (!fs::exists(m_tessdata / (name + ".traineddata")))
        return kLunetNoLanguageData;
    ocrcore::useOneRecognitionThread();
    auto api = std::make_unique<tesseract::TessBaseAPI>();
    if (api->Init(m_tessdata.c_str(), name.c_str()) != 0)
        return kLunetNoLanguageData;
    m_api = std::move(api);
    m_language = name;
    return kLunetOk;
}

// Reads, recognises and writes; a cancelled or failed job leaves no document.
std::int32_t LunetContext::process(const std::vector<fs::path>& pages, const fs::path& output,
                                   const LunetOutputFormat& format)
{
    std::unique_lock lock(m_jobLock, std::try_to_lock);
    if (!lock)
        return kLunetBusy;
    // A cancel asked for before the job began counts for it; none outlives it.
    struct CancelReset {
        std::atomic<bool>& flag;
        ~CancelReset() { flag = false; }
    } reset{m_cancel};
    m_progress = 0;
    if (!m_api)
        return kLunetBadContext;
    if (pages.empty() || output.empty())
        return kLunetBadArgument;
    const LunetTestSetting test = LunetTestSetting::current();
    for (unsigned waited = 0; waited < test.slowMs && !m_cancel; waited += 10)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    if (m_cancel)
        return kLunetCancelled;
    if (test.failJobs)
        return kLunetJobFailed;

    ocrcore::DocumentKind kind;
    switch (format.format) {
    case kLunetFormatPdf:
        kind = ocrcore::DocumentKind::Pdf;
        break;
    case kLunetFormatHtml:
        kind = ocrcore::DocumentKind::Hocr;
        break;
    case kLunetFormatRtf:
        kind = ocrcore::DocumentKind::Rtf;
        break;
    case kLunetFormatCsv:
        kind = ocrcore::DocumentKind::Csv;
        break;
    case kLunetFormatNone:
    case kLunetFormatText:
    case kLunetFormatText2:
        kind = ocrcore::DocumentKind::Text;
        break;
    default:
        return kLunetUnsupportedFormat;
    }
    ocrcore::OcrDocument document(*m_api, kind, output, m_tessdata, format.jpegQuality);
    for (std::size_t i = 0; i < pages.size(); ++i) {
        switch (document.addPage(pages[i], {}, i, pages.size(), &m_progress, &m_cancel)) {
        case ocrcore::OcrDocument::Status::Ok:
            break;
        case ocrcore::OcrDocument::Status::BadImage:
            return kLunetBadImage;
        case ocrcore::OcrDocument::Status::Cancelled:
            return kLunetCancelled;
        case ocrcore::OcrDocument::Status::RecognitionFailed:
            return kLunetRecognitionFailed;
        case ocrcore::OcrDocument::Status::CannotWrite:
            return kLunetCannotWrite;
        }
    }
    if (!document.finish())
        return kLunetCannotWrite;
    m_progress = 100;
    return kLunetOk;
}
