// The transports of one request, handed out in order: IP first, then IPX.
#pragma once

#include "snmp/CommInterface.h"

#include <memory>
#include <vector>

namespace snmp {

class CommIterator {
public:
    CommIterator();
    // With `unicast`, an IP interface for requests to one agent (IPInterface(bool)).
    explicit CommIterator(bool unicast);
    // The first transport; null when there is none.
    CommInterface* getFirst();
    // The next transport; null after the last.
    CommInterface* getNext();

private:
    std::vector<std::unique_ptr<CommInterface>> interfaces_;
    std::size_t cursor_ = 0;
};

} // namespace snmp
