#include "snmp/CommIterator.h"

#include "snmp/IPInterface.h"
#include "snmp/IPXInterface.h"

namespace snmp {

// Makes one transport of each kind: IP, then IPX.
CommIterator::CommIterator() : CommIterator(false) {}

CommIterator::CommIterator(bool unicast)
{
    interfaces_.push_back(std::make_unique<IPInterface>(unicast));
    interfaces_.push_back(std::make_unique<IPXInterface>());
}

// The first transport.
CommInterface* CommIterator::getFirst()
{
    cursor_ = 0;
    return getNext();
}

// The next transport; null after the last.
CommInterface* CommIterator::getNext()
{
    return cursor_ < interfaces_.size() ? interfaces_[cursor_++].get() : nullptr;
}

} // namespace snmp
