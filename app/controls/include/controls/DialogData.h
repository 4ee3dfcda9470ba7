// The dialog-data XML a dialog is opened with: parsed once, its fields read by path. A text that
// does not parse gives empty fields.
#pragma once

#include "plat/xml.h"

#include <string>

class DialogData {
public:
    explicit DialogData(const std::wstring& xml);
    // The text of the element at the XPath; empty when absent.
    std::wstring Get(const char* path) const;
    // The element at the XPath as XML text; empty when absent.
    std::wstring ElementXml(const char* path) const;

private:
    plat::xml::DocPtr doc_;
};
