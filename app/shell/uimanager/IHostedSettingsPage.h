// A page of the device settings screen that another library builds: the settings manager owns it,
// hands it itself as the host and tells it the document's XML version, through this interface only.
#pragma once

#include "uimanager/ILogicClass.h"

#include <memory>

class ISettingsPageHost;

class IHostedSettingsPage : public ILogicClass {
public:
    // Keeps the host and registers the page with it; null leaves the page on its own.
    virtual void SetManager(ISettingsPageHost* host) = 0;
    // The configuration document's XML version, kept after every document read.
    virtual void SetXmlVersion(float version) = 0;
    virtual float GetXmlVersion() const = 0;
};

// The address-book page, built by the address book's library.
std::unique_ptr<IHostedSettingsPage> CreateAddressBookPage();
