// The table walk, the request multiplexor and the result handlers over response PDUs built here.
#include "snmp/SSNMPRequestMultiplexor.h"
#include "snmp/SSNMPResultHandlers.h"
#include "snmp/SSNMPTableWalk.h"
#include "snmp_support.h"

#include <gtest/gtest.h>

using namespace VeltorFramework;
using namespace VeltorFramework::SNMPSDK2;
using fwtest::id;
using fwtest::response;
using fwtest::text;

namespace {

const SSNMPOid kCol1 = id("1.3.6.1.2.1.2.2.1.2");
const SSNMPOid kCol2 = id("1.3.6.1.2.1.2.2.1.6");

// The rows a walk delivered, and whether it ended.
class Rows final : public SSNMPTableWalk::SCallback {
public:
    bool onRow(const SSNMPOid& rowId, const SSNMPTableRow& row) override
    {
        rows.push_back({rowId, row});
        return stopAt != 0 && rows.size() >= stopAt;
    }
    void onDone() override { ++done; }
    std::vector<std::pair<SSNMPOid, SSNMPTableRow>> rows;
    std::size_t stopAt = 0;
    int done = 0;
};

// A table held as (column, row) -> value; answers a GET-NEXT of OIDs as an agent would.
struct Table {
    std::map<SSNMPOid, SSNMPValue> cells;
    SSNMPPDU answer(int requestId, const std::vector<SSNMPOid>& asked) const
    {
        std::vector<fwtest::Binding> b;
        for (const SSNMPOid& o : asked) {
            auto it = cells.upper_bound(o);
            if (it == cells.end())
                b.push_back({o, SSNMPValue::EndOfMibView()});
            else
                b.push_back({it->first, it->second});
        }
        return response(requestId, b);
    }
};

SSNMPOid cell(const SSNMPOid& column, unsigned row)
{
    return SSNMPOid::concat(column, SSNMPOid{row});
}

// Walks the table to its end (at most 20 exchanges).
void walk(SSNMPSimpleTableWalk& w, const Table& t, Rows& rows, std::vector<SSNMPOid> next)
{
    for (int i = 0; i < 20 && !next.empty(); ++i) {
        SSNMPPDU r = t.answer(1, next);
        w.processResponse(r.getVarBindList().begin(), r.getVarBindList().end(), rows, next);
    }
}

} // namespace

TEST(SnmpTableWalk, RowsHolesLimitsAndEnds)
{
    Table t;
    for (unsigned row : {1u, 2u, 3u, 4u, 7u})
        t.cells[cell(kCol1, row)] = SSNMPValue::FromInt32(static_cast<int>(row));
    for (unsigned row : {1u, 2u, 4u, 7u})
        t.cells[cell(kCol2, row)] = text("mac" + std::to_string(row));
    t.cells[id("1.3.6.1.2.1.2.2.1.7.1")] = SSNMPValue::FromInt32(1); // the next column

    struct Case {
        unsigned maxRows;
        SSNMPOid start, end;
        std::vector<unsigned> rows;
    };
    const Case cases[] = {
        {0, {}, {}, {1, 2, 3, 4, 7}}, {1, {}, {}, {1}},   {0, {}, SSNMPOid{5}, {1, 2, 3, 4, 7}},
        {0, {}, SSNMPOid{3}, {1, 2, 3}}, {2, SSNMPOid{2}, {}, {3, 4}},
    };
    for (const Case& c : cases) {
        SSNMPSimpleTableWalk w;
        std::vector<SSNMPOid> next;
        w.init({kCol1, kCol2}, next, c.maxRows, c.start, c.end);
        ASSERT_EQ(next.size(), 2u);
        EXPECT_EQ(next[0], SSNMPOid::concat(kCol1, c.start));
        Rows rows;
        walk(w, t, rows, next);
        std::vector<unsigned> got;
        for (auto& [rowId, row] : rows.rows)
            got.push_back(rowId.at(0));
        EXPECT_EQ(got, c.rows) << "maxRows " << c.maxRows;
        EXPECT_EQ(rows.done, 1) << "a walk ends once";
    }

    // Column 2 has no row 3: row 3 has column 1 alone, and column 2 is asked the same again.
    SSNMPSimpleTableWalk w;
    std::vector<SSNMPOid> next;
    w.init({kCol1, kCol2}, next, 0, {}, {});
    Rows rows;
    for (int i = 0; i < 3; ++i) {
        SSNMPPDU r = t.answer(1, next);
        w.processResponse(r.getVarBindList().begin(), r.getVarBindList().end(), rows, next);
    }
    ASSERT_EQ(rows.rows.size(), 3u);
    EXPECT_EQ(rows.rows[2].second.size(), 1u);
    EXPECT_EQ(rows.rows[2].second.count(kCol1), 1u);
    ASSERT_EQ(next.size(), 2u);
    EXPECT_EQ(next[1], cell(kCol2, 2)) << "column 2 asks again from row 2";
    SSNMPPDU r4 = t.answer(1, next);
    w.processResponse(r4.getVarBindList().begin(), r4.getVarBindList().end(), rows, next);
    EXPECT_EQ(rows.rows[3].second.size(), 2u) << "column 2 gives row 4";
}

