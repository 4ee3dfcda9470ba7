// The request multiplexor.
#include "snmp/SSNMPRequestMultiplexor.h"

#include "core/SLogger.h"

namespace VeltorFramework::SNMPSDK2 {
namespace {

Logger::SLogModule& log()
{
    return Logger::getLogModule(L"VF_SNMP_SDK2");
}

// Hands a walk's rows and end to the table request's callback.
class STableWalkCallback final : public SSNMPTableWalk::SCallback {
public:
    STableWalkCallback(void* tag, SSNMPRequestMultiplexor::STableCallback* callback) : tag_(tag), callback_(callback) {}
    bool onRow(const SSNMPOid& rowId, const SSNMPTableRow& row) override
    {
        return callback_ ? callback_->onRow(tag_, rowId, row) : true;
    }
    void onDone() override
    {
        if (callback_)
            callback_->onFinished(tag_, 0, SSNMPOid());
    }

private:
    void* tag_;
    SSNMPRequestMultiplexor::STableCallback* callback_;
};

} // namespace

bool SSNMPRequestMultiplexor::SSimpleRequest::processResponse(SSNMPVarBindList::iterator first,
                                                              SSNMPVarBindList::iterator last)
{
    if (callback_)
        callback_->onVarBinds(tag_, first, last);
    return false;
}

void SSNMPRequestMultiplexor::SSimpleRequest::processError(SSNMPPDU::ErrorStatus status, const SSNMPOid& failedOid)
{
    if (callback_)
        callback_->onError(tag_, status, failedOid);
}

SSNMPRequestMultiplexor::STableRequest::STableRequest(void* tag, const std::vector<SSNMPOid>& columns,
                                                      STableCallback* callback, unsigned maxRows,
                                                      const SSNMPOid& startRowId, const SSNMPOid& endRowId)
    : SRequest(tag, {}), callback_(callback)
{
    walk_.init(columns, oids_, maxRows, startRowId, endRowId);
}

bool SSNMPRequestMultiplexor::STableRequest::processResponse(SSNMPVarBindList::iterator first,
                                                             SSNMPVarBindList::iterator last)
{
    STableWalkCallback adapter(tag_, callback_);
    walk_.processResponse(first, last, adapter, oids_);
    return !oids_.empty();
}

void SSNMPRequestMultiplexor::STableRequest::processError(SSNMPPDU::ErrorStatus status, const SSNMPOid& failedOid)
{
    if (callback_)
        callback_->onFinished(tag_, status, failedOid);
}

void SSNMPRequestMultiplexor::addSimpleRequest(const std::vector<SSNMPOid>& oids, SCallback* callback)
{
    if (oids.empty())
        return;
    RequestPtr r(new (std::nothrow) SSimpleRequest(this, oids, callback));
    if (r)
        queue_.push_back(r);
}

void SSNMPRequestMultiplexor::addTableRequest(const std::vector<SSNMPOid>& columns, STableCallback* callback,
                                              unsigned maxRows, const SSNMPOid& startRowId, const SSNMPOid& endRowId)
{
    if (columns.empty())
        return;
    RequestPtr r(new (std::nothrow) STableRequest(this, columns, callback, maxRows, startRowId, endRowId));
    if (r)
        queue_.push_back(r);
}

void SSNMPRequestMultiplexor::start(std::vector<SSNMPPDU>& out)
{
    pending_.clear();
    buildPdus(out);
}

void SSNMPRequestMultiplexor::buildPdus(std::vector<SSNMPPDU>& out)
{
    out.clear();
    if (queue_.empty())
        return;
    SSNMPPDU pdu(SSNMPPDU::GETNEXT);
    if (!pdu.hasPdu())
        return;
    std::vector<RequestPtr> packed;
    for (RequestPtr& r : queue_) {
        for (const SSNMPOid& o : r->oids())
            pdu.getVarBindList().push_back(o, SSNMPValue::Null());
        packed.push_back(r);
    }
    queue_.clear();
    pending_[pdu.getRequestId()] = std::move(packed);
    out.push_back(pdu);
}

void SSNMPRequestMultiplexor::processResponse(const SSNMPPDU& response, std::vector<SSNMPPDU>& out)
{
    out.clear();
    auto entry = pending_.find(response.getRequestId());
    if (entry == pending_.end()) {
        log().print(L"SSNMPRequestMultiplexor::processResponse: request id not found, skipping");
        return;
    }
    std::vector<RequestPtr> requests = std::move(entry->second);
    pending_.erase(entry);
    SSNMPPDU::ErrorStatus status = response.getErrorStatus();
    unsigned index = response.getErrorIndex();
    if (status != 0 && index == 0) {
        log().print(L"SSNMPRequestMultiplexor::processResponse: response error status is %d, error index is 0, general "
                    L"error, skipping",
                    status);
        return;
    }
    if (status != 0) {
        log().print(L"SSNMPRequestMultiplexor::processResponse: response error status is %d, error index is %d, fixing",
                    status, index);
        unsigned position = 1;
        bool covered = false;
        for (RequestPtr& r : requests) {
            unsigned n = static_cast<unsigned>(r->oids().size());
            if (index >= position && index < position + n) {
                covered = true;
                SSNMPOid failed = r->oids()[index - position];
                r->processError(status, failed);
            } else {
                queue_.push_back(r);
            }
            position += n;
        }
        if (!covered)
            log().print(L"SSNMPRequestMultiplexor::processResponse: response error status is %d, bad error index %d",
                        status, index);
    } else {
        // A short answer is refused whole, before any request hears of it.
        const SSNMPVarBindList& list = response.getVarBindList();
        std::size_t needed = 0;
        for (RequestPtr& r : requests)
            needed += r->oids().size();
        if (list.size() < needed) {
            log().print(L"SSNMPRequestMultiplexor::processResponse: short pdu received, skipping");
            queue_.clear();
            return;
        }
        SSNMPVarBindList::iterator cursor = list.begin();
        for (RequestPtr& r : requests) {
            SSNMPVarBindList::iterator end = cursor + r->oids().size();
            if (r->processResponse(cursor, end))
                queue_.push_back(r);
            cursor = end;
        }
    }
    buildPdus(out);
}

} // namespace VeltorFramework::SNMPSDK2
