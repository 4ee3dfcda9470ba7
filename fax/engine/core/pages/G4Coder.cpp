// The T.6 coder: changing-element lists of two lines, the pass, vertical and horizontal modes, and
// the run-length codes of ITU-T T.4 (terminating, make-up and extended make-up codes).
#include "G4Coder.h"

#include <cstring>
#include <new>
#include <utility>

namespace {

struct Code {
    std::uint16_t bits;
    std::uint8_t length;
};

// Codes written as their bit strings, most significant bit first.
constexpr Code C(const char* s)
{
    std::uint16_t bits = 0;
    std::uint8_t length = 0;
    for (; *s; ++s, ++length)
        bits = static_cast<std::uint16_t>((bits << 1) | (*s == '1' ? 1 : 0));
    return {bits, length};
}

// Terminating codes of the white runs 0 to 63.
constexpr Code kWhiteTerminating[64] = {
    C("00110101"), C("000111"),   C("0111"),     C("1000"),     C("1011"),     C("1100"),     C("1110"),
    C("1111"),     C("10011"),    C("10100"),    C("00111"),    C("01000"),    C("001000"),   C("000011"),
    C("110100"),   C("110101"),   C("101010"),   C("101011"),   C("0100111"),  C("0001100"),  C("0001000"),
    C("0010111"),  C("0000011"),  C("0000100"),  C("0101000"),  C("0101011"),  C("0010011"),  C("0100100"),
    C("0011000"),  C("00000010"), C("00000011"), C("00011010"), C("00011011"), C("00010010"), C("00010011"),
    C("00010100"), C("00010101"), C("00010110"), C("00010111"), C("00101000"), C("00101001"), C("00101010"),
    C("00101011"), C("00101100"), C("00101101"), C("00000100"), C("00000101"), C("00001010"), C("00001011"),
    C("01010010"), C("01010011"), C("01010100"), C("01010101"), C("00100100"), C("00100101"), C("01011000"),
    C("01011001"), C("01011010"), C("01011011"), C("01001010"), C("01001011"), C("00110010"), C("00110011"),
    C("00110100"),
};

// Terminating codes of the black runs 0 to 63.
constexpr Code kBlackTerminating[64] = {
    C("0000110111"),   C("010"),          C("11"),           C("10"),           C("011"),
    C("0011"),         C("0010"),         C("00011"),        C("000101"),       C("000100"),
    C("0000100"),      C("0000101"),      C("0000111"),      C("00000100"),     C("00000111"),
    C("000011000"),    C("0000010111"),   C("0000011000"),   C("0000001000"),   C("00001100111"),
    C("00001101000"),  C("00001101100"),  C("00000110111"),  C("00000101000"),  C("00000010111"),
    C("00000011000"),  C("000011001010"), C("000011001011"), C("000011001100"), C("000011001101"),
    C("000001101000"), C("000001101001"), C("000001101010"), C("000001101011"), C("000011010010"),
    C("000011010011"), C("000011010100"), C("000011010101"), C("000011010110"), C("000011010111"),
    C("000001101100"), C("000001101101"), C("000011011010"), C("000011011011"), C("000001010100"),
    C("000001010101"), C("000001010110"), C("000001010111"), C("000001100100"), C("000001100101"),
    C("000001010010"), C("000001010011"), C("000000100100"), C("000000110111"), C("000000111000"),
    C("000000100111"), C("000000101000"), C("000001011000"), C("000001011001"), C("000000101011"),
    C("000000101100"), C("000001011010"), C("000001100110"), C("000001100111"),
};

// Make-up codes of 64 x (i + 1) for i 0 to 39: 64 to 1728 by colour, 1792 to 2560 common to both.
constexpr Code kWhiteMakeUp[40] = {
    C("11011"),        C("10010"),        C("010111"),       C("0110111"),      C("00110110"),
    C("00110111"),     C("01100100"),     C("01100101"),     C("01101000"),     C("01100111"),
    C("011001100"),    C("011001101"),    C("011010010"),    C("011010011"),    C("011010100"),
    C("011010101"),    C("011010110"),    C("011010111"),    C("011011000"),    C("011011001"),
    C("011011010"),    C("011011011"),    C("010011000"),    C("010011001"),    C("010011010"),
    C("011000"),       C("010011011"),    C("00000001000"),  C("00000001100"),  C("00000001101"),
    C("000000010010"), C("000000010011"), C("000000010100"), C("000000010101"), C("000000010110"),
    C("000000010111"), C("000000011100"), C("000000011101"), C("000000011110"), C("000000011111"),
};
constexpr Code kBlackMakeUp[40] = {
    C("0000001111"),    C("000011001000"),  C("000011001001"),  C("000001011011"),  C("000000110011"),
    C("000000110100"),  C("000000110101"),  C("0000001101100"), C("0000001101101"), C("0000001001010"),
    C("0000001001011"), C("0000001001100"), C("0000001001101"), C("0000001110010"), C("0000001110011"),
    C("0000001110100"), C("0000001110101"), C("0000001110110"), C("0000001110111"), C("0000001010010"),
    C("0000001010011"), C("0000001010100"), C("0000001010101"), C("0000001011010"), C("0000001011011"),
    C("0000001100100"), C("0000001100101"), C("00000001000"),   C("00000001100"),   C("00000001101"),
    C("000000010010"),  C("000000010011"),  C("000000010100"),  C("000000010101"),  C("000000010110"),
    C("000000010111"),  C("000000011100"),  C("000000011101"),  C("000000011110"),  C("000000011111"),
};

constexpr Code kPass = C("0001");
constexpr Code kHorizontal = C("001");
// Vertical modes by a1 - b1 + 3: VL3, VL2, VL1, V0, VR1, VR2, VR3.
constexpr Code kVertical[7] = {C("0000010"), C("000010"), C("010"),    C("1"),
                               C("011"),     C("000011"), C("0000011")};
constexpr Code kEol = C("000000000001");

// The output: bits gathered most significant first and written four bytes at a time.
class BitWriter {
public:
    BitWriter(std::uint8_t* out, std::uint32_t capacity) : m_out(out), m_capacity(capacity) {}

