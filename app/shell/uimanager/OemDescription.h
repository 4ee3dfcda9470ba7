// The installation's OEM description as the UI manager's services answer from it: properties,
// manufacturers and model names, and the SNMP community stored for the product. It needs no UI, so
// a program without a UI manager answers from it too. Loaded on the first question, under a lock.
#pragma once

#include <mutex>
#include <string>

#include <OEMFramework/COEMManager.h>

class OemDescription {
public:
    // An OEM property as the description writes it (macros not expanded); its HRESULT.
    long GetProperty(const std::wstring& key, std::wstring& value);
    // A manufacturer property under its complete key; its HRESULT.
    long GetManufacturerProperty(const std::wstring& fullKey, std::wstring& value);
    // The full model name of the manufacturer's model; its HRESULT.
    long GetFullModelName(const std::wstring& modelName, std::wstring& fullName,
                          const std::wstring& manufacturer);
    // 0 or more with the listed brand word when the description lists the manufacturer; below 0 otherwise.
    long IsSupportedManufacturer(const std::wstring& name, std::wstring& listed);
    // The model code of a model name; its HRESULT.
    long GetModelCode(const std::wstring& modelName, std::wstring& code);
    // The SNMP read community: the product code's value under the OEM's SNMP key of the current user;
    // empty when unreadable or longer than 260 bytes.
    std::wstring GetSnmpCommunity();

    // Reads the installed description again now.
    void Reload();
    // Answers from the description in the file in place of the installed one; empty goes back to it.
    void UseFile(const std::wstring& file);

private:
    // Loads the installed description once; the caller holds the lock.
    void Load();

    std::mutex lock_;
    COEMManager oem_;
    bool loaded_ = false;
};
