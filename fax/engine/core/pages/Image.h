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

    std::uint32_t FrameCount() const { return static_cast<std::uint32_t>(m_frames); }
    // The frame as a new 8-bit bitmap with its palette and resolution; E_FAIL for a frame that is
    // not 8-bit single-channel or does not decode.
    HRESULT LoadFrame(std::uint32_t index, std::unique_ptr<Bitmap>& out) const;

private:
    std::filesystem::path m_file;
    std::size_t m_frames = 0;
};

// The number of frames along the image's page dimension; 0 when it cannot be read.
std::uint32_t GetFrameCount(const Image& image);
