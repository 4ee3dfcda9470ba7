// The job tests' setting: this computer's address is 10.1.2.3 (the owner of the job records
// the devices give), and a job table text of one record.
#pragma once

#include <netdb.h>
#include <unistd.h>

#include <cstdio>
#include <initializer_list>
#include <utility>
#include <string>
#include <vector>

#include "devsim/snmp_agent.h"
#include "plat/localaddresses.h"
#include "plat/resolve.h"

namespace joblab {

// This computer's address is 10.1.2.3 (its host name answers it too); numeric texts are
// themselves; other names none.
struct HostHook {
    HostHook()
    {
        plat::setLocalAddressesTestHook([] { return std::vector<std::string>{"10.1.2.3"}; });
        char name[256] = {};
        gethostname(name, sizeof name - 1);
        const std::string host = name;
        plat::setResolveTestHook([host](const std::string& n, std::vector<plat::ResolvedAddress>& out) {
            if (n == host) {
                out.push_back(plat::ResolvedAddress::fromNumeric("10.1.2.3"));
                return 0;
            }
            const plat::ResolvedAddress numeric = plat::ResolvedAddress::fromNumeric(n);
            if (numeric.family == AF_UNSPEC)
                return EAI_NONAME;
            out.push_back(numeric);
            return 0;
        });
    }
    ~HostHook()
    {
        plat::setResolveTestHook({});
        plat::setLocalAddressesTestHook({});
    }
    HostHook(const HostHook&) = delete;
    HostHook& operator=(const HostHook&) = delete;
};

// A job table text of records of this computer, in order.
inline devsim::SnmpValue jobTable(std::initializer_list<std::pair<int, int>> jobs)
{
    devsim::SnmpValue v;
    v.oid = "1.3.6.1.4.1.236.11.5.1.12.14.1.0";
    v.type = "string";
    for (const auto& [id, status] : jobs) {
        char record[64];
        std::snprintf(record, sizeof record, "10.1.2.3.......%10d%4d", id, status);
        v.value += record;
    }
    return v;
}

// A job table text of one record of this computer: the job's id and status.
inline devsim::SnmpValue jobTable(int id, int status)
{
    return jobTable(std::initializer_list<std::pair<int, int>>{{id, status}});
}

} // namespace joblab