    // The low `length` bits of the code, most significant first.
    void WriteBits(std::uint32_t bits, unsigned length)
    {
        m_acc = (m_acc << length) | bits;
        m_count += length;
        if (m_count >= 32) {
            m_count -= 32;
            const std::uint32_t word = static_cast<std::uint32_t>(m_acc >> m_count);
            if (m_capacity - m_pos < 4) {
                m_overflow = true;
                return;
            }
            m_out[m_pos] = static_cast<std::uint8_t>(word >> 24);
            m_out[m_pos + 1] = static_cast<std::uint8_t>(word >> 16);
            m_out[m_pos + 2] = static_cast<std::uint8_t>(word >> 8);
            m_out[m_pos + 3] = static_cast<std::uint8_t>(word);
            m_pos += 4;
        }
    }
    void Write(Code c) { WriteBits(c.bits, c.length); }

    // One run in one colour: make-up codes of 2560 while it is longer, a make-up code of its
    // multiple of 64, then the terminating code of the rest (a run of 0 has its own).
    void WriteRunLength(std::uint32_t n, bool black)
    {
        const Code* makeUp = black ? kBlackMakeUp : kWhiteMakeUp;
        while (n > 2560) {
            Write(makeUp[39]);
            n -= 2560;
        }
        if (n >= 64) {
            Write(makeUp[n / 64 - 1]);
            n %= 64;
        }
        Write(black ? kBlackTerminating[n] : kWhiteTerminating[n]);
    }

    // The bits still gathered, the last byte completed with zeros; false when they do not fit.
    bool Finish(std::uint32_t& size)
    {
        while (m_count > 0 && !m_overflow) {
            const unsigned take = m_count >= 8 ? 8 : m_count;
            const std::uint8_t byte =
                static_cast<std::uint8_t>(((m_acc >> (m_count - take)) << (8 - take)) & 0xFF);
            if (m_pos >= m_capacity)
                m_overflow = true;
            else
                m_out[m_pos++] = byte;
            m_count -= take;
        }
        size = m_overflow ? 0 : m_pos;
        return !m_overflow;
    }
    bool Overflow() const { return m_overflow; }

private:
    std::uint8_t* m_out;
    std::uint32_t m_capacity;
    std::uint32_t m_pos = 0;
    std::uint64_t m_acc = 0;
    unsigned m_count = 0;
    bool m_overflow = false;
};

// One line against its reference line, both as changing-element lists.
void EncodeT6Line(BitWriter& out, const std::uint16_t* cur, const std::uint16_t* ref, std::uint32_t width)
{
    std::uint32_t a0 = 1; // 1-based; the run before a1 is a1 - a0 pixels
    unsigned colour = 0;  // a0's colour: 0 white, 1 black
    std::uint32_t ci = 0; // a1 = cur[ci]
    std::uint32_t ri = 0; // b1 = ref[ri]; an even index starts a black run, so ri's parity is colour
    bool first = true;    // at the line's start b1 may lie on a0
    while (a0 <= width) {
        if ((ri & 1) != colour)
            ri = ri > 0 ? ri - 1 : ri + 1;
        if (!first)
            while (ref[ri] <= a0)
                ri += 2;
        first = false;
        const std::uint32_t a1 = cur[ci], b1 = ref[ri], b2 = ref[ri + 1];
        if (b2 < a1) {
            out.Write(kPass);
            a0 = b2;
            continue;
        }
        const std::int32_t d = static_cast<std::int32_t>(a1) - static_cast<std::int32_t>(b1);
        if (d >= -3 && d <= 3) {
            out.Write(kVertical[d + 3]);
            a0 = a1;
            colour ^= 1;
            ++ci;
        } else {
            const std::uint32_t a2 = cur[ci + 1];
            out.Write(kHorizontal);
            out.WriteRunLength(a1 - a0, colour != 0);
            out.WriteRunLength(a2 - a1, colour == 0);
            a0 = a2;
            ci += 2;
        }
    }
}

} // namespace

