#include "SMStringFile.h"

#include "LocText.h"

#include "plat/text.h"

#include <fstream>
#include <iterator>

namespace SMStringFile {

namespace {

// The fewest characters after "=" a counted line has.
constexpr std::size_t kMinValueChars = 2;

// UTF-8 after its byte-order mark, else UTF-16LE (its byte-order mark dropped, an odd byte ignored).
std::wstring decode(std::string_view bytes)
{
    if (bytes.starts_with("\xEF\xBB\xBF"))
        return plat::fromUtf8(bytes.substr(3));
    if (bytes.starts_with("\xFF\xFE"))
        bytes.remove_prefix(2);
    return plat::fromUtf16LeBytes(bytes.substr(0, bytes.size() & ~std::size_t{1}));
}

} // namespace

// Splits at LF (a CR before it dropped) and keeps the lines that count.
std::vector<Entry> Parse(std::string_view bytes)
{
    const std::wstring text = decode(bytes);
    std::vector<Entry> entries;
    std::size_t pos = 0;
    while (pos < text.size()) {
        std::size_t end = text.find(L'\n', pos);
        if (end == std::wstring::npos)
            end = text.size();
        std::wstring_view line(text.data() + pos, end - pos);
        pos = end + 1;
        if (line.ends_with(L'\r'))
            line.remove_suffix(1);
        const std::size_t eq = line.find(L'=');
        if (eq == std::wstring_view::npos || line.size() - eq - 1 < kMinValueChars)
            continue;
        entries.emplace_back(LocText::TrimBlanks(line.substr(0, eq)),
                             LocText::TrimBlanks(line.substr(eq + 1)));
    }
    return entries;
}

// The file's bytes, parsed.
std::vector<Entry> Read(const std::filesystem::path& file)
{
    std::ifstream in(file, std::ios::binary);
    if (!in)
        return {};
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    return Parse(bytes);
}

} // namespace SMStringFile
