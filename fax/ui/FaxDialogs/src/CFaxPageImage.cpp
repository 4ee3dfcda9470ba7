// The preview's pages through libtiff.
#include "CFaxPageImage.h"

#include <imagecheck/ImageCheck.h>

#include <tiffio.h>

#include <algorithm>
#include <cstdint>

struct CFaxPageImage::TiffHandle {
    TIFF* tiff = nullptr;
    ~TiffHandle()
    {
        if (tiff)
            TIFFClose(tiff);
    }
};

namespace {

// Keeps libtiff's warnings and errors about a damaged file off the terminal.
void Silent(const char*, const char*, va_list) {}

} // namespace

std::unique_ptr<CFaxPageImage> CFaxPageImage::Load(const std::filesystem::path& file)
{
    std::error_code ec;
    if (!std::filesystem::is_regular_file(file, ec) || imagecheck::KindOf(file) != imagecheck::Kind::Tiff)
        return nullptr;
    const std::vector<imagecheck::Declared> pages = imagecheck::ReadTiffDirectories(file);
    TIFFSetWarningHandler(Silent);
    TIFFSetErrorHandler(Silent);
    std::unique_ptr<CFaxPageImage> image(new CFaxPageImage);
    image->tiff_ = std::make_unique<TiffHandle>();
    image->tiff_->tiff = TIFFOpen(file.c_str(), "rm");
    if (!image->tiff_->tiff)
        return nullptr;
    const int count = std::min<int>(TIFFNumberOfDirectories(image->tiff_->tiff), static_cast<int>(pages.size()));
    for (int i = 0; i < count; ++i) {
        image->sizes_.emplace_back(static_cast<int>(pages[i].width), static_cast<int>(pages[i].height));
        image->readable_.push_back(imagecheck::SizeFault(pages[i], imagecheck::WidenedBits(pages[i])).empty());
    }
    return image;
}

CFaxPageImage::~CFaxPageImage() = default;

bool CFaxPageImage::SelectPage(int page)
{
    ok_ = page >= 0 && page < PageCount() && TIFFSetDirectory(tiff_->tiff, static_cast<tdir_t>(page)) == 1;
    if (ok_)
        current_ = page;
    return ok_;
}

QSize CFaxPageImage::CurrentSize() const
{
    return current_ < PageCount() ? sizes_[current_] : QSize();
}

QImage CFaxPageImage::Decode()
{
    if (current_ >= PageCount() || !readable_[current_] || TIFFCurrentDirectory(tiff_->tiff) != static_cast<tdir_t>(current_)) {
        ok_ = false;
        return {};
    }
    const QSize size = sizes_[current_];
    QImage rgba(size, QImage::Format_RGBA8888);
    if (rgba.isNull()) {
        ok_ = false;
        return {};
    }
    // libtiff's RGBA pixels are R, G, B, A in memory, as the image's format lays them out.
    ok_ = TIFFReadRGBAImageOriented(tiff_->tiff, static_cast<std::uint32_t>(size.width()),
                                    static_cast<std::uint32_t>(size.height()),
                                    reinterpret_cast<std::uint32_t*>(rgba.bits()), ORIENTATION_TOPLEFT, 0) == 1;
    if (!ok_)
        return {};
    return rgba.convertToFormat(QImage::Format_RGB32);
}

QSize GetMaxPageSize(CFaxPageImage* image)
{
    if (!image)
        return {0, 0};
    int width = 0, height = 0;
    for (int page = 0; page < image->PageCount(); ++page) {
        if (!image->SelectPage(page))
            break;
        width = std::max(width, image->CurrentSize().width());
        height = std::max(height, image->CurrentSize().height());
    }
    if (image->PageCount() > 1)
        image->SelectPage(0);
    return {width, height};
}
