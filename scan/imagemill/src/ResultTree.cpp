// Building result trees and cutting bags out of them.
#include "ResultTree.h"

#include "CPropertyBag.h"
#include "CTreePropertyBag.h"
#include "plat/variant.h"

namespace imagemill {
namespace {

using boost::property_tree::wptree;

// The keys of a path whose separators are "#" or ".".
std::vector<std::wstring> keysOf(const std::wstring& path)
{
    std::vector<std::wstring> keys(1);
    for (wchar_t c : path)
        if (c == L'#' || c == L'.')
            keys.emplace_back();
        else
            keys.back() += c;
    return keys;
}

// The first child of that key, in insertion order.
const wptree* firstChild(const wptree& node, const std::wstring& key)
{
    for (const auto& child : node)
        if (child.first == key)
            return &child.second;
    return nullptr;
}

wptree* firstChild(wptree& node, const std::wstring& key)
{
    return const_cast<wptree*>(firstChild(static_cast<const wptree&>(node), key));
}

// The node at a path, ROOT put in front; null when a key is missing.
const wptree* nodeAt(const wptree& tree, std::wstring path)
{
    MakeRootPath(path);
    const wptree* node = &tree;
    for (const std::wstring& key : keysOf(path))
        if (!(node = firstChild(*node, key)))
            return nullptr;
    return node;
}

} // namespace

// Reads "^Clone" and checks what came back.
HRESULT CloneBag(IPropertyBag* source, ComPtr<IPropertyBag>& out)
{
    if (!source)
        return E_POINTER;
    VARIANT v;
    HRESULT hr = source->Read(L"^Clone", &v, nullptr);
    if (FAILED(hr))
        return hr;
    if (v.vt != VT_UNKNOWN)
        return E_UNEXPECTED;
    ComPtr<IPropertyBag> clone = v.punkVal.as<IPropertyBag>();
    v.clear();
    if (!clone)
        return E_NOINTERFACE;
    out = std::move(clone);
    return hr;
}

// ROOT, then "#" when the path does not begin with one.
void MakeRootPath(std::wstring& path)
{
    if (path.starts_with(L"ROOT"))
        return;
    path.insert(0, path.starts_with(L'#') ? L"ROOT" : L"ROOT#");
}

// Appends each line's value at its path.
wptree BuildResultTree(const std::vector<std::wstring>& lines)
{
    wptree tree;
    for (const std::wstring& line : lines) {
        std::size_t hash = line.rfind(L'#');
        if (hash == std::wstring::npos || hash == 0)
            continue;
        std::wstring path = line.substr(0, hash);
        MakeRootPath(path);
        std::vector<std::wstring> keys = keysOf(path);
        wptree* node = &tree;
        for (std::size_t i = 0; i + 1 < keys.size(); ++i) {
            wptree* next = firstChild(*node, keys[i]);
            node = next ? next : &node->push_back({keys[i], wptree()})->second;
        }
        node->push_back({keys.back(), wptree(line.substr(hash + 1))});
    }
    return tree;
}

// A tree bag over the subtree.
ComPtr<IPropertyBag> GetTreeBagAt(const wptree& tree, std::wstring path)
{
    const wptree* node = nodeAt(tree, std::move(path));
    if (!node)
        return nullptr;
    auto bag = plat::com::makeObject<CTreePropertyBag>(*node);
    return ComPtr<IPropertyBag>(bag.get());
}

// A flat bag of the children's texts.
ComPtr<IPropertyBag> GetFlatBagAt(const wptree& tree, std::wstring path)
{
    const wptree* node = nodeAt(tree, std::move(path));
    if (!node)
        return nullptr;
    auto bag = plat::com::makeObject<CPropertyBag>();
    for (const auto& [key, child] : *node)
        bag->AddString(key, child.data());
    return ComPtr<IPropertyBag>(bag.get());
}

} // namespace imagemill
