// An SNMP object identifier: its arcs, read from and written as dotted text.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace VeltorFramework::SNMPSDK2 {

class SSNMPOid {
public:
    static constexpr std::size_t kMaxArcs = 128;

    SSNMPOid() = default;

    // Parses dotted decimal text ("1.3.6.1", an optional leading "."); false and no change for
    // anything else, an arc above 32 bits or more than kMaxArcs arcs.
    static bool FromString(const std::wstring& text, SSNMPOid& oid);

    // The dotted text; empty for an empty identifier.
    std::wstring toString() const;
    const std::vector<std::uint32_t>& arcs() const { return arcs_; }
    bool empty() const { return arcs_.empty(); }
    // Whether this identifier lies below `root` (root's arcs are a proper prefix of it).
    bool isBelow(const SSNMPOid& root) const;

    bool operator==(const SSNMPOid& other) const { return arcs_ == other.arcs_; }
    bool operator<(const SSNMPOid& other) const { return arcs_ < other.arcs_; }

private:
    std::vector<std::uint32_t> arcs_;
};

} // namespace VeltorFramework::SNMPSDK2
