// One PDF from page images taken as they are: JPEG data goes in as DCTDecode and a CCITT group 4
// TIFF page (one strip) as CCITTFaxDecode, without re-encoding, each image filling a page box of
// the given points unless the page has a size of its own.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace pdfpages {

struct JpegPage {
    std::string data; // the whole JPEG file
    int width = 0, height = 0, components = 0;
    // The page box in points when the page has its own size (an image sized by its resolution);
    // 0 takes the writer's.
    double widthPoints = 0, heightPoints = 0;
};

struct FaxPage {
    std::string data; // the G4 strip
    int width = 0, height = 0;
    bool blackIs1 = false; // photometric min-is-black
    // The page box in points when the page has its own size (a fax page sized by its resolution);
    // 0 takes the writer's.
    double widthPoints = 0, heightPoints = 0;
};

class PdfPageWriter {
public:
    // Pages of w by h points.
    PdfPageWriter(int widthPoints, int heightPoints) : width_(widthPoints), height_(heightPoints) {}
    void addJpeg(JpegPage page);
    void addFax(FaxPage page);
    // Writes the document; false (with why) when nothing could be written.
    bool write(const std::string& path, std::string& why) const;
    std::size_t pages() const { return pages_.size(); }

private:
    struct Page {
        bool jpeg;
        JpegPage j;
        FaxPage f;
    };
    int width_, height_;
    std::vector<Page> pages_;
};

// Writes the bytes as the file, brought to disk and its size read back; false (with why, and no file
// left) on any failed or short write.
bool writeWhole(const std::string& path, std::string_view bytes, std::string& why);
// The pages of a PDF file as read back; -1 when it does not read as a PDF.
int documentPages(const std::string& path);
// The page count a written PDF records, read back from the file with its cross-reference table and
// trailer; -1 when it does not read as a PDF without repair (a file cut short or damaged).
int writtenDocumentPages(const std::string& path);

// Reads a JPEG file's size and components from its frame header; false when it is no 8-bit grey or
// colour JPEG, or does not decode whole.
bool readJpeg(const std::string& path, JpegPage& page);
// Reads the strips of a group 4 TIFF of one-strip pages, one page per directory, each sized by its
// resolution when the directory gives one; false (and no pages) for any other TIFF, and for one with a page
// larger than the largest fax page, which `refused` (when given) then names ("page N declares W x H pixels").
bool readFaxTiff(const std::string& path, std::vector<FaxPage>& pages, std::string* refused = nullptr);

// readFaxTiff's reading of a plain fax page's bytes (imagecheck::ReadPlainFaxPage), which saves
// libtiff's set-up of a directory: `other` for any other file, which libtiff reads
// (readFaxTiffByLibtiff); `tooLarge` for a page larger than the largest fax page, `fault` naming it.
enum class QuickRead { page, tooLarge, other };
QuickRead readOneStripFaxPage(std::string_view bytes, FaxPage& page, std::string& fault);
bool readFaxTiffByLibtiff(const std::string& path, std::vector<FaxPage>& pages,
                          std::string* refused = nullptr);

} // namespace pdfpages
