// A fax's pages as the preview shows them: a TIFF file read with libtiff, one page selected at a
// time and decoded into an image only when it is drawn. Each page's declared size is checked against
// the file's bytes and a bound on memory before it is decoded.
#pragma once

#include <QImage>
#include <QSize>

#include <filesystem>
#include <memory>
#include <vector>

class CFaxPageImage {
public:
    // The file's pages; null when it is missing or no TIFF libtiff can open.
    static std::unique_ptr<CFaxPageImage> Load(const std::filesystem::path& file);
    ~CFaxPageImage();
    CFaxPageImage(const CFaxPageImage&) = delete;
    CFaxPageImage& operator=(const CFaxPageImage&) = delete;

    int PageCount() const { return static_cast<int>(sizes_.size()); }
    // Makes the page current: false (the current page stays) when it cannot be selected.
    bool SelectPage(int page);
    int CurrentPage() const { return current_; }
    // The current page's size in pixels.
    QSize CurrentSize() const;
    // Whether the last operation on the image succeeded.
    bool LastOk() const { return ok_; }
    // The current page decoded; a null image when it cannot be.
    QImage Decode();

private:
    CFaxPageImage() = default;

    struct TiffHandle;
    std::unique_ptr<TiffHandle> tiff_;
    std::vector<QSize> sizes_;
    std::vector<bool> readable_;
    int current_ = 0;
    bool ok_ = true;
};

// The largest width and the largest height over the image's pages (0, 0 for no image); the first
// page is current again afterwards.
QSize GetMaxPageSize(CFaxPageImage* image);