TEST(SnmpTableWalk, EndOfMibViewShortAnswersAndLoopingAgents)
{
    fwtest::FrameworkLog log({"VF_SNMP_SDK2"});
    SSNMPSimpleTableWalk w;
    std::vector<SSNMPOid> next;
    w.init({kCol1, kCol2}, next, 0, {}, {});
    Rows rows;
    SSNMPPDU ended = response(1, {{kCol1, SSNMPValue::EndOfMibView()}, {kCol2, SSNMPValue::EndOfMibView()}});
    w.processResponse(ended.getVarBindList().begin(), ended.getVarBindList().end(), rows, next);
    EXPECT_TRUE(rows.rows.empty());
    EXPECT_EQ(rows.done, 1);
    EXPECT_TRUE(next.empty());
    EXPECT_TRUE(log.contains("SSNMPSimpleTableWalk::processResponse: no row id, done"));

    SSNMPSimpleTableWalk shortWalk;
    shortWalk.init({kCol1, kCol2}, next, 0, {}, {});
    Rows shortRows;
    SSNMPPDU one = response(1, {{cell(kCol1, 1), SSNMPValue::FromInt32(1)}});
    shortWalk.processResponse(one.getVarBindList().begin(), one.getVarBindList().end(), shortRows, next);
    EXPECT_TRUE(log.contains("m_column_oids/response varbind list size mismatch"));
    ASSERT_EQ(next.size(), 1u) << "the column without a binding is dropped";
    EXPECT_EQ(next[0], cell(kCol1, 1));

    // An agent that answers what it was asked again ends the column instead of walking forever.
    SSNMPPDU again = response(1, {{cell(kCol1, 1), SSNMPValue::FromInt32(1)}});
    shortWalk.processResponse(again.getVarBindList().begin(), again.getVarBindList().end(), shortRows, next);
    EXPECT_TRUE(next.empty());
    EXPECT_EQ(shortRows.done, 1);
}

namespace {

// Records what a simple request's callback is given.
class Simple final : public SSNMPRequestMultiplexor::SCallback {
public:
    void onVarBinds(void*, SSNMPVarBindList::iterator first, SSNMPVarBindList::iterator last) override
    {
        std::vector<SSNMPOid> names;
        for (auto it = first; it != last; ++it)
            names.push_back(it->first);
        calls.push_back(names);
    }
    void onError(void*, SSNMPPDU::ErrorStatus status, const SSNMPOid& failed) override
    {
        errors.push_back({status, failed});
    }
    std::vector<std::vector<SSNMPOid>> calls;
    std::vector<std::pair<SSNMPPDU::ErrorStatus, SSNMPOid>> errors;
};

std::vector<SSNMPOid> names(const SSNMPPDU& p)
{
    std::vector<SSNMPOid> out;
    for (auto it = p.getVarBindList().begin(); it != p.getVarBindList().end(); ++it)
        out.push_back(it->first);
    return out;
}

std::vector<fwtest::Binding> echo(const std::vector<SSNMPOid>& asked)
{
    std::vector<fwtest::Binding> b;
    for (const SSNMPOid& o : asked)
        b.push_back({SSNMPOid::concat(o, SSNMPOid{0}), SSNMPValue::FromInt32(1)});
    return b;
}

} // namespace

