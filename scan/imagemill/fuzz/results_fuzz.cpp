// Feeds any result lines to the result tree and the bags cut out of it: the first line is the
// path asked for, the rest are the lines; every bag is read through, lists and sub-bags included.
#include "CPropertyBag.h"
#include "CTreePropertyBag.h"
#include "ResultTree.h"

#include <cstddef>
#include <cstdint>

namespace {

// Reads every name of a tree bag down to a bounded depth.
void readAll(IPropertyBag* bag, const boost::property_tree::wptree& node, int depth)
{
    if (!bag || depth > 8)
        return;
    VARIANT text;
    bag->Read(L"^ToString", &text, nullptr);
    for (const auto& [key, child] : node) {
        VARIANT v;
        bag->Read(key.c_str(), &v, nullptr);
        if (v.vt == VT_UNKNOWN && v.punkVal)
            readAll(v.punkVal.as<IPropertyBag>().get(), child, depth + 1);
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    std::vector<std::wstring> lines(1);
    for (std::size_t i = 0; i < size; ++i) {
        if (data[i] == '\n')
            lines.emplace_back();
        else
            lines.back() += static_cast<wchar_t>(data[i]);
    }
    std::wstring path = lines.front();
    boost::property_tree::wptree tree = imagemill::BuildResultTree(lines);
    if (ComPtr<IPropertyBag> bag = imagemill::GetTreeBagAt(tree, L"ROOT"))
        readAll(bag.get(), tree.front().second, 0);
    (void)imagemill::GetTreeBagAt(tree, path);
    if (ComPtr<IPropertyBag> flat = imagemill::GetFlatBagAt(tree, path)) {
        VARIANT v;
        flat->Read(L"^ToString", &v, nullptr);
        flat->Read(L"^List", &v, nullptr);
    }
    return 0;
}
