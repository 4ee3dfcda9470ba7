// One direct function of the selected device, as the UI configuration's "directfunctions" lists it.
#pragma once

#include <string>

struct DirectFunction {
    std::wstring id;
    std::wstring name; // what the screens act on: "pcscan", "rador", "pdfprint", "pylo", "huel"
    std::wstring icon;
    std::wstring desc;
};
