// Typed reads and subtree walks of the SNMP wrapper.
#include "deviceio/SNMPWrapper.h"

#include "common/FunctionTrace.h"

using namespace VeltorFramework;
using namespace VeltorFramework::SNMPSDK;
using namespace VeltorFramework::SNMPSDK2;

namespace {

// A byte-buffer value under the key holding a copy of the value's bytes.
SSNMPOidValue byteValue(const std::wstring& key, const SSNMPValue& v)
{
    SByteRange r = v.toByteRange();
    return SSNMPOidValue(key, r.data, r.length);
}

} // namespace

// Reads the first descriptor's object in the form its kind asks.
int SNMPWrapper::GetOIDs(const std::vector<SSNMPOidDesc>& descriptors, OidValueMap& values)
{
    FunctionTrace ft(g_pLogger, &g_logCompDevIo, L"SNMPWrapper::GetOIDs() Prev");
    if (descriptors.empty())
        return 0;
    const SSNMPOidDesc& d = descriptors.front();
    SSNMPOidValue result(d);
    int ok = 0;
    SSNMPOid oid;
    SSNMPValue value;
    if (SSNMPOid::FromString(d.getName(), oid) && GetOID(oid, value) == 1 && value.isValid()) {
        switch (d.getKind()) {
        case SSNMPOidDesc::kText:
            result.setStrVal(value.toString());
            ok = 1;
            break;
        case SSNMPOidDesc::kBytes: {
            SByteRange r = value.toByteRange();
            result.setByteVal(r.data, r.length);
            ok = 1;
            break;
        }
        case SSNMPOidDesc::kInteger:
            result.setIntVal(value.toInt32());
            ok = 1;
            break;
        default:
            break;
        }
    }
    values[d.getName()] = result;
    return ok;
}

// An empty prefix becomes the root's last arc, its "." included.
int SNMPWrapper::MakeSubtreePrefix(const std::wstring& root, std::wstring& prefix)
{
    if (!prefix.empty())
        return 1;
    std::size_t dot = root.rfind(L'.');
    if (dot != std::wstring::npos)
        prefix = root.substr(dot);
    return 1;
}

// Whether `current` lies below `root`, comparing whole arcs.
int SNMPWrapper::IsInSubtree(const std::wstring& root, const std::wstring& current,
                             const std::wstring& prefix)
{
    (void)prefix; // every arc of the root is compared, so the prefix adds nothing
    SSNMPOid r, c;
    if (!SSNMPOid::FromString(root, r) || !SSNMPOid::FromString(current, c))
        return 0;
    return c.isBelow(r) ? 1 : 0;
}

namespace {
// Error status of a version 1 agent asked for an object past the end of its view.
constexpr int kNoSuchNameStatus = 2;
} // namespace

// Walks the subtree with get-next requests. Only leaving the subtree, or a version 1 agent's
// noSuchName after bindings of it, ends the walk with 1; a step that fails (no answer, an answer that
// does not decode, an error status), an agent that stops moving forward or the step limit give 0,
// the bindings collected so far left in `collected`.
int SNMPWrapper::Walk(const std::wstring& root, SSNMPPDU& collected, int* deviceAnswers, std::wstring prefix)
{
    FunctionTrace ft(g_pLogger, &g_logCompDevIo, L"SNMPWrapper::Walk()");
    MakeSubtreePrefix(root, prefix);
    std::wstring current = root;
    SSNMPOid last;
    SSNMPOid::FromString(root, last);
    SSNMPPDU response;
    const std::size_t before = collected.getVarBindList().size();
    for (int step = 0;; ++step) {
        if (current.empty())
            return 0;
        if (step == kMaxWalkSteps) {
            ft.Log(L"[ERROR] SNMPWrapper::Walk, step limit reached below " + root);
            return 0;
        }
        // A failed step has set the device-answers flag from the status probe.
        if (GetNextOID(current, response, deviceAnswers) == 0 || (deviceAnswers && *deviceAnswers != 0)) {
            ft.Log(L"[ERROR] SNMPWrapper::Walk, no answer to the step after " + current);
            return 0;
        }
        if (response.getVarBindList().empty())
            return 0;
        if (response.getErrorStatus() != 0) {
            // noSuchName after bindings of the subtree: the agent has no object further on, so the walk
            // reached the end of the subtree; any other error fails the walk.
            if (response.getErrorStatus() == kNoSuchNameStatus && collected.getVarBindList().size() != before)
                return 1;
            ft.Log(L"[ERROR] SNMPWrapper::Walk, response status " +
                   std::to_wstring(response.getErrorStatus()) + L" after " + current);
            return 0;
        }
        const SSNMPVarBind& bind = response.getVarBindList()[0];
        current = bind.oid.toString();
        if (IsInSubtree(root, current, prefix) == 0)
            return 1;
        if (!(last < bind.oid)) {
            ft.Log(L"[ERROR] SNMPWrapper::Walk, the device answered " + current + L" again or out of order");
            return 0;
        }
        last = bind.oid;
        collected.getVarBindList().append(bind);
    }
}

// Walks and stores each binding of a known type under its identifier.
int SNMPWrapper::WalkAndCollect(const std::wstring& root, OidValueMap& values, int* deviceAnswers,
                                std::wstring prefix)
{
    SSNMPPDU collected;
    if (Walk(root, collected, deviceAnswers, prefix) == 0)
        return 0;
    for (const SSNMPVarBind& b : collected.getVarBindList()) {
        const std::wstring key = b.oid.toString();
        const SSNMPValue& v = b.value;
        switch (v.getType()) {
        case SSNMPValue::kInt32:
        case SSNMPValue::kUInt32:
        case SSNMPValue::kCounter32:
            values[key] = SSNMPOidValue(key, v.toInt32());
            break;
        case SSNMPValue::kOctetString:
        case SSNMPValue::kBitString: {
            std::wstring text = v.toString();
            values[key] = text.empty() ? byteValue(key, v) : SSNMPOidValue(key, text);
            break;
        }
        case SSNMPValue::kTimeTicks:
            values[key] = byteValue(key, v);
            break;
        default:
            break;
        }
    }
    return 1;
}
