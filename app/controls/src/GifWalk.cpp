#include "controls/GifWalk.h"

namespace {

// The size of a colour table flagged in a packed byte: 3 x 2^(n+1), or 0 when not flagged.
std::size_t tableSize(unsigned char packed)
{
    return (packed & 0x80) != 0 ? 3u * (2u << (packed & 7)) : 0;
}

} // namespace

GifWalk::GifWalk(std::string_view data) : data_(data)
{
    if (data_.size() < 13 || data_.substr(0, 3) != "GIF")
        return;
    width_ = static_cast<int>(Word(6));
    height_ = static_cast<int>(Word(8));
    colorTable_ = tableSize(static_cast<unsigned char>(data_[10]));
    first_ = 13 + colorTable_;
    if (first_ > data_.size())
        return;
    gif_ = true;
    offset_ = first_;
}

// Back to the first block.
void GifWalk::Rewind()
{
    offset_ = first_;
}

// A 16-bit little-endian field; 0 past the data.
unsigned GifWalk::Word(std::size_t at) const
{
    if (at + 2 > data_.size())
        return 0;
    return static_cast<unsigned char>(data_[at]) | (static_cast<unsigned char>(data_[at + 1]) << 8);
}

// The block kind at the offset.
GifWalk::BlockKind GifWalk::KindAt(std::size_t at) const
{
    if (at >= data_.size())
        return Other;
    switch (static_cast<unsigned char>(data_[at])) {
    case 0x2C:
        return Image;
    case 0x3B:
        return Trailer;
    case 0x21:
        break;
    default:
        return Other;
    }
    if (at + 1 >= data_.size())
        return Other;
    switch (static_cast<unsigned char>(data_[at + 1])) {
    case 0xFF:
        return Application;
    case 0xFE:
        return Comment;
    case 0xF9:
        return GraphicControl;
    case 0x01:
        return PlainText;
    default:
        return Other;
    }
}

// The length of a sub-block run, bounded by the data.
std::size_t GifWalk::SubBlocksAt(std::size_t at) const
{
    std::size_t length = 0;
    for (;;) {
        if (at + length >= data_.size())
            return 0;
        std::size_t size = static_cast<unsigned char>(data_[at + length]);
        length += size + 1;
        if (size == 0)
            return length;
    }
}

// The length of the block at the offset; 0 when it is of no known kind or cut off.
std::size_t GifWalk::LengthAt(std::size_t at) const
{
    auto withRun = [&](std::size_t head) -> std::size_t {
        std::size_t run = SubBlocksAt(at + head);
        return run == 0 ? 0 : head + run;
    };
    switch (KindAt(at)) {
    case Application:
        return withRun(14);
    case Comment:
        return withRun(2);
    case GraphicControl:
        return 8;
    case PlainText:
        return withRun(15);
    case Image: {
        if (at + 10 > data_.size())
            return 0;
        return withRun(11 + tableSize(static_cast<unsigned char>(data_[at + 9])));
    }
    case Trailer:
        return 1;
    default:
        return 0;
    }
}

// Skips one block.
bool GifWalk::SkipBlock()
{
    std::size_t length = LengthAt(offset_);
    if (length < 1 || offset_ + length > data_.size())
        return false;
    offset_ += length;
    return true;
}

// Skips the application and comment blocks before a frame's first block.
bool GifWalk::SkipToFrameBlock()
{
    for (;;) {
        BlockKind k = KindAt(offset_);
        if (k == GraphicControl || k == Image || k == PlainText || k == Other || k == Trailer)
            return k != Other && k != Trailer;
        if (!SkipBlock())
            return false;
    }
}

// Skips the blocks after a graphic control extension up to the frame's image or plain text.
bool GifWalk::SkipToImageBlock()
{
    for (;;) {
        BlockKind k = KindAt(offset_);
        if (k == Image || k == PlainText)
            return true;
        if (k == Other || k == Trailer || !SkipBlock())
            return false;
    }
}

// Advances past the next frame.
bool GifWalk::SkipFrame()
{
    if (!gif_ || !SkipToFrameBlock())
        return false;
    if (KindAt(offset_) != GraphicControl)
        return SkipBlock();
    if (!SkipBlock() || !SkipToImageBlock())
        return false;
    return SkipBlock();
}

// Counts the frames from the first block.
int GifWalk::CountFrames()
{
    Rewind();
    int n = 0;
    while (SkipFrame())
        ++n;
    return n;
}

// Cuts the next frame: the header part, the frame's blocks and a trailer.
bool GifWalk::CutFrame(Frame& frame)
{
    if (!gif_ || !SkipToFrameBlock())
        return false;
    frame = Frame();
    const std::size_t start = offset_;
    frame.delay = kNoDelay;
    if (KindAt(offset_) == GraphicControl) {
        if (offset_ + 8 > data_.size())
            return false;
        frame.delay = Word(offset_ + 4);
        frame.disposal = (static_cast<unsigned char>(data_[offset_ + 3]) & 0x1C) >> 2;
        if (!SkipBlock() || !SkipToImageBlock())
            return false;
    }
    if (KindAt(offset_) == Image) {
        frame.left = static_cast<std::int32_t>(Word(offset_ + 1));
        frame.top = static_cast<std::int32_t>(Word(offset_ + 3));
        frame.width = static_cast<std::int32_t>(Word(offset_ + 5));
        frame.height = static_cast<std::int32_t>(Word(offset_ + 7));
    } else {
        // A plain text frame covers the picture.
        frame.width = width_;
        frame.height = height_;
    }
    if (!SkipBlock())
        return false;
    frame.gif.reserve(first_ + (offset_ - start) + 1);
    frame.gif.append(data_.substr(0, first_));
    frame.gif.append(data_.substr(start, offset_ - start));
    frame.gif.push_back(';');
    return true;
}