// Word by word (big-endian, bit 31 the first pixel): a word all of the running colour is skipped;
// otherwise each change against the pixel before is a changing element.
void FindChangingElements(const std::uint8_t* row, std::uint32_t width, std::uint16_t* list)
{
    std::uint32_t n = 0;
    std::uint32_t running = 1; // white
    for (std::uint32_t base = 0; base < width; base += 32) {
        const std::uint32_t left = width - base;
        std::uint32_t word = 0;
        if (left >= 32) {
            word = (std::uint32_t(row[0]) << 24) | (std::uint32_t(row[1]) << 16) |
                   (std::uint32_t(row[2]) << 8) | row[3];
        } else {
            for (std::uint32_t b = 0; b < (left + 7) / 8; ++b)
                word |= std::uint32_t(row[b]) << (24 - 8 * b);
        }
        row += 4;
        if (word == (running ? 0xFFFFFFFFu : 0u) && left >= 32)
            continue;
        std::uint32_t changes = word ^ ((word >> 1) | (running << 31));
        if (left < 32)
            changes &= ~0u << (32 - left);
        while (changes) {
            const unsigned at = static_cast<unsigned>(__builtin_clz(changes));
            list[n++] = static_cast<std::uint16_t>(base + at + 1);
            changes &= ~(0x80000000u >> at);
        }
        running = word & 1;
    }
    list[n] = list[n + 1] = list[n + 2] = static_cast<std::uint16_t>(width + 1);
}

// Every row against the one above, then EOFB.
bool EncodeT6(std::uint32_t width, std::uint32_t height, std::uint8_t* out, std::uint32_t outCapacity,
              std::uint32_t* outSize, const std::uint8_t* rows, std::uint32_t rowsBytes)
{
    if (outSize)
        *outSize = 0;
    if (!out || !outSize || !rows || width == 0 || height == 0 || width >= 65535)
        return false;
    const std::uint32_t rowLength = rowsBytes / height;
    if (rowLength < (width + 7) / 8)
        return false;
    // The word reads take whole words: rows shorter than that are read through a padded copy.
    const bool padded = rowLength < (width + 31) / 32 * 4;
    std::unique_ptr<std::uint16_t[]> lists(new (std::nothrow) std::uint16_t[2 * (std::size_t(width) + 3)]);
    std::unique_ptr<std::uint8_t[]> pad(padded ? new (std::nothrow) std::uint8_t[(width + 31) / 32 * 4]()
                                               : nullptr);
    if (!lists || (padded && !pad))
        return false;
    std::uint16_t* cur = lists.get();
    std::uint16_t* ref = cur + width + 3;
    ref[0] = ref[1] = ref[2] = ref[3] = static_cast<std::uint16_t>(width + 1);
    BitWriter writer(out, outCapacity);
    for (std::uint32_t r = 0; r < height && !writer.Overflow(); ++r) {
        const std::uint8_t* row = rows + std::size_t(r) * rowLength;
        if (padded) {
            std::memcpy(pad.get(), row, (width + 7) / 8);
            row = pad.get();
        }
        FindChangingElements(row, width, cur);
        EncodeT6Line(writer, cur, ref, width);
        std::swap(cur, ref);
    }
    writer.Write(kEol);
    writer.Write(kEol);
    return writer.Finish(*outSize);
}

// Into a buffer of 2 x W x H bytes (and the few of EOFB), then exactly `size` bytes.
bool EncodePageG4(const Bitmap& page, PageData& data, std::uint32_t& size)
{
    data.reset();
    size = 0;
    const std::uint64_t capacity = 2ull * page.Width() * page.Height() + 8;
    if (page.Format() != PixelFormat::Indexed1 || !page.ok() || page.Width() == 0 || page.Height() == 0 ||
        capacity > 0xFFFFFFFFu)
        return false;
    PageData buffer(new (std::nothrow) std::uint8_t[capacity]);
    if (!buffer)
        return false;
    std::uint32_t written = 0;
    if (!EncodeT6(page.Width(), page.Height(), buffer.get(), static_cast<std::uint32_t>(capacity), &written,
                  page.Pixels(), page.Stride() * page.Height()))
        return false;
    data.reset(new (std::nothrow) std::uint8_t[written == 0 ? 1 : written]);
    if (!data)
        return false;
    std::memcpy(data.get(), buffer.get(), written);
    size = written;
    return true;
}
