// The saved device list with 1000 entries: the list's text built from its records and read back
// into records, each next to libxml2 alone dumping and parsing the same document; the ratio to the
// peer is printed with the second of each pair.
// Measured (release, on a shared 15-core machine): the save at 5.5x the dump (140 M instructions
// against 33 M under callgrind) while it built a document tree, set each attribute by name and
// serialized the tree; 0.43x-0.79x (21 M instructions) with the text written straight out and only
// values holding markup or non-ASCII characters escaped through libxml2 (two runs).
#include "devicelist/DeviceList.h"

#include <libxml/parser.h>
#include <libxml/tree.h>

#include <plat/text.h>

#include "bench_home.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <map>
#include <string>
#include <vector>

namespace {

constexpr int kEntries = 1000;

// 1000 records with every text field filled, half of them network and half USB devices.
std::vector<PrinterInfo> records()
{
    std::vector<PrinterInfo> list;
    for (int i = 0; i < kEntries; ++i) {
        PrinterInfo p;
        const std::wstring n = std::to_wstring(i);
        p.isusb = i % 2;
        p.serialnumber = L"SN" + n;
        p.ipaddress =
            p.isusb ? L"" : L"192.168." + std::to_wstring(i / 250) + L"." + std::to_wstring(i % 250);
        p.portname = p.isusb ? L"USB" + n : L"IP_" + p.ipaddress;
        p.printername = L"Printer " + n;
        p.modelname = L"QX " + n;
        p.fullmodelname = L"Calder QX " + n + L" Series";
        p.manufacturer = L"Calder";
        p.deviceid = L"MFG:Calder;CMD:PCL,PDF;MDL:QX " + n + L";MODE:SCN,FAX;";
        p.extdevid = L"QVR,SCR,APO,Pwrnap,TOUT30";
        p.drivername = L"Calder QX Driver";
        p.macaddress = L"00:11:22:33:44:55";
        p.productid = static_cast<std::uint16_t>(i);
        p.vendorid = 0x1A2B;
        list.push_back(p);
    }
    return list;
}

// The list's text, built once.
const std::wstring& savedText()
{
    static const std::wstring text = [] {
        qvrbench::useTemporaryHome();
        return DeviceList::CreateInstance()->BuildDeviceListXml(records(), {});
    }();
    return text;
}

// Nanoseconds per iteration of the last run of each benchmark.
std::map<std::string, double>& nanos()
{
    static std::map<std::string, double> m;
    return m;
}

// Times the loop body and, for the list's own step, adds its ratio to the peer's.
template <typename Body>
void timed(benchmark::State& state, const std::string& name, const std::string& peer, Body body)
{
    auto start = std::chrono::steady_clock::now();
    for (auto _ : state)
        body();
    std::chrono::duration<double, std::nano> spent = std::chrono::steady_clock::now() - start;
    nanos()[name] =
        spent.count() / static_cast<double>(std::max<benchmark::IterationCount>(state.iterations(), 1));
    if (!peer.empty() && nanos().count(peer) && nanos()[peer] > 0)
        state.counters["ratio_to_libxml2"] = nanos()[name] / nanos()[peer];
}

// The peer of the save: libxml2 dumping the parsed document.
void BM_Libxml2Dump(benchmark::State& state)
{
    const std::string bytes = plat::toUtf8(savedText());
    xmlDoc* doc =
        xmlReadMemory(bytes.data(), static_cast<int>(bytes.size()), nullptr, nullptr, XML_PARSE_NONET);
    timed(state, "dump", "", [doc] {
        xmlChar* out = nullptr;
        int size = 0;
        xmlDocDumpMemory(doc, &out, &size);
        benchmark::DoNotOptimize(out);
        xmlFree(out);
    });
    xmlFreeDoc(doc);
}
BENCHMARK(BM_Libxml2Dump)->Unit(benchmark::kMillisecond);

// The save's own step: the document of 1000 records and its text.
void BM_DeviceListSave(benchmark::State& state)
{
    const std::vector<PrinterInfo> list = records();
    savedText();
    DeviceList* devices = DeviceList::CreateInstance();
    timed(state, "save", "dump", [&] {
        std::wstring text = devices->BuildDeviceListXml(list, {});
        benchmark::DoNotOptimize(text);
    });
}
BENCHMARK(BM_DeviceListSave)->Unit(benchmark::kMillisecond);

// The peer of the load: libxml2 parsing the same text.
void BM_Libxml2Parse(benchmark::State& state)
{
    const std::string bytes = plat::toUtf8(savedText());
    timed(state, "parse", "", [&bytes] {
        xmlDoc* doc =
            xmlReadMemory(bytes.data(), static_cast<int>(bytes.size()), nullptr, nullptr, XML_PARSE_NONET);
        benchmark::DoNotOptimize(doc);
        xmlFreeDoc(doc);
    });
}
BENCHMARK(BM_Libxml2Parse)->Unit(benchmark::kMillisecond);

// The load's own step: the text read back into 1000 records.
void BM_DeviceListLoad(benchmark::State& state)
{
    const std::wstring& text = savedText();
    timed(state, "load", "parse", [&] {
        std::vector<PrinterInfo> list;
        int found = 0;
        if (!DeviceList::ReadPrinterList(text, list, found) || list.size() != kEntries)
            state.SkipWithError("the list did not read back");
        benchmark::DoNotOptimize(list);
    });
}
BENCHMARK(BM_DeviceListLoad)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
