// The walk over a GIF stream's blocks that counts its frames and cuts each frame out as a GIF of
// its own (header, logical screen descriptor, global colour table, the frame's blocks, a trailer).
// Every length is checked against the data, so a cut-off or forged stream ends the walk.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

class GifWalk {
public:
    // Block kinds by their first byte and, for 0x21, its label.
    enum BlockKind {
        Other = 0,
        Application = 1,
        Comment = 2,
        GraphicControl = 3,
        PlainText = 4,
        Image = 5,
        Trailer = 6
    };

    // One frame cut out of the stream.
    struct Frame {
        std::string gif;                // a whole one-frame GIF
        std::uint32_t delay = 0;        // hundredths of a second; 0xFFFFFFFF without a control extension
        std::uint32_t disposal = 0;     // 0 none, 1 keep, 2 background, 3 previous
        std::int32_t left = 0, top = 0; // within the picture
        std::int32_t width = 0, height = 0;
    };

    static constexpr std::uint32_t kNoDelay = 0xFFFFFFFF;

    // Reads the header and the logical screen descriptor; IsGif() tells whether they were whole.
    explicit GifWalk(std::string_view data);

    bool IsGif() const { return gif_; }
    int Width() const { return width_; }
    int Height() const { return height_; }
    std::size_t ColorTableSize() const { return colorTable_; }

    // Goes back to the first block.
    void Rewind();
    // Advances past the next frame; false when there is none.
    bool SkipFrame();
    // Cuts the next frame; false when there is none.
    bool CutFrame(Frame& frame);
    // The frames from the first block on.
    int CountFrames();

    // The kind of the block at the offset, and its length (0 when it cannot be had).
    BlockKind KindAt(std::size_t at) const;
    std::size_t LengthAt(std::size_t at) const;

private:
    // Skips the block at the parse offset; false when its length is 0 or passes the data.
    bool SkipBlock();
    // Skips blocks until one of graphic control, image, plain text, other or trailer.
    bool SkipToFrameBlock();
    // Skips blocks after a control extension up to an image or plain text; false on other or trailer.
    bool SkipToImageBlock();
    // The length of a run of data sub-blocks at the offset, its zero byte included; 0 when cut off.
    std::size_t SubBlocksAt(std::size_t at) const;
    // A 16-bit little-endian field.
    unsigned Word(std::size_t at) const;

    std::string_view data_;
    bool gif_ = false;
    int width_ = 0, height_ = 0;
    std::size_t colorTable_ = 0;
    std::size_t first_ = 0;
    std::size_t offset_ = 0;
};
