// Object identifiers.
#include "snmp/SSNMPOid.h"

#include "snmp/SSNMPLibrary.h"

#include <net-snmp/net-snmp-config.h>
#include <net-snmp/net-snmp-includes.h>

#include <cstring>
#include <new>
#include <string>

namespace VeltorFramework::SNMPSDK2 {

SSNMPOid::SSNMPOid(const unsigned* arcs, unsigned count)
{
    assign(arcs, count);
}

SSNMPOid::SSNMPOid(std::initializer_list<unsigned> arcs)
{
    assign(arcs.begin(), static_cast<unsigned>(arcs.size()));
}

SSNMPOid::SSNMPOid(const SSNMPOid& other)
{
    assign(other.data(), other.count_);
}

SSNMPOid& SSNMPOid::operator=(const SSNMPOid& other)
{
    if (this != &other)
        assign(other.data(), other.count_);
    return *this;
}

SSNMPOid::~SSNMPOid()
{
    clear();
}

bool SSNMPOid::assign(const unsigned* arcs, unsigned count)
{
    if (count > kInline) {
        auto* fresh = new (std::nothrow) unsigned[count];
        if (!fresh) {
            clear();
            return false;
        }
        std::memcpy(fresh, arcs, count * sizeof(unsigned));
        clear();
        heap_ = fresh;
    } else {
        if (count && arcs != inline_)
            std::memmove(inline_, arcs, count * sizeof(unsigned));
        delete[] heap_;
        heap_ = nullptr;
    }
    count_ = count;
    return true;
}

void SSNMPOid::clear()
{
    delete[] heap_;
    heap_ = nullptr;
    count_ = 0;
}

bool SSNMPOid::startsWith(const SSNMPOid& prefix) const
{
    if (prefix.count_ > count_)
        return false;
    return std::memcmp(data(), prefix.data(), prefix.count_ * sizeof(unsigned)) == 0;
}

SSNMPOid SSNMPOid::suffix(unsigned first) const
{
    if (first >= count_)
        return SSNMPOid();
    return SSNMPOid(data() + first, count_ - first);
}

bool SSNMPOid::append(const SSNMPOid& other)
{
    if (other.count_ == 0)
        return true;
    unsigned total = count_ + other.count_;
    if (total < count_)
        return false;
    if (total <= kInline) {
        std::memcpy(inline_ + count_, other.data(), other.count_ * sizeof(unsigned));
        count_ = total;
        return true;
    }
    auto* fresh = new (std::nothrow) unsigned[total];
    if (!fresh)
        return false;
    std::memcpy(fresh, data(), count_ * sizeof(unsigned));
    std::memcpy(fresh + count_, other.data(), other.count_ * sizeof(unsigned));
    delete[] heap_;
    heap_ = fresh;
    count_ = total;
    return true;
}

SSNMPOid SSNMPOid::concat(const SSNMPOid& a, const SSNMPOid& b)
{
    SSNMPOid out(a);
    out.append(b);
    return out;
}

bool SSNMPOid::FromString(const SWString& text, SSNMPOid& out)
{
    SAString narrow;
    if (!text.toNarrow(narrow) || narrow.empty())
        return false;
    oid arcs[kInline];
    size_t count = kInline;
    {
        SSNMPLibraryLock hold;
        if (!read_objid(narrow.c_str(), arcs, &count))
            return false;
    }
    unsigned converted[kInline];
    for (size_t i = 0; i < count; ++i) {
        if (arcs[i] > 0xFFFFFFFFu)
            return false;
        converted[i] = static_cast<unsigned>(arcs[i]);
    }
    SSNMPOid parsed(converted, static_cast<unsigned>(count));
    out = parsed;
    return true;
}

SWString SSNMPOid::toString() const
{
    std::wstring s;
    for (unsigned i = 0; i < count_; ++i) {
        if (i)
            s += L'.';
        s += std::to_wstring(data()[i]);
    }
    SWString out;
    out.assign(s.c_str(), s.size());
    return out;
}

bool operator==(const SSNMPOid& a, const SSNMPOid& b)
{
    return a.count_ == b.count_ && std::memcmp(a.data(), b.data(), a.count_ * sizeof(unsigned)) == 0;
}

bool operator<(const SSNMPOid& a, const SSNMPOid& b)
{
    unsigned n = a.count_ < b.count_ ? a.count_ : b.count_;
    const unsigned *x = a.data(), *y = b.data();
    for (unsigned i = 0; i < n; ++i)
        if (x[i] != y[i])
            return x[i] < y[i];
    return a.count_ < b.count_;
}

} // namespace VeltorFramework::SNMPSDK2
