// The suite's named settings in the user's and the shared Config.xml.
// Selector: non-zero the user's file, zero the file shared by all users. Results: 0 success, 1 failure.
#pragma once

#include <string>

class IConfigMgr {
public:
    // Creates the store when needed and loads both files again.
    static long IInitConfigMgr();
    // Copies the element stored under section and key into `value`.
    static long IGetConfigData(unsigned char selector, std::wstring section, std::wstring key,
                               std::wstring& value);
    // Stores the element `value` under section and key and writes the file.
    static long ISetConfigData(unsigned char selector, std::wstring section, std::wstring key,
                               std::wstring& value);
    // Destroys the store.
    static long IUnInitConfigMgr();
};
