// The history part of the alert settings page: ten history documents of 500 alerts each get their
// time stamps formatted and addresses padded, and their entries go into the page document, which
// is serialised; next to libxml2 parsing and serialising the same ten documents.
// Measured (release, shared 15-core machine, interleaved runs of eight): 1.66-1.78x of libxml2's
// time at load 30-40 (1.35x in instructions); 2.1-2.3x at load 45 (the page holds every device's
// entries at once, which a busier machine's caches feel more); 7.1-7.3x before each document was
// taken in once.
// Measured again side by side (release, five runs at load 30-32): 1.15-1.20x (5.04x in a run at
// load 55-73 when the two were timed apart).
#include "goal.h"
#include "turns.h"
#include <benchmark/benchmark.h>

#include <libxml/parser.h>

#include <string>
#include <vector>

#include "AlertHistoryView.h"
#include "AlertSettingsRecord.h"
#include "AlertXml.h"
#include "bench_home.h"
#include "plat/text.h"

namespace {

constexpr int kDevices = 10;
constexpr int kRows = 500;

// One device's history document as the history library gives it.
std::wstring historyDocument(int device)
{
    const std::wstring ip = L"10.0." + std::to_wstring(device) + L".5";
    std::wstring text = L"<ALERTHISTORY>";
    for (int i = 0; i < kRows; ++i)
        text += L"<Log Date=\"2024-03-10\" Severity=\"" + std::wstring(i % 2 ? L"Error" : L"Warning") +
                L"\" Description=\"Paper Jam at the Tray " + std::to_wstring(i % 7) + L"\" Timestamp=\"2024:3:10:" +
                std::to_wstring(i / 3600 % 24) + L":" + std::to_wstring(i / 60 % 60) + L":" + std::to_wstring(i % 60) +
                L"\" Model=\"QL-1100\" ipOrPort=\"" + ip + L"\"/>";
    return text + L"</ALERTHISTORY>";
}

// The ten documents.
const std::vector<std::wstring>& documents()
{
    static const std::vector<std::wstring> docs = [] {
        std::vector<std::wstring> d;
        for (int i = 0; i < kDevices; ++i)
            d.push_back(historyDocument(i));
        return d;
    }();
    return docs;
}

// The documents in UTF-8, as the peer takes them.
const std::vector<std::string>& utf8Documents()
{
    static const std::vector<std::string> utf8 = [] {
        std::vector<std::string> d;
        for (const std::wstring& text : documents())
            d.push_back(plat::toUtf8(text));
        return d;
    }();
    return utf8;
}

// The peer's work: libxml2 parses and serialises each document.
void libxml2ParseSerialize()
{
    for (const std::string& text : utf8Documents()) {
        xmlDocPtr doc = xmlReadMemory(text.data(), static_cast<int>(text.size()), nullptr, nullptr, 0);
        xmlChar* out = nullptr;
        int size = 0;
        xmlDocDumpMemory(doc, &out, &size);
        benchmark::DoNotOptimize(out);
        xmlFree(out);
        xmlFreeDoc(doc);
    }
}

// The suite: each document formatted, its entries gathered into the page's history element; beside
// the peer in turns, x_libxml2 the page's time over the peer's.
void BM_AlertHistoryPage(benchmark::State& state)
{
    qvrbench::useTemporaryHome();
    AlertSettingsRecord record;
    utf8Documents();
    qvrbench::inTurns(
        state,
        [&](double&) {
            MsXmlWrapper page(L"<alertsettings><history logexist=\"1\"/></alertsettings>", false);
            HistoryEntries entries(page);
            for (const std::wstring& text : documents())
                entries.Add(record, text);
            xmlNode* history = AlertXml::Select(page, L"/alertsettings/history");
            entries.Fill(history);
            benchmark::DoNotOptimize(AlertXml::DocumentXml(page));
            return true;
        },
        [](double&) {
            libxml2ParseSerialize();
            return true;
        },
        "x_libxml2", "");
    state.SetItemsProcessed(state.iterations() * kDevices * kRows);
}
BENCHMARK(BM_AlertHistoryPage)->UseManualTime()->Unit(benchmark::kMillisecond);

// The peer alone: libxml2 parsing and serialising the same documents.
void BM_Libxml2ParseSerialize(benchmark::State& state)
{
    utf8Documents();
    for (auto _ : state)
        libxml2ParseSerialize();
    state.SetItemsProcessed(state.iterations() * kDevices * kRows);
}
BENCHMARK(BM_Libxml2ParseSerialize)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    return qvrbench::runWithGoals(
        argc, argv, {},
        {{"BM_AlertHistoryPage", "BM_Libxml2ParseSerialize", qvrbench::Goal::TimeWithin, 2, "x_libxml2"}});
}
