// Pages into one document: whole-page or zone-limited recognition, the renderers for PDF and hOCR,
// and the engine's own writers for text, RTF and CSV.
#include "ocrcore/OcrDocument.h"

#include "OcrWriters.h"

#include <leptonica/allheaders.h>
#include <tesseract/baseapi.h>
#include <tesseract/ocrclass.h>
#include <tesseract/renderer.h>

#include <algorithm>
#include <fstream>
#include <system_error>

namespace fs = std::filesystem;

// The OpenMP runtime Tesseract runs its parallel parts on.
extern "C" void omp_set_max_active_levels(int levels);

namespace ocrcore {

namespace {

// Writes the bytes to the path through a file beside it, so no half document is left.
bool writeWhole(const fs::path& path, const std::string& bytes)
{
    const fs::path part = path.string() + ".part";
    {
        std::ofstream out(part, std::ios::binary | std::ios::trunc);
        if (!out || !out.write(bytes.data(), static_cast<std::streamsize>(bytes.size())).flush()) {
            std::error_code ec;
            fs::remove(part, ec);
            return false;
        }
    }
    std::error_code ec;
    fs::rename(part, path, ec);
    return !ec;
}

// The share of one page in a job, for the monitor's callbacks.
struct PageHook {
    std::atomic<std::int16_t>* progress;
    const std::atomic<bool>* cancel;
    std::size_t index, count;
};

// A white page of the image's size carrying only what lies inside the zones.
Pix* onlyZones(Pix* image, const std::vector<Zone>& zones)
{
    Pix* rgb = pixConvertTo32(image);
    if (!rgb)
        return nullptr;
    Pix* page = pixCreateTemplate(rgb);
    if (page) {
        pixSetAll(page);
        for (const Zone& z : zones)
            if (z.width > 0 && z.height > 0)
                pixRasterop(page, z.left, z.top, z.width, z.height, PIX_SRC, rgb, z.left, z.top);
    }
    pixDestroy(&rgb);
    return page;
}

} // namespace

// No parallel region the calling thread starts runs on more than one thread.
void useOneRecognitionThread()
{
    omp_set_max_active_levels(0);
}

fs::path systemTessdata()
{
    return "/usr/share/tesseract-ocr/5/tessdata";
}

// Any "*.traineddata" file in the folder.
bool holdsLanguageData(const fs::path& dir)
{
    std::error_code ec;
    for (fs::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec))
        if (it->path().extension() == ".traineddata")
            return true;
    return false;
}

// PDF and hOCR go through Tesseract's renderers into a file beside the output.
OcrDocument::OcrDocument(tesseract::TessBaseAPI& api, DocumentKind kind, fs::path output,
                         const fs::path& tessdata, int jpegQuality)
    : m_api(api), m_kind(kind), m_output(std::move(output)), m_csv(csvHeader())
{
    useOneRecognitionThread();
    const std::string partBase = m_output.string() + ".part";
    if (kind == DocumentKind::Pdf) {
        m_api.SetVariable("jpg_quality", std::to_string(std::clamp(jpegQuality, 1, 100)).c_str());
        m_renderer = std::make_unique<tesseract::TessPDFRenderer>(partBase.c_str(), tessdata.c_str(), false);
        m_rendered = partBase + ".pdf";
    } else if (kind == DocumentKind::Hocr) {
        m_renderer = std::make_unique<tesseract::TessHOcrRenderer>(partBase.c_str());
        m_rendered = partBase + ".hocr";
    }
    if (m_renderer && (!m_renderer->happy() || !m_renderer->BeginDocument("OCR")))
        m_failed = true;
}

OcrDocument::~OcrDocument()
{
    if (!m_finished)
        discard();
}

void OcrDocument::discard()
{
    m_renderer.reset();
    std::error_code ec;
    if (!m_rendered.empty())
        fs::remove(m_rendered, ec);
}

// Reads the image, recognises it with the monitor and hands the result to the document.
OcrDocument::Status OcrDocument::addPage(const fs::path& image, const std::vector<Zone>& zones,
                                         std::size_t index, std::size_t count,
                                         std::atomic<std::int16_t>* progress, const std::atomic<bool>* cancel)
{
    if (m_failed)
        return Status::CannotWrite;
    Pix* read = pixRead(image.c_str());
    if (!read)
        return Status::BadImage;
    Pix* pix = zones.empty() ? pixClone(read) : onlyZones(read, zones);
    pixDestroy(&read);
    if (!pix)
        return Status::BadImage;
    if (pixGetXRes(pix) <= 0)
        pixSetResolution(pix, 300, 300);
    m_api.SetInputName(image.c_str());
    m_api.SetImage(pix);
    m_api.SetInputImage(pixClone(pix)); // the recogniser keeps the image it is given
    m_api.SetSourceResolution(pixGetXRes(pix));

    PageHook hook{progress, cancel, index, std::max<std::size_t>(count, 1)};
    tesseract::ETEXT_DESC monitor;
    monitor.cancel_this = &hook;
    monitor.cancel = [](void* h, int) {
        const auto* c = static_cast<PageHook*>(h)->cancel;
        return c && c->load();
    };
    monitor.progress_callback2 = [](tesseract::ETEXT_DESC* m, int, int, int, int) {
        const auto* h = static_cast<PageHook*>(m->cancel_this);
        if (h->progress)
            h->progress->store(static_cast<std::int16_t>(std::min<std::size_t>(
                (h->index * 100 + static_cast<std::size_t>(m->progress)) / h->count, 99)));
        return true;
    };
    const bool recognised = m_api.Recognize(&monitor) == 0;
    const bool cancelled = cancel && cancel->load();
    Status status = Status::Ok;
    if (cancelled)
        status = Status::Cancelled;
    else if (!recognised)
        status = Status::RecognitionFailed;
    else if (m_renderer)
        status = m_renderer->AddImage(&m_api) ? Status::Ok : Status::CannotWrite;
    else if (m_kind == DocumentKind::Csv)
        m_csv += csvWordRows(m_api, ++m_pages);
    else {
        std::unique_ptr<char[]> text(m_api.GetUTF8Text());
        m_texts.emplace_back(text ? text.get() : "");
    }
    m_api.Clear();
    pixDestroy(&pix);
    if (status != Status::Ok)
        m_failed = true;
    return status;
}

// The renderer's end, or the engine's own writer.
bool OcrDocument::finish()
{
    if (m_failed)
        return false;
    bool written = true;
    if (m_renderer) {
        written = m_renderer->EndDocument();
        m_renderer.reset();
        std::error_code ec;
        if (written)
            fs::rename(m_rendered, m_output, ec);
        written = written && !ec;
    } else if (m_kind == DocumentKind::Csv) {
        written = writeWhole(m_output, m_csv);
    } else if (m_kind == DocumentKind::Rtf) {
        written = writeWhole(m_output, rtfDocument(m_texts));
    } else {
        std::string all;
        for (std::size_t i = 0; i < m_texts.size(); ++i)
            all += (i ? "\f" : "") + m_texts[i];
        written = writeWhole(m_output, all);
    }
    m_finished = written;
    if (!written)
        discard();
    return written;
}

} // namespace ocrcore
