// The halftone converter: 8-bit grey rows (one byte a pixel) into black and white by error
// diffusion with the Jarvis-Judice-Ninke kernel (mode 4, the only mode). The destination holds one
// RGB triple a pixel: a white pixel's three bytes become 255 and a black pixel's are left alone, so
// the destination starts zero-filled.
#pragma once

#include "converter.h"

#include <cstdint>
#include <memory>

class converterGrayToHT : public converter {
public:
    static constexpr std::int32_t kJarvisJudiceNinke = 4;

    ~converterGrayToHT() override;
    bool setGeometry(std::uint32_t width, std::uint32_t totalPixels, std::uint32_t& sourceBytes,
                     std::uint32_t& destinationPixels) override;
    void convert(const std::uint8_t* source, std::uint8_t* destination) override;
    bool allocateBuffers(std::uint32_t width) override;
    void freeBuffers() override;

    void setMode(std::int32_t mode) { m_mode = mode; }

private:
    // Unread error entries before and after each row.
    static constexpr std::uint32_t kMargin = 2;

    // One row by error diffusion into the error rows below it.
    void convertRow(const std::uint8_t* grey, std::uint8_t* rgb);

    std::int32_t m_mode = kJarvisJudiceNinke;
    std::uint32_t m_sourceRowLength = 0;
    std::uint32_t m_rowCount = 0;
    std::uint32_t m_destinationRowLength = 0;
    std::uint32_t m_width = 0;
    std::unique_ptr<std::int16_t[]> m_errors[4];
    std::uint32_t m_currentRow = 0;
    std::uint32_t m_sourceOffset = 0;
    std::uint32_t m_destinationOffset = 0;
};
