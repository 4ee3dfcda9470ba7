#include "tavserver/TavStatusPoller.h"

#include <chrono>
#include <string>
#include <vector>

#include "snmp/OID.h"
#include "snmp/OctetString.h"
#include "snmp/ReqRespPDU.h"
#include "snmp/SNMPManager.h"
#include "snmp/Target.h"
#include "snmp/VarBind.h"

namespace {

// The value of one hexadecimal digit, or -1.
int hexDigit(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    return -1;
}

} // namespace

TavStatusPoller::TavStatusPoller(ReadFunction onRead, int timeoutSeconds, int retries, SilenceFunction onSilence)
    : onRead_(std::move(onRead)), onSilence_(std::move(onSilence)), timeoutSeconds_(timeoutSeconds),
      retries_(retries)
{
}

// No read hands anything on once the poller ends; each is joined (at most its time-out).
TavStatusPoller::~TavStatusPoller()
{
    stopping_ = true;
    std::map<ULONG, Reader> readers;
    {
        std::lock_guard<std::mutex> l(lock_);
        readers.swap(readers_);
    }
    for (auto& [id, r] : readers)
        r.thread.join();
}

// Joins the reads that have ended; the lock is held.
void TavStatusPoller::reapEnded()
{
    for (auto it = readers_.begin(); it != readers_.end();) {
        if (!it->second.done) {
            ++it;
            continue;
        }
        it->second.thread.join();
        it = readers_.erase(it);
    }
}

void TavStatusPoller::Poll(ULONG taskId, const TavStatusTarget& target)
{
    std::lock_guard<std::mutex> l(lock_);
    reapEnded();
    if (stopping_ || readers_.count(taskId))
        return;
    Reader& reader = readers_[taskId];
    reader.thread = std::thread([this, taskId, target] {
        const std::optional<TavTaskTable::StatusBytes> bytes = Read(target, timeoutSeconds_, retries_);
        if (bytes && !stopping_ && onRead_)
            onRead_(taskId, *bytes);
        else if (!bytes && !stopping_ && onSilence_)
            onSilence_(taskId);
        std::lock_guard<std::mutex> done(lock_);
        auto it = readers_.find(taskId);
        if (it != readers_.end())
            it->second.done = true;
        changed_.notify_all();
    });
}

bool TavStatusPoller::Reading(ULONG taskId) const
{
    std::lock_guard<std::mutex> l(lock_);
    auto it = readers_.find(taskId);
    return it != readers_.end() && !it->second.done;
}

bool TavStatusPoller::WaitIdle(std::uint64_t ms)
{
    std::unique_lock<std::mutex> l(lock_);
    return changed_.wait_for(l, std::chrono::milliseconds(ms), [this] {
        for (const auto& [id, r] : readers_)
            if (!r.done)
                return false;
        return true;
    });
}

// The octet string's bytes through its hexadecimal text.
std::optional<TavTaskTable::StatusBytes> TavStatusPoller::Read(const TavStatusTarget& target, int timeoutSeconds,
                                                               int retries)
{
    snmp::Target agent;
    agent.setAgentAddress(target.address.c_str());
    agent.setReadCommunity(target.community.c_str());
    agent.setTimeout(timeoutSeconds);
    agent.setRetryCount(retries);
    snmp::VarBind bind;
    bind.setOID(snmp::OID(target.oid.c_str()));
    snmp::ReqRespPDU pdu;
    pdu.setVarBindList(&bind, 1);
    snmp::SNMPManager manager;
    if (manager.get(pdu, agent) != 0 || pdu.getVarBindCount() < 1)
        return std::nullopt;
    const snmp::SNMPDataType* value = pdu.getVarBind(0).getValue();
    if (!value || value->getDataType() != snmp::SNMP_DT_OCTETSTRING)
        return std::nullopt;
    const char* hex = static_cast<const snmp::OctetString*>(value)->toHexString();
    TavTaskTable::StatusBytes bytes{};
    const std::string text = hex ? hex : "";
    std::size_t n = 0;
    int high = -1;
    for (char c : text) {
        const int d = hexDigit(c);
        if (d < 0)
            continue;
        if (high < 0) {
            high = d;
            continue;
        }
        if (n == bytes.size())
            break;
        bytes[n++] = static_cast<BYTE>(16 * high + d);
        high = -1;
    }
    return bytes;
}
