// A multi-page image file read back frame by frame: the fax image files (8-bit grey or palette
// TIFF pages). What a file declares is checked before anything is allocated for it.
#pragma once

#include "Bitmap.h"

#include <filesystem>
#include <memory>
#include <vector>

class Image {
public:
    // The image in the file; null when it is no TIFF or declares pages it cannot hold.
    static std::unique_ptr<Image> FromFile(const std::filesystem::path& file);

    std::uint32_t FrameCount() const { return static_cast<std::uint32_t>(m_widths.size()); }
    // The frame's width as the file declares it; 0 past the last frame.
    std::uint32_t FrameWidth(std::uint32_t index) const
    {
        return index < m_widths.size() ? m_widths[index] : 0;
    }
    // The frame as a new 8-bit bitmap with its palette and resolution; E_FAIL for a frame that is
    // not 8-bit single-channel or does not decode.
    HRESULT LoadFrame(std::uint32_t index, std::unique_ptr<Bitmap>& out) const;

private:
    std::filesystem::path m_file;
    std::vector<std::uint32_t> m_widths;
};

// The number of frames along the image's page dimension; 0 when it cannot be read.
std::uint32_t GetFrameCount(const Image& image);
