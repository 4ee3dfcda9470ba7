// Reads, writes, reserved names and the text of the flat property bag.
#include "CPropertyBag.h"

#include "VariantCopy.h"
#include "VariantToString.h"
#include "plat/trace.h"

#include <algorithm>
#include <vector>

namespace imagemill {
namespace {

constexpr std::size_t kTracePiece = 256;

// The first UTF-16 code unit of a character, and the second (0 for none).
std::pair<unsigned, unsigned> units(wchar_t c)
{
    auto cp = static_cast<std::uint32_t>(c);
    if (cp < 0x10000)
        return {cp, 0};
    cp -= 0x10000;
    return {0xD800 + (cp >> 10), 0xDC00 + (cp & 0x3FF)};
}

} // namespace

// Equal prefixes, then the code units of the first characters that differ.
bool Utf16Less::operator()(const std::wstring& a, const std::wstring& b) const
{
    auto [ia, ib] = std::mismatch(a.begin(), a.end(), b.begin(), b.end());
    if (ib == b.end())
        return false;
    if (ia == a.end())
        return true;
    return units(*ia) < units(*ib);
}

// A stored value wins over the reserved names; an unknown name reads as VT_EMPTY.
HRESULT CPropertyBag::Read(const wchar_t* name, VARIANT* value, IErrorLog*)
{
    if (!name || !value)
        return E_POINTER;
    if (auto it = m_values.find(name); it != m_values.end())
        return VariantCopyValue(*value, it->second);
    const std::wstring_view n(name);
    value->clear();
    if (n == L"^ToString") {
        *value = VARIANT(ToString());
    } else if (n == L"^Trace") {
        Trace();
    } else if (n == L"^List") {
        ListNames(value);
    } else if (n == L"^Clone") {
        auto clone = plat::com::makeObject<CPropertyBag>();
        clone->m_values = m_values;
        *value = VARIANT(ComPtr<IUnknown>(static_cast<IPropertyBag*>(clone.get())));
    }
    return S_OK;
}

// Replaces a stored value, runs "^UpdateProps", or inserts a new name; a value that cannot be
// copied changes nothing.
HRESULT CPropertyBag::Write(const wchar_t* name, VARIANT* value)
{
    if (!name || !value)
        return E_POINTER;
    VARIANT copy;
    if (HRESULT hr = VariantCopyValue(copy, *value); FAILED(hr))
        return hr;
    if (auto it = m_values.find(name); it != m_values.end()) {
        it->second = std::move(copy);
        return S_OK;
    }
    if (std::wstring_view(name) == L"^UpdateProps")
        return UpdateProps(*value);
    m_values.emplace(name, std::move(copy));
    return S_OK;
}

// Every stored name, in order, takes the other bag's text for it; nothing is added.
HRESULT CPropertyBag::UpdateProps(const VARIANT& source)
{
    if (source.vt != VT_UNKNOWN || !source.punkVal)
        return E_NOINTERFACE;
    ComPtr<IPropertyBag> other = source.punkVal.as<IPropertyBag>();
    if (!other)
        return E_NOINTERFACE;
    // The names as they are now: the other bag may call back into this one.
    std::vector<std::wstring> names;
    for (const auto& entry : m_values)
        names.push_back(entry.first);
    for (const std::wstring& n : names) {
        VARIANT v;
        if (FAILED(other->Read(n.c_str(), &v, nullptr)) || v.vt != VT_BSTR)
            continue;
        if (auto it = m_values.find(n); it != m_values.end())
            it->second = std::move(v);
    }
    return S_OK;
}

// Inserts unless present.
void CPropertyBag::AddString(const std::wstring& name, const std::wstring& text)
{
    m_values.emplace(name, VARIANT(text));
}

// The entries' lines, the scan password as asterisks.
std::wstring CPropertyBag::ToString() const
{
    std::wstring out;
    for (const auto& [name, value] : m_values)
        out += name + L": \"" + (name == L"JacPass" ? std::wstring(L"********") : VariantToString(value)) +
               L"\"\n";
    return out;
}

// Consecutive pieces of the text, without a prefix.
void CPropertyBag::Trace() const
{
    const std::wstring text = ToString();
    for (std::size_t at = 0; at < text.size(); at += kTracePiece)
        plat::trace(std::wstring_view(text).substr(at, kTracePiece));
}

// The names in order as an array of BSTR.
void CPropertyBag::ListNames(VARIANT* out) const
{
    out->clear();
    if (m_values.empty())
        return;
    SAFEARRAY names(VT_BSTR);
    for (const auto& entry : m_values)
        names.append(VARIANT(entry.first));
    *out = VARIANT(std::move(names));
}

} // namespace imagemill
