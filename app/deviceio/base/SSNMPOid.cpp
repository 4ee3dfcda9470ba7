#include "deviceio/SSNMPOid.h"

namespace VeltorFramework::SNMPSDK2 {

// Parses dotted decimal text into arcs.
bool SSNMPOid::FromString(const std::wstring& text, SSNMPOid& oid)
{
    std::size_t i = 0;
    if (!text.empty() && text[0] == L'.')
        i = 1;
    if (i >= text.size())
        return false;
    std::vector<std::uint32_t> arcs;
    while (i < text.size()) {
        std::uint64_t arc = 0;
        std::size_t start = i;
        while (i < text.size() && text[i] >= L'0' && text[i] <= L'9') {
            arc = arc * 10 + static_cast<std::uint64_t>(text[i] - L'0');
            if (arc > 0xFFFFFFFFull)
                return false;
            ++i;
        }
        if (i == start || arcs.size() >= kMaxArcs)
            return false;
        arcs.push_back(static_cast<std::uint32_t>(arc));
        if (i < text.size()) {
            if (text[i] != L'.' || i + 1 == text.size())
                return false;
            ++i;
        }
    }
    oid.arcs_ = std::move(arcs);
    return true;
}

// The dotted text of the arcs.
std::wstring SSNMPOid::toString() const
{
    std::wstring out;
    for (std::size_t i = 0; i < arcs_.size(); ++i) {
        if (i)
            out += L'.';
        out += std::to_wstring(arcs_[i]);
    }
    return out;
}

// Whether root's arcs are a proper prefix of this identifier's.
bool SSNMPOid::isBelow(const SSNMPOid& root) const
{
    if (root.arcs_.empty() || arcs_.size() <= root.arcs_.size())
        return false;
    for (std::size_t i = 0; i < root.arcs_.size(); ++i)
        if (arcs_[i] != root.arcs_[i])
            return false;
    return true;
}

} // namespace VeltorFramework::SNMPSDK2
