// What one device can do: its extended identifier, its capability document, its IEEE 1284
// identifier and a per-model capability file, written into the capability block of an entry copy.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "devicelist/PrinterInfo.h"

class DeviceCapacity {
public:
    // A reader for a copy of the entry.
    explicit DeviceCapacity(const PrinterInfo& entry);

    // Fills the block from every source in turn; `failed` receives the cache's USB-failed flag
    // when the document is fetched. Always true.
    bool GetDeviceCapacity(DeviceCapsData& caps, std::uint8_t& failed);
    // The capability document through the device data cache; 1 when it is the device's current one.
    int GetCAP(std::wstring& text, std::uint8_t& failed, bool freshOnly);
    // GetCAP, then the parse of what it gave; 1 when the text was taken as current.
    int FetchAndParse(std::uint8_t& failed, bool freshOnly);
    // Applies a capability document to the entry copy.
    void ParseDeviceCaps(const std::wstring& text);
    // The IEEE 1284 tests: fax and scanner in MODE, PDF among the CMD items; 0 without an identifier.
    int isFax();
    int isScanner();
    int isPDFPrint();

    // The entry copy as the reader left it, and the last capability file it looked at.
    const PrinterInfo& Entry() const { return entry_; }
    const std::wstring& CapabilityFile() const { return capFile_; }

private:
    std::wstring capFile_;
    PrinterInfo entry_;
};

// Sets `timeoutms` from the "TOUT<seconds>" tokens of a comma list (the last wins); a token without
// a positive number leaves the value.
void ApplyTimeoutTokens(const std::wstring& extdevid, std::uint32_t& timeoutms);

// The IEEE 1284 identifier routines, on narrow text.
std::optional<std::size_t> FindNoCase(const std::string& text, const std::string& part);
bool GetIdField(const std::string& identifier, const std::string& key, std::string& value);
bool IdFieldContains(const std::string& identifier, const std::string& key, const std::string& token);
void TrimAndUnquote(std::string& text);
bool ListContainsNoCase(const std::wstring& list, const std::wstring& item);
