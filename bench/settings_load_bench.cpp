// One visit's load of the settings screen: the manager's PAGE_LOAD reads a 300 KB configuration
// document from the simulated device, translates it, loads its rules and hands it to every page;
// next to one plain libcurl GET of the same document and one libxml2 parse. Goal: within 8x.
// Measured (release, on a shared 15-core machine): 287 ms against 16 ms (18x) while every page
// parsed the document and searched it with XPath; 101 ms against 19 ms (5.3x, mean of three) with
// the pages, the rules and the version sharing the manager's two parses and plain paths walked.
// Later (loaded machine, wall times varying twofold): 6.7x-15.7x (three runs; 185 M instructions a
// visit against 45 M under callgrind, 4.1x) while each page parsed its page text twice, once for its
// rules and once to save it; 6.5x-11.7x (three runs; 147 M instructions, 3.3x) with one parse.
// A third of the visit's CPU time is the walks of "//" paths through the 48,000 nodes of the
// document. Most of the wall time was waiting for the disk: every page file was flushed to disk
// with its folder (two fsyncs per page); written without waiting (pages are made again at every
// load), the visit took 2.8x-3.3x one GET and one parse (two runs).
#include "bench_home.h"
#include "loopback_device.h"

#include "UIManager.h"
#include "devsim/device.h"
#include "plat/text.h"
#include "settings/DeviceSettingsMgr.h"

#include <benchmark/benchmark.h>
#include <curl/curl.h>
#include <libxml/parser.h>

#include <cstdlib>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

// A configuration document of about 300 KB: the copy, eco and emulation groups, other groups of
// plain settings, and rules for a tenth of them.
const std::string& documentText()
{
    static const std::string text = [] {
        std::string s =
            "<?xml version=\"1.0\" encoding=\"UTF-8\"?><root><XMLVersion>2.5</XMLVersion><QVRInfo>";
        s += "<Eco><EcoModeSelect CURRENT=\"Eco_Off\"/><EcoSimulator><Toner><TonerSave "
             "CURRENT=\"OFF\"/></Toner>"
             "</EcoSimulator></Eco><Emulation><EmulationSetting><EmulationSelect "
             "CURRENT=\"AUTO\"><AUTO/><PCL/>"
             "</EmulationSelect></EmulationSetting></Emulation>";
        std::string rules;
        int n = 0;
        for (const char* group : {"Copy", "Machine", "Paper", "Layout", "Sound", "Graphic"}) {
            s += std::string("<") + group + ">";
            for (int i = 0; i < 450; ++i, ++n) {
                std::string name = "Setting" + std::to_string(n);
                s += "<" + name + " CURRENT=\"" + std::to_string(i % 7) +
                     "\" FACTORY=\"0\" STRING=\"Setting " + std::to_string(n) +
                     "\" UNIT=\"mm\"><A/><B/><C/></" + name + ">";
                if (n % 10 == 0)
                    rules += "<" + name + "><Disable><Condition><Setting" + std::to_string(n + 1) +
                             " CURRENT=\"1\"/></Condition></Disable></" + name + ">";
            }
            s += std::string("</") + group + ">";
        }
        return s + "</QVRInfo><Dependencies>" + rules + "</Dependencies></root>";
    }();
    return text;
}

// A simulated device serving the document on a loopback address this run holds.
devsim::Device& device()
{
    static std::unique_ptr<devsim::Device> dev = [] {
        for (const char* v : {"http_proxy", "HTTP_PROXY", "all_proxy", "ALL_PROXY"})
            unsetenv(v);
        devsim::Description d =
            devsim::parseDescription("<device model=\"QVR T100\"><http><path name=\"/QVR/QVR.XML\" "
                                     "type=\"text/xml\"/></http></device>",
                                     ".");
        d.configuration = std::make_shared<devsim::ConfigState>(documentText());
        return qvrbench::deviceOnHeldAddress([&d](const std::string& ip) {
            devsim::Options o = devsim::Options::at(ip);
            o.rawPort = 0;
            return std::make_unique<devsim::Device>(d, o);
        });
    }();
    return *dev;
}

void BM_SettingsVisitLoad(benchmark::State& state)
{
    qvrbench::useTemporaryHome();
    DeviceData selected;
    selected.uniqueid = 3;
    selected.status = 2;
    selected.isqvrsupported = 1;
    selected.ipaddress = plat::fromUtf8(device().ip());
    UIManager::Instance()->SetSelectedDevice(selected);
    QVR::DevSett::DeviceSettingsMgr mgr;
    mgr.initLogicClass(UIManager::Instance());
    std::vector<wchar_t> answer(QVR::DevSett::DeviceSettingsMgr::kAnswerChars, 0);
    for (auto _ : state) {
        // Pages whose group the document lacks answer 0 and write no page; the visit loads all.
        mgr.OnEvent(L"DeviceSettingsMgr", L"PAGE_LOAD", L"", answer.data());
        if (mgr.GetDeviceDocument().empty()) {
            state.SkipWithError("the document was not read");
            break;
        }
    }
    mgr.unInitLogicClass();
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(documentText().size()));
}

size_t collect(char* data, size_t size, size_t count, void* user)
{
    static_cast<std::string*>(user)->append(data, size * count);
    return size * count;
}

void BM_CurlGetAndParse(benchmark::State& state)
{
    const std::string url = "http://" + device().ip() + "/QVR/QVR.XML";
    std::string body;
    for (auto _ : state) {
        body.clear();
        CURL* c = curl_easy_init();
        curl_easy_setopt(c, CURLOPT_URL, url.c_str());
        curl_easy_setopt(c, CURLOPT_NOSIGNAL, 1L);
        curl_easy_setopt(c, CURLOPT_WRITEFUNCTION, collect);
        curl_easy_setopt(c, CURLOPT_WRITEDATA, &body);
        CURLcode rc = curl_easy_perform(c);
        curl_easy_cleanup(c);
        xmlDocPtr doc =
            xmlReadMemory(body.data(), static_cast<int>(body.size()), "QVR.XML", nullptr, XML_PARSE_NONET);
        if (rc != CURLE_OK || doc == nullptr) {
            state.SkipWithError("transfer or parse failed");
            break;
        }
        xmlFreeDoc(doc);
    }
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(documentText().size()));
}

} // namespace

BENCHMARK(BM_SettingsVisitLoad)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CurlGetAndParse)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
