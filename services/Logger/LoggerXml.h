// The few document reads the logger makes on top of the XML wrapper.
#pragma once

#include <string>

#include "LayoutEngine.h"
#include "common/MsXmlWrapper.h"

namespace loggerxml {

// Reads the setting "/kind/name" into `value` when it is present and not empty.
bool readSetting(const MsXmlWrapper& doc, const char* kind, const char* name, std::wstring& value);
// Reads a leading decimal number (optional sign, then digits); 0 when there is none.
int leadingNumber(const std::wstring& text);
// Reads "format", "dateseparator" and "timeseparator" under /kind; the separators found go to the engine.
void readLayout(const MsXmlWrapper& doc, const char* kind, std::wstring& layout, std::wstring& dateSeparator,
                std::wstring& timeSeparator, LayoutEngine& engine);

} // namespace loggerxml
