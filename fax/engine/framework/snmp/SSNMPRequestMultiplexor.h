// Packs the requests of several handlers (scalars, table walks, probes) into one GET-NEXT PDU per
// exchange and splits each answer back to them. It builds PDUs; its owner sends them and hands the
// answers back.
#pragma once

#include "core/SSharedPtr.h"
#include "snmp/SSNMPTableWalk.h"

#include <list>
#include <map>
#include <vector>

namespace VeltorFramework::SNMPSDK2 {

class SSNMPRequestMultiplexor : private SNoncopyable {
public:
    class SCallback : private SNoncopyable {
    public:
        virtual ~SCallback() = default;
        virtual void onVarBinds(void* tag, SSNMPVarBindList::iterator first, SSNMPVarBindList::iterator last) = 0;
        virtual void onError(void* tag, SSNMPPDU::ErrorStatus status, const SSNMPOid& failedOid) = 0;
    };
    class STableCallback : private SNoncopyable {
    public:
        virtual ~STableCallback() = default;
        // One row; true stops the walk.
        virtual bool onRow(void* tag, const SSNMPOid& rowId, const SSNMPTableRow& row) = 0;
        // The walk's end: status 0 and an empty identifier when it ended by itself.
        virtual void onFinished(void* tag, SSNMPPDU::ErrorStatus status, const SSNMPOid& failedOid) = 0;
    };

    class SRequest : private SNoncopyable {
    public:
        SRequest(void* tag, std::vector<SSNMPOid> oids) : tag_(tag), oids_(std::move(oids)) {}
        virtual ~SRequest() = default;
        // This request's bindings of an answer; true asks for another exchange.
        virtual bool processResponse(SSNMPVarBindList::iterator first, SSNMPVarBindList::iterator last) = 0;
        virtual void processError(SSNMPPDU::ErrorStatus status, const SSNMPOid& failedOid) = 0;
        const std::vector<SSNMPOid>& oids() const { return oids_; }

    protected:
        void* tag_;
        std::vector<SSNMPOid> oids_;
    };
    class SSimpleRequest : public SRequest {
    public:
        SSimpleRequest(void* tag, const std::vector<SSNMPOid>& oids, SCallback* callback)
            : SRequest(tag, oids), callback_(callback)
        {
        }
        bool processResponse(SSNMPVarBindList::iterator first, SSNMPVarBindList::iterator last) override;
        void processError(SSNMPPDU::ErrorStatus status, const SSNMPOid& failedOid) override;

    private:
        SCallback* callback_;
    };
    class STableRequest : public SRequest {
    public:
        STableRequest(void* tag, const std::vector<SSNMPOid>& columns, STableCallback* callback, unsigned maxRows,
                      const SSNMPOid& startRowId, const SSNMPOid& endRowId);
        bool processResponse(SSNMPVarBindList::iterator first, SSNMPVarBindList::iterator last) override;
        void processError(SSNMPPDU::ErrorStatus status, const SSNMPOid& failedOid) override;

    private:
        STableCallback* callback_;
        SSNMPSimpleTableWalk walk_;
    };

    SSNMPRequestMultiplexor() = default;
    ~SSNMPRequestMultiplexor() = default;

    void addSimpleRequest(const std::vector<SSNMPOid>& oids, SCallback* callback);
    void addTableRequest(const std::vector<SSNMPOid>& columns, STableCallback* callback, unsigned maxRows,
                         const SSNMPOid& startRowId, const SSNMPOid& endRowId);
    // Forgets what is pending and packs the queue.
    void start(std::vector<SSNMPPDU>& out);
    // One GET-NEXT of every queued request's identifiers, in queue order; nothing for an empty queue.
    void buildPdus(std::vector<SSNMPPDU>& out);
    // One answer; `out` gets the next PDU, if any.
    void processResponse(const SSNMPPDU& response, std::vector<SSNMPPDU>& out);
    bool isIdle() const { return pending_.empty(); }
    void cancel(int requestId) { pending_.erase(requestId); }

private:
    using RequestPtr = SSharedPtr<SRequest>;
    std::map<int, std::vector<RequestPtr>> pending_;
    std::list<RequestPtr> queue_;
};

} // namespace VeltorFramework::SNMPSDK2
