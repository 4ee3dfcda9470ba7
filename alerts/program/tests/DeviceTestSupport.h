// Test helpers of the device classes: whole files and the user's stored SNMP community.
#pragma once

#include "plat/registry.h"

#include <OEMFramework/COEMManager.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace alerttest {

// A whole 1 x 1 GIF picture.
inline const std::string
    kGif("GIF89a\x01\x00\x01\x00\x80\x00\x00\x00\x00\x00\xff\xff\xff!\xf9\x04\x01\x00\x00\x00\x00,"
         "\x00\x00\x00\x00\x01\x00\x01\x00\x00\x02\x02"
         "D\x01\x00;",
         43);

// The whole file as bytes.
inline std::string readFile(const std::filesystem::path& file)
{
    std::ifstream in(file, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// Stores the SNMP community where the suite keeps it for the user.
inline void storeCommunity(const std::wstring& community)
{
    COEMManager oem;
    std::wstring keyPath;
    std::wstring valueName;
    oem.getPropertyValue(enAgentCategoryOEM, L"oem.paths.registry.properties.snmpcommunityname", keyPath);
    oem.getPropertyValue(enAgentCategoryOEM, L"oem.properties.product_code", valueName);
    plat::RegKey key;
    ASSERT_EQ(key.create(HKEY_CURRENT_USER, keyPath), ERROR_SUCCESS);
    ASSERT_EQ(key.setString(valueName, community), ERROR_SUCCESS);
}

} // namespace alerttest
