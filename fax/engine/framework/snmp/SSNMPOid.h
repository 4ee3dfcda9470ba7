// An SNMP object identifier as a value: up to 128 arcs inline, longer ones on the heap.
#pragma once

#include "core/SString.h"

#include <cstdint>

namespace VeltorFramework::SNMPSDK2 {

class SSNMPOid {
public:
    static constexpr unsigned kInline = 128;

    SSNMPOid() = default;
    SSNMPOid(const unsigned* arcs, unsigned count);
    SSNMPOid(std::initializer_list<unsigned> arcs);
    SSNMPOid(const SSNMPOid& other);
    SSNMPOid& operator=(const SSNMPOid& other);
    ~SSNMPOid();

    unsigned length() const { return count_; }
    const unsigned* data() const { return heap_ ? heap_ : inline_; }
    unsigned at(unsigned i) const { return data()[i]; }

    // Whether this identifier begins with every arc of `prefix` (the empty one begins everything).
    bool startsWith(const SSNMPOid& prefix) const;
    // The arcs from `first` on; empty when `first` is not below the count.
    SSNMPOid suffix(unsigned first) const;
    // Appends the other's arcs; false (nothing changed) when memory runs out.
    bool append(const SSNMPOid& other);
    static SSNMPOid concat(const SSNMPOid& a, const SSNMPOid& b);
    void clear();

    // Dotted decimal (an optional leading "."), at most 128 arcs, parsed by the library; on failure
    // `out` is left as it was.
    static bool FromString(const SWString& text, SSNMPOid& out);
    // The arcs joined by "." (no leading dot); empty for the empty identifier.
    SWString toString() const;

    friend bool operator==(const SSNMPOid& a, const SSNMPOid& b);
    friend bool operator!=(const SSNMPOid& a, const SSNMPOid& b) { return !(a == b); }
    friend bool operator<(const SSNMPOid& a, const SSNMPOid& b);
    friend bool operator>=(const SSNMPOid& a, const SSNMPOid& b) { return !(a < b); }

private:
    bool assign(const unsigned* arcs, unsigned count);

    unsigned inline_[kInline];
    unsigned count_ = 0;
    unsigned* heap_ = nullptr;
};

} // namespace VeltorFramework::SNMPSDK2
