// The flat property bag: names mapped to owned VARIANT copies, walked in ascending name order
// (names compared as UTF-16 code units). Besides its names it answers the reserved reads
// "^ToString", "^Trace", "^List" and "^Clone" and the reserved write "^UpdateProps". The value of
// "JacPass" (a scan password) never appears in its texts.
#pragma once

#include "ImageMillModule.h"
#include "plat/com.h"
#include "plat/variant.h"

#include <map>
#include <string>

namespace imagemill {

// Orders names by their UTF-16 code units.
struct Utf16Less {
    bool operator()(const std::wstring& a, const std::wstring& b) const;
};

class CPropertyBag : public plat::com::ComObject<IPropertyBag> {
public:
    CPropertyBag() : m_lock(ImageMillModule()) {}

    // E_POINTER for a null name or value; a stored name, else a reserved one, else VT_EMPTY.
    HRESULT Read(const wchar_t* name, VARIANT* value, IErrorLog* errorLog) override;
    // E_POINTER for a null name or value; replaces, updates ("^UpdateProps") or inserts.
    HRESULT Write(const wchar_t* name, VARIANT* value) override;

    // Inserts the name with the text unless the name is present.
    void AddString(const std::wstring& name, const std::wstring& text);
    // One line per entry: name, ": \"", the value's text, "\"\n".
    std::wstring ToString() const;
    // The text of the bag to the debug output in pieces of 256 characters.
    void Trace() const;
    // Every name as a one-dimensional array of BSTR; VT_EMPTY for an empty bag.
    void ListNames(VARIANT* out) const;

private:
    // Updates the stored names from another bag's texts.
    HRESULT UpdateProps(const VARIANT& source);

    scanframe::HelperModule::ObjectLock m_lock;
    std::map<std::wstring, VARIANT, Utf16Less> m_values;
};

} // namespace imagemill
