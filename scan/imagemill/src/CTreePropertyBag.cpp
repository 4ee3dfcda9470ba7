// Reads and the text of the tree property bag.
#include "CTreePropertyBag.h"

namespace imagemill {
namespace {

using boost::property_tree::wptree;

// Whether a key names a list item.
bool isItemKey(const std::wstring& key)
{
    return key.size() >= 2 && key[0] == L'~';
}

// A new bag over a copy of the node, as the value's only reference.
VARIANT bagValue(const wptree& node)
{
    auto bag = plat::com::makeObject<CTreePropertyBag>(node);
    return VARIANT(ComPtr<IUnknown>(static_cast<IPropertyBag*>(bag.get())));
}

// The lines of a node's children and theirs, each level one blank deeper.
void appendLines(const wptree& node, const std::wstring& indent, std::wstring& out)
{
    for (const auto& [key, child] : node) {
        out += indent + key + L"=" + child.data() + L"\n";
        appendLines(child, indent + L" ", out);
    }
}

} // namespace

// "^Clone" and "^ToString", then the first direct child of that key.
HRESULT CTreePropertyBag::Read(const wchar_t* name, VARIANT* value, IErrorLog*)
{
    if (!name || !value)
        return E_INVALIDARG;
    const std::wstring_view n(name);
    if (n == L"^Clone") {
        *value = bagValue(m_tree);
        return S_OK;
    }
    if (n == L"^ToString") {
        *value = VARIANT(ToString());
        return S_OK;
    }
    for (const auto& [key, child] : m_tree) {
        if (key != n)
            continue;
        if (child.empty()) {
            *value = VARIANT(child.data());
            return S_OK;
        }
        for (const auto& grand : child)
            if (!grand.first.empty() && grand.first[0] != L'~') {
                *value = bagValue(child);
                return S_OK;
            }
        VARIANT items;
        if (HRESULT hr = MakeItemArray(child, items); FAILED(hr))
            return hr;
        *value = std::move(items);
        return S_OK;
    }
    value->clear();
    return S_OK;
}

HRESULT CTreePropertyBag::Write(const wchar_t*, VARIANT*)
{
    return E_NOTIMPL;
}

// The tree below the top node.
std::wstring CTreePropertyBag::ToString() const
{
    std::wstring out;
    appendLines(m_tree, L"", out);
    return out;
}

// The items in order, each array element holding its bag's only reference.
HRESULT MakeItemArray(const wptree& node, VARIANT& out)
{
    SAFEARRAY items(VT_VARIANT);
    for (const auto& [key, child] : node) {
        if (!isItemKey(key))
            continue;
        if (HRESULT hr = items.append(child.empty() ? VARIANT(child.data()) : bagValue(child)); FAILED(hr))
            return hr;
    }
    out = VARIANT(std::move(items));
    return S_OK;
}

} // namespace imagemill
