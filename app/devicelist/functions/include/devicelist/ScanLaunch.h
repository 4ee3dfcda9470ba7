// The scan program's command line: the argument built from the selected device, the device's MODE
// field and the product name handed to the Halvory program through the registry.
#pragma once

#include <string>

#include "plat/types.h"

class PrinterInfo;

namespace ScanLaunch {

// Which program scans to the PC.
constexpr int kLumora = 0;
constexpr int kHalvory = 1;

// The first ";"-separated part of the identifier that holds "MODE:", whole; empty when none does.
std::wstring GetModeField(const std::wstring& identifier);
// Writes the product to the Halvory program's registry value when its key exists (never created);
// ERROR_SUCCESS, or the store's error. Other kinds, or an empty text, write nothing.
LONG SetHalvoryProduct(int kind, const std::wstring& product);
// A device text made safe for a field of the argument: the quote, the field separator and control
// characters dropped, so a device cannot end the argument or add fields to it.
std::wstring FieldText(const std::wstring& text);
// The whole argument for the kind of program ("/QVR", then the quoted fields).
std::wstring BuildArgument(int kind, const PrinterInfo& entry, const std::wstring& product);

} // namespace ScanLaunch
