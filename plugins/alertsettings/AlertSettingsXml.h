// The alert settings document built from the record: the page document (with the alert history)
// or the settings file's text (without it). Every build also refreshes the device snapshot.
#pragma once

#include <string>

#include <libxml/tree.h>

#include "common/MsXmlWrapper.h"

class AlertSettingsRecord;
class DeviceData;

// The record's template filled in; empty when the template does not parse. For saving, the password
// is its stored form (the record's StoredPassword), else the record's own for the page.
std::wstring BuildAlertSettingsXml(AlertSettingsRecord& record, bool forSaving,
                                   const std::wstring& storedPassword = {});
// Sets an attribute on the element of the document, replacing one of the same name; nothing for
// a missing document or element.
void SetNodeAttribute(MsXmlWrapper* doc, xmlNode* element, const std::wstring& name,
                      const std::wstring& value);
// The key a device is known by: its port when on USB, else its host name when shown by name, else
// its address.
std::wstring DeviceKey(const DeviceData& device);
// Sets logexist, type and devicetype on the history element.
void SetHistoryAttributes(MsXmlWrapper& doc, xmlNode* history, const AlertSettingsRecord& record);