TEST(SnmpMultiplexor, PacksSplitsAndRecoversFromErrors)
{
    fwtest::FrameworkLog log({"VF_SNMP_SDK2"});
    const std::vector<SSNMPOid> a{id("1.3.6.1.2.1.1.1"), id("1.3.6.1.2.1.1.2")};
    const std::vector<SSNMPOid> b{id("1.3.6.1.2.1.1.3"), id("1.3.6.1.2.1.1.4"), id("1.3.6.1.2.1.1.5")};
    struct Case {
        const char* what;
        int answered; // bindings in the answer, -1 for an error status
        long errorIndex;
        int firstCalls, secondCalls, secondErrors;
        std::size_t followUp; // bindings in the next PDU
        const char* line;
    };
    const Case cases[] = {
        {"whole", 5, 0, 1, 1, 0, 0, nullptr},
        {"short", 4, 0, 0, 0, 0, 0, "short pdu received, skipping"},
        {"index 4", -1, 4, 0, 0, 1, 2, "error status is 3, error index is 4, fixing"},
        {"index 9", -1, 9, 0, 0, 0, 5, "bad error index 9"},
        {"general", -1, 0, 0, 0, 0, 0, "error index is 0, general error, skipping"},
    };
    for (const Case& c : cases) {
        SSNMPRequestMultiplexor m;
        Simple first, second;
        m.addSimpleRequest(a, &first);
        m.addSimpleRequest(b, &second);
        m.addSimpleRequest({}, &first);
        std::vector<SSNMPPDU> out;
        m.start(out);
        ASSERT_EQ(out.size(), 1u);
        EXPECT_EQ(out[0].getType(), SSNMPPDU::GETNEXT);
        std::vector<SSNMPOid> asked = names(out[0]);
        ASSERT_EQ(asked.size(), 5u);
        EXPECT_EQ(asked[2], b[0]);
        EXPECT_FALSE(m.isIdle());
        SSNMPPDU r = c.answered >= 0
                         ? response(out[0].getRequestId(),
                                    echo(std::vector<SSNMPOid>(asked.begin(), asked.begin() + c.answered)))
                         : response(out[0].getRequestId(), echo(asked), 2, c.errorIndex);
        std::vector<SSNMPPDU> next;
        m.processResponse(r, next);
        EXPECT_EQ(first.calls.size(), static_cast<std::size_t>(c.firstCalls)) << c.what;
        EXPECT_EQ(second.calls.size(), static_cast<std::size_t>(c.secondCalls)) << c.what;
        ASSERT_EQ(second.errors.size(), static_cast<std::size_t>(c.secondErrors)) << c.what;
        if (c.secondErrors) {
            EXPECT_EQ(second.errors[0].first, 3u);
            EXPECT_EQ(second.errors[0].second, b[1]) << "index 4 is the second request's second OID";
        }
        if (c.firstCalls) {
            EXPECT_EQ(first.calls[0].size(), 2u);
        }
        if (c.secondCalls) {
            EXPECT_EQ(second.calls[0].size(), 3u);
        }
        ASSERT_EQ(next.size(), c.followUp ? 1u : 0u) << c.what;
        if (c.followUp) {
            EXPECT_EQ(names(next[0]).size(), c.followUp) << c.what;
        }
        if (c.line) {
            EXPECT_TRUE(log.contains(c.line)) << c.line;
        }
        if (!c.followUp) {
            EXPECT_TRUE(m.isIdle()) << c.what;
        }
    }

    SSNMPRequestMultiplexor m;
    Simple one;
    m.addSimpleRequest(a, &one);
    std::vector<SSNMPPDU> out, next;
    m.start(out);
    m.cancel(out[0].getRequestId());
    EXPECT_TRUE(m.isIdle());
    m.processResponse(response(out[0].getRequestId(), echo(a)), next);
    EXPECT_TRUE(one.calls.empty());
    EXPECT_TRUE(log.contains("request id not found, skipping"));
    m.buildPdus(out);
    EXPECT_TRUE(out.empty()) << "an empty queue gives no PDU";
}

namespace {

class TableRows final : public SSNMPRequestMultiplexor::STableCallback {
public:
    bool onRow(void*, const SSNMPOid&, const SSNMPTableRow&) override { return false; }
    void onFinished(void*, SSNMPPDU::ErrorStatus status, const SSNMPOid& failed) override
    {
        finished.push_back({status, failed});
    }
    std::vector<std::pair<SSNMPPDU::ErrorStatus, SSNMPOid>> finished;
};

// Runs the multiplexor against an agent's objects until it has nothing more to send.
void serve(SSNMPRequestMultiplexor& m, const Table& agent, int errorAtFirst = 0)
{
    std::vector<SSNMPPDU> out;
    m.start(out);
    for (int i = 0; i < 20 && !out.empty(); ++i) {
        SSNMPPDU r = agent.answer(out[0].getRequestId(), names(out[0]));
        if (i == 0 && errorAtFirst)
            r = response(out[0].getRequestId(), echo(names(out[0])), 2, errorAtFirst);
        std::vector<SSNMPPDU> next;
        m.processResponse(r, next);
        out = next;
    }
}

} // namespace

