// One OCR output document over Tesseract: pages read by Leptonica go in one after the other,
// each recognised whole or only inside its zones, with progress and cancel through Tesseract's
// monitor; the document is written only when every page went in.
#pragma once

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace tesseract {
class TessBaseAPI;
class TessResultRenderer;
} // namespace tesseract

namespace ocrcore {

enum class DocumentKind { Text, Rtf, Csv, Pdf, Hocr };

// A rectangle of a page, in pixels.
struct Zone {
    int left = 0, top = 0, width = 0, height = 0;
};

// Makes Tesseract recognise on the calling thread alone: its worker threads spin while they wait,
// which costs a loaded machine many times the work. Called on each thread that recognises.
void useOneRecognitionThread();
// The folder of the system's Tesseract language data.
std::filesystem::path systemTessdata();
// Whether the folder holds any language data.
bool holdsLanguageData(const std::filesystem::path& dir);

class OcrDocument {
public:
    enum class Status { Ok, BadImage, Cancelled, RecognitionFailed, CannotWrite };

    // A document of the kind at the path; jpegQuality is that of the page images of a PDF.
    OcrDocument(tesseract::TessBaseAPI& api, DocumentKind kind, std::filesystem::path output,
                const std::filesystem::path& tessdata, int jpegQuality = 75);
    // Leaves nothing behind when the document was not finished.
    ~OcrDocument();
    OcrDocument(const OcrDocument&) = delete;
    OcrDocument& operator=(const OcrDocument&) = delete;

    // Recognises the page at the path (only inside the zones when any are given). Progress of the
    // page goes to *progress as its share of a job of `count` pages, of which it is number `index`;
    // *cancel stops the recognition.
    Status addPage(const std::filesystem::path& image, const std::vector<Zone>& zones, std::size_t index,
                   std::size_t count, std::atomic<std::int16_t>* progress, const std::atomic<bool>* cancel);
    // Writes the document; false when it could not be written.
    bool finish();

private:
    // Removes what was written so far.
    void discard();

    tesseract::TessBaseAPI& m_api;
    DocumentKind m_kind;
    std::filesystem::path m_output;
    std::string m_rendered; // the renderer's own file, renamed to the output at the end
    std::unique_ptr<tesseract::TessResultRenderer> m_renderer;
    bool m_failed = false;
    bool m_finished = false;
    std::vector<std::string> m_texts;
    std::string m_csv;
    int m_pages = 0;
};

} // namespace ocrcore
