// The SNMP read community the user stored for the suite: the user registry's value under the OEM
// description's key ("oem.paths.registry.properties.snmpcommunityname"), named by the product code.
#pragma once

#include <string>

// The stored community; empty when none is stored, the value is not a text or it takes more than
// 260 bytes as UTF-16 with its terminator.
std::wstring StoredSnmpCommunity();
