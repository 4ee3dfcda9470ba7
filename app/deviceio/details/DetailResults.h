// The answers of the detail commands: an ordered map from name to a text, number or byte value.
#pragma once

#include "deviceio/SSNMPOidValue.h"

#include <map>
#include <string>

namespace QVR::DetailInfo {

using DetailResults = std::map<std::wstring, VeltorFramework::SNMPSDK::SSNMPOidValue>;

// Inserts (name -> text).
void InsertText(DetailResults& results, const std::wstring& name, const std::wstring& text);

} // namespace QVR::DetailInfo
