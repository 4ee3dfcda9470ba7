#include "DetailResults.h"

namespace QVR::DetailInfo {

// Inserts a text value under the name, replacing one of the same name.
void InsertText(DetailResults& results, const std::wstring& name, const std::wstring& text)
{
    results[name] = VeltorFramework::SNMPSDK::SSNMPOidValue(name, text);
}

} // namespace QVR::DetailInfo
