// The process-wide table of OID.xml: symbolic key ("Group/Entry") to the entry's attributes.
#pragma once

#include <map>
#include <string>

namespace QVR::DeviceIO {

class OidTable {
public:
    using Attributes = std::map<std::wstring, std::wstring>;

    // The table, loaded from the data folder's UIScripts/OID.xml on the first call of any thread; a
    // file that does not load leaves it empty for the life of the process.
    static OidTable& Instance();
    // The attributes stored under the key; empty for a key the table does not hold.
    Attributes Lookup(const std::wstring& key) const;

private:
    OidTable() = default;
    void Load();

    std::map<std::wstring, Attributes> entries_;
};

} // namespace QVR::DeviceIO
