// Jarvis-Judice-Ninke error diffusion over three error rows (this row and the two below).
#include "converterGrayToHT.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <utility>

converterGrayToHT::~converterGrayToHT()
{
    freeBuffers();
}

// Four zeroed error rows of `width` entries (and two unread ones on either side, which take the
// shares that fall past the row's ends).
bool converterGrayToHT::allocateBuffers(std::uint32_t width)
{
    m_destinationRowLength = width;
    m_width = width;
    freeBuffers();
    for (auto& row : m_errors) {
        row.reset(new (std::nothrow) std::int16_t[std::size_t(width) + 2 * kMargin]());
        if (!row) {
            freeBuffers();
            return false;
        }
    }
    return true;
}

// Whole rows of `width` only.
bool converterGrayToHT::setGeometry(std::uint32_t width, std::uint32_t totalPixels,
                                    std::uint32_t& sourceBytes, std::uint32_t& destinationPixels)
{
    m_sourceRowLength = width;
    const std::uint32_t rows = width == 0 ? 0 : totalPixels / width;
    m_rowCount = rows;
    if (rows == 0)
        return false;
    m_destinationRowLength = width;
    sourceBytes = destinationPixels = width * rows;
    return true;
}

// Every row from the top, the error rows moving down one row each time (mode 4 only).
void converterGrayToHT::convert(const std::uint8_t* source, std::uint8_t* destination)
{
    if (m_mode != kJarvisJudiceNinke || m_rowCount == 0 || !m_errors[0] || m_width == 0)
        return;
    m_sourceOffset = 0;
    m_destinationOffset = 0;
    for (m_currentRow = 0; m_currentRow < m_rowCount; ++m_currentRow) {
        // E0 <- E1, E1 <- E2, E2 <- 0 (the old E0 becomes the new E2).
        std::swap(m_errors[0], m_errors[1]);
        std::swap(m_errors[1], m_errors[2]);
        std::memset(m_errors[2].get(), 0, sizeof(std::int16_t) * (m_width + 2 * kMargin));
        convertRow(source + m_sourceOffset, destination + m_destinationOffset);
        m_sourceOffset += m_sourceRowLength;
        m_destinationOffset += m_destinationRowLength * 3;
    }
}

// A pixel below 16 is black and leaves no error; above 128 (clipped to 255) it is white, else black.
// Black counts as level 16 and white as 255, and the error is taken against the level the pixel
// got; 7/48 and 5/48 of it go to the next two pixels of the row, 3, 5, 7, 5, 3 and 1, 3, 5, 3, 1
// forty-eighths to the two rows below.
void converterGrayToHT::convertRow(const std::uint8_t* grey, std::uint8_t* rgb)
{
    std::int16_t* e0 = m_errors[0].get() + kMargin;
    std::int16_t* e1 = m_errors[1].get() + kMargin;
    std::int16_t* e2 = m_errors[2].get() + kMargin;
    const std::int32_t w = static_cast<std::int32_t>(m_width);
    std::int32_t carry = 0, previous = 0;
    for (std::int32_t x = 0; x < w; ++x) {
        std::int32_t v = static_cast<std::int16_t>(grey[x] + e0[x] + carry);
        bool white = false;
        if (v < 16) {
            v = 16;
        } else {
            v = std::min(v, 255);
            white = v > 128;
        }
        const std::int32_t d = white ? v - 255 : v - 16;
        const std::int32_t q7 = 7 * d / 48, q5 = 5 * d / 48, q3 = 3 * d / 48, q1 = d / 48;
        e1[x - 2] = static_cast<std::int16_t>(e1[x - 2] + q3);
        e1[x - 1] = static_cast<std::int16_t>(e1[x - 1] + q5);
        e1[x] = static_cast<std::int16_t>(e1[x] + q7);
        e1[x + 1] = static_cast<std::int16_t>(e1[x + 1] + q5);
        e1[x + 2] = static_cast<std::int16_t>(e1[x + 2] + q3);
        e2[x - 2] = static_cast<std::int16_t>(e2[x - 2] + q1);
        e2[x - 1] = static_cast<std::int16_t>(e2[x - 1] + q3);
        e2[x] = static_cast<std::int16_t>(e2[x] + q5);
        e2[x + 1] = static_cast<std::int16_t>(e2[x + 1] + q3);
        e2[x + 2] = static_cast<std::int16_t>(e2[x + 2] + q1);
        carry = q7 + previous;
        previous = q5;
        if (white)
            std::memset(rgb + 3 * x, 255, 3);
    }
}

// The four error rows go.
void converterGrayToHT::freeBuffers()
{
    for (auto& row : m_errors)
        row.reset();
}
