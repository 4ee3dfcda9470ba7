// What a page of the device settings screen asks of the screen's manager, so that a page built in
// another library (the address book) needs none of the settings screen's own headers.
#pragma once

#include <libxml/tree.h>

#include <memory>
#include <string>

class ILogicClass;

class ISettingsPageHost {
public:
    virtual ~ISettingsPageHost() = default;
    // Keeps a page under its name (replacing one of that name); 1.
    virtual int RegisterPage(const std::wstring& name, ILogicClass* page) = 0;
    // The parsed form of a device document for the pages' loads, parsed once while the same text
    // comes again; null when it does not parse.
    virtual std::shared_ptr<xmlDoc> ParsedDocument(const std::wstring& text) = 0;
};