TEST(SnmpHandlers, MacAddressPrinterCheckAndGetNext)
{
    Table agent;
    agent.cells[cell(ifPhysAddressOid(), 1)] = SSNMPValue::FromBytes("", 0, SSNMPValue::TypeOctetString);
    agent.cells[cell(ifPhysAddressOid(), 2)] =
        SSNMPValue::FromBytes("\x00\x15\x99\x0a\xbc\xde", 6, SSNMPValue::TypeOctetString);
    agent.cells[cell(ifPhysAddressOid(), 3)] =
        SSNMPValue::FromBytes("\x01\x02\x03\x04\x05\x06", 6, SSNMPValue::TypeOctetString);
    {
        SSNMPRequestMultiplexor m;
        SSNMPMACAddressHandler mac;
        m.addTableRequest({ifPhysAddressOid()}, &mac, 5, {}, {});
        serve(m, agent);
        EXPECT_EQ(std::wstring(mac.macAddress().c_str()), L"00 15 99 0A BC DE") << "lo's empty address is passed over";
        EXPECT_TRUE(m.isIdle());
    }
    {
        SSNMPRequestMultiplexor m;
        TableRows rows;
        m.addTableRequest({ifPhysAddressOid()}, &rows, 0, {}, {});
        serve(m, agent);
        ASSERT_EQ(rows.finished.size(), 1u) << "a walk that ends is finished once, status 0";
        EXPECT_EQ(rows.finished[0].first, 0u);
        EXPECT_EQ(rows.finished[0].second.length(), 0u);
    }
    EXPECT_EQ(SSNMPMACAddressHandler::format(text("12345")).length(), 0u);
    EXPECT_EQ(SSNMPMACAddressHandler::format(SSNMPValue::FromInt32(6)).length(), 0u);

    struct Printer {
        SSNMPValue value;
        const char* name;
        int errorIndex;
        bool printer;
    };
    const Printer printers[] = {
        {text("x"), "1.3.6.1.2.1.43.5.1.1.1.1", 0, true},
        {text("x"), "1.3.6.1.2.1.44.1.0", 0, false},
        {SSNMPValue::EndOfMibView(), "1.3.6.1.2.1.43", 0, false},
        {text("x"), "1.3.6.1.2.1.43.5.1.1.1.1", 1, false},
    };
    for (const Printer& p : printers) {
        Table one;
        one.cells[id(p.name)] = p.value;
        if (p.value.isException()) {
            SSNMPRequestMultiplexor m;
            SSNMPPrinterCheckHandler check;
            m.addSimpleRequest({printerMibOid()}, &check);
            std::vector<SSNMPPDU> out, next;
            m.start(out);
            m.processResponse(response(out[0].getRequestId(), {{printerMibOid(), p.value}}), next);
            EXPECT_EQ(check.isPrinter(), p.printer) << p.name;
            continue;
        }
        SSNMPRequestMultiplexor m;
        SSNMPPrinterCheckHandler check;
        m.addSimpleRequest({printerMibOid()}, &check);
        serve(m, one, p.errorIndex);
        EXPECT_EQ(check.isPrinter(), p.printer) << p.name;
    }

    // Three identifiers, the middle one noSuchName: the two others are asked again and answered.
    Table three;
    three.cells[id("1.3.6.1.2.1.1.1.0")] = text("descr");
    three.cells[id("1.3.6.1.2.1.1.5.0")] = text("name");
    three.cells[id("1.3.6.1.2.1.1.6.0")] = text("where");
    const SSNMPOid asked[] = {id("1.3.6.1.2.1.1.1"), id("1.3.6.1.2.1.1.4"), id("1.3.6.1.2.1.1.6")};
    SSNMPSimpleGetNextHandler handler(asked, 3);
    SSNMPRequestMultiplexor m;
    handler.request(m);
    serve(m, three, 2);
    std::vector<SSNMPValue> values = handler.values();
    ASSERT_EQ(values.size(), 2u);
    EXPECT_EQ(std::wstring(values[0].toString().c_str()), L"descr");
    EXPECT_EQ(std::wstring(values[1].toString().c_str()), L"where");
    EXPECT_EQ(handler.valueOf(1), nullptr);
}

TEST(SnmpHandlers, AValueStaysWithItsIdentifier)
{
    // The first identifier's answer left its subtree: the value the second gets stays the second's.
    Table agent;
    agent.cells[id("1.3.6.1.4.1.236.11.5.1.1.1.27.0")] = text("other object");
    agent.cells[id("1.3.6.1.4.1.2699.1.2.1.2.1.1.3.1")] = text("MFG:Veltor;MDL:QVR F100;");
    const SSNMPOid asked[] = {id("1.3.6.1.4.1.236.11.5.1.1.1.26"), id("1.3.6.1.4.1.2699.1.2.1.2.1.1.3")};
    SSNMPSimpleGetNextHandler handler(asked, 2);
    SSNMPRequestMultiplexor m;
    handler.request(m);
    serve(m, agent);
    ASSERT_EQ(handler.values().size(), 1u);
    EXPECT_EQ(handler.valueOf(0), nullptr);
    ASSERT_NE(handler.valueOf(1), nullptr);
    EXPECT_EQ(std::wstring(handler.valueOf(1)->toString().c_str()), L"MFG:Veltor;MDL:QVR F100;");
}
