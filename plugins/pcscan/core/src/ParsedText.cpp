#include "pcscan/ParsedText.h"

#include "common/MsXmlWrapper.h"

#include <deque>
#include <utility>

namespace {

constexpr std::size_t kKept = 8;

struct Parsed {
    std::wstring text;
    XmlDocumentPtr document; // null when the text does not parse
};

} // namespace

// The kept parse, or a new one that replaces the oldest.
const xmlDoc* ParsedText(const std::wstring& text)
{
    thread_local std::deque<Parsed> kept;
    for (const Parsed& p : kept)
        if (p.text == text)
            return p.document.get();
    MsXmlWrapper parsed(text, false);
    if (kept.size() == kKept)
        kept.pop_back();
    kept.push_front(Parsed{text, parsed.IsLoaded() ? parsed.GetDocument() : nullptr});
    return kept.front().document.get();
}
