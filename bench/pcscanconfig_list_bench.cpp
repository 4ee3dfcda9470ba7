// The scan program's profile list of one device, as the configuration server answers it: the device
// looked up in the saved list, its 40-item capability document and its configuration of the Default
// profile and 30 more read, and all 30 rendered; next to libxml2 alone parsing and serialising the
// profile template 31 times.
// Measured (release, loaded shared machine): 8.8 ms for the list against 1.0 ms (8.7x) while every
// call parsed the configuration file four times over, each profile's form parsed the template and
// each option look-up read and parsed its list; 1.67-1.72 ms against 0.94-1.1 ms (1.55-1.8x) at a
// load of 5 to 10, 1.80-2.12 ms against 0.98-1.12 ms (1.8-2.1x) at a load of 19, with the file's
// profiles and the capabilities kept while their files read the same, the template parsed once per
// thread and copied sharing its names, option lists read once per document, the watermark built as
// elements and the document grown once. The rendering alone: 3.7 ms (3.6x) before, 1.46-1.69 ms
// (1.3-1.7x) now; what is left is each form's copy of the template, its edits and its serialisation,
// and each call's copies of the 31 kept profiles.
// Measured again (load 20-27, medians of five): 1.27 ms against 0.648 ms (2.00x), the rendering
// alone 0.951 ms (1.50x). With plain subtrees serialised directly (29 K instructions a form in
// place of libxml2's dump at 98 K; callgrind: the rendering 10.6 M a call, was 12.65 M; a call
// 1.27x the peer's 9.37 M, was 1.49x), at load 10-15, side by side with the build before: 0.89-1.52
// ms against 0.62-1.05 ms (1.32-1.45x), the build before 1.24-2.37x in the same minutes.
// Timed apart from the peer the list's ratio still swung with the load (1.74x on a quiet machine,
// 2.41x beside a CI run); the list now times the peer beside it in every iteration: 1.60-1.72x at
// load 19, also in a run where both took twice their usual time.
#include "bench_home.h"
#include "template_peer.h"

#include "ConfigStore.h"
#include "ScanProfileListDocument.h"
#include "ScanProfileMgr.h"
#include "WexConfig.h"

#include "Config/IConfigMgr.h"
#include "common/FileUtil.h"

#include <benchmark/benchmark.h>

#include "goal.h"
#include <libxml/parser.h>
#include <libxml/tree.h>
#include <plat/text.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace fs = std::filesystem;

namespace {

const wchar_t kDevice[] = L"10.0.0.42";
constexpr int kUserProfiles = 30;

std::string readFile(const fs::path& p)
{
    std::ifstream in(p, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

// The shipped capability document with five more resolutions: 40 option items.
std::string capabilityDocument()
{
    std::string caps = readFile(fs::path(QVR_DEVSIM_FIXTURES) / "CAP.XML");
    const std::string more =
        "<Item ID=\"DPI_100\" STRING=\"100 dpi\"/><Item ID=\"DPI_240\" STRING=\"240 dpi\"/>"
        "<Item ID=\"DPI_400\" STRING=\"400 dpi\"/><Item ID=\"DPI_1200\" STRING=\"1200 dpi\"/>"
        "<Item ID=\"DPI_2400\" STRING=\"2400 dpi\"/>";
    const std::size_t at = caps.find("</ScanResolution>");
    if (at != std::string::npos)
        caps.insert(at, more);
    return caps;
}

// The number of option items in a capability document.
std::size_t itemCount(const std::string& caps)
{
    std::size_t n = 0;
    for (std::size_t at = caps.find("<Item"); at != std::string::npos; at = caps.find("<Item", at + 1))
        ++n;
    return n;
}

// The profile template of the shipped configuration, as the server reads it.
const std::string& profileTemplate()
{
    static const std::string text = [] {
        PCScanConfig::ScanProfileMgr mgr;
        mgr.Initialize();
        return plat::toUtf8(mgr.ProfileTemplate());
    }();
    return text;
}

// A configuration of the Default profile and 30 more, each a full copy of the template, as the
// settings plug-in saves them.
std::string configurationDocument()
{
    const std::string& t = profileTemplate();
    std::string out = "<pcscansettings><profiles>";
    for (int i = 0; i <= kUserProfiles; ++i) {
        xmlDocPtr doc = xmlReadMemory(t.data(), static_cast<int>(t.size()), "profile.xml", nullptr,
                                      XML_PARSE_NONET | XML_PARSE_NOBLANKS);
        if (doc == nullptr)
            return {};
        const std::string name = i == 0 ? "Default" : "Profile " + std::to_string(i);
        xmlNodePtr root = xmlDocGetRootElement(doc);
        xmlSetProp(root, BAD_CAST "name", BAD_CAST name.c_str());
        xmlSetProp(root, BAD_CAST "displayname", BAD_CAST name.c_str());
        xmlBufferPtr buf = xmlBufferCreate();
        xmlNodeDump(buf, doc, root, 0, 0);
        out += reinterpret_cast<const char*>(xmlBufferContent(buf));
        xmlBufferFree(buf);
        xmlFreeDoc(doc);
    }
    return out + "</profiles></pcscansettings>";
}

// The shipped configuration in a temporary home, the saved device list, the device's cached
// capabilities and its configuration file; false when any is missing.
bool setUp()
{
    static const bool ok = [] {
        qvrbench::useTemporaryHome();
        const fs::path program = fs::path(std::getenv("XDG_DATA_HOME")) / "program";
        fs::create_directories(program);
        fs::copy_file(QVR_SHELL_CONFIG_XML, program / "Config.xml", fs::copy_options::overwrite_existing);
        ConfigStore::SetProgramFolder(program);
        IConfigMgr::IInitConfigMgr();
        std::wstring list = L"<devicelist><printerinfo portname=\"\" displayhostname=\"0\" hostname=\"\" "
                            L"ipaddress=\"10.0.0.42\" modelname=\"N\"/></devicelist>";
        if (IConfigMgr::ISetConfigData(1, L"UI", L"devicelist", list) != 0)
            return false;
        const fs::path data(plat::toUtf8(FileUtil::GetAllUsersFolder()));
        const std::string caps = capabilityDocument();
        if (itemCount(caps) != 40 || profileTemplate().empty())
            return false;
        fs::create_directories(data / "DeviceCaps");
        std::ofstream(data / "DeviceCaps" / "10.0.0.42.xml", std::ios::binary) << caps;
        const std::string config = configurationDocument();
        if (config.empty())
            return false;
        fs::create_directories(data / "ScanConfig" / "PCScanConfig");
        std::ofstream(data / "ScanConfig" / "PCScanConfig" / "10.0.0.42.xml", std::ios::binary) << config;
        return true;
    }();
    return ok;
}

// Nanoseconds per iteration of the libxml2 peer's last run.
double& peerNanos()
{
    static double n = 0;
    return n;
}

// Runs the loop body for every iteration and returns the nanoseconds each took.
template <typename Body> double timed(benchmark::State& state, Body body)
{
    const auto start = std::chrono::steady_clock::now();
    for (auto _ : state)
        body();
    const std::chrono::duration<double, std::nano> spent = std::chrono::steady_clock::now() - start;
    return spent.count() / static_cast<double>(std::max<benchmark::IterationCount>(state.iterations(), 1));
}

void BM_Libxml2TemplateParseSerialise31(benchmark::State& state)
{
    if (!setUp()) {
        state.SkipWithError("the device was not set up");
        return;
    }
    const std::string& text = profileTemplate();
    std::size_t bytes = 0;
    peerNanos() = timed(state, [&] { bytes += qvrbench::parseAndSerialise(text, kUserProfiles + 1); });
    benchmark::DoNotOptimize(bytes);
}

void BM_ScanProfileListOf30Profiles(benchmark::State& state)
{
    if (!setUp()) {
        state.SkipWithError("the device was not set up");
        return;
    }
    ComPtr<IWexConfig_CALDER> wex;
    if (plat::com::createObject<PCScanConfig::WexConfig>(nullptr, IID_IWexConfig_CALDER, wex.putVoid()) !=
        S_OK) {
        state.SkipWithError("no configuration object");
        return;
    }
    BSTR first;
    if (wex->GetScanProfileList(&first, kDevice, -1) != S_OK ||
        PCScanConfig::ScanProfileMgr::Instance()->Profiles().size() != kUserProfiles + 1) {
        state.SkipWithError("the device's 31 profiles were not read");
        return;
    }
    // The list and the libxml2 peer's work in turns in every iteration, so both meet the same moment
    // of a shared machine: the row's time is the list's alone.
    const std::string& text = profileTemplate();
    std::chrono::duration<double> mine{}, peer{};
    std::size_t bytes = 0;
    for (auto _ : state) {
        const auto begin = std::chrono::steady_clock::now();
        BSTR doc;
        wex->GetScanProfileList(&doc, kDevice, -1);
        bytes += doc.str().size();
        const auto middle = std::chrono::steady_clock::now();
        bytes += qvrbench::parseAndSerialise(text, kUserProfiles + 1);
        const auto end = std::chrono::steady_clock::now();
        mine += middle - begin;
        peer += end - middle;
        state.SetIterationTime(std::chrono::duration<double>(middle - begin).count());
    }
    benchmark::DoNotOptimize(bytes);
    state.counters["document_chars"] = static_cast<double>(first.str().size());
    if (peer.count() > 0)
        state.counters["ratio_to_libxml2"] = mine.count() / peer.count();
}

// The rendering alone, the device selected once: what the list costs beyond reading its files.
void BM_ScanProfileListRenderingOnly(benchmark::State& state)
{
    if (!setUp()) {
        state.SkipWithError("the device was not set up");
        return;
    }
    PCScanConfig::ScanProfileMgr mgr;
    mgr.Initialize();
    if (!mgr.SelectDevice(kDevice) || mgr.Profiles().size() != kUserProfiles + 1) {
        state.SkipWithError("the device's 31 profiles were not read");
        return;
    }
    std::size_t bytes = 0;
    const double nanos = timed(state, [&] { bytes += PCScanConfig::BuildScanProfileList(mgr, -1).size(); });
    benchmark::DoNotOptimize(bytes);
    if (peerNanos() > 0)
        state.counters["ratio_to_libxml2"] = nanos / peerNanos();
}

} // namespace

BENCHMARK(BM_Libxml2TemplateParseSerialise31)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ScanProfileListOf30Profiles)->Unit(benchmark::kMillisecond)->UseManualTime();
BENCHMARK(BM_ScanProfileListRenderingOnly)->Unit(benchmark::kMillisecond);
int main(int argc, char** argv)
{
    return qvrbench::runWithGoals(argc, argv, {},
                                  {{"BM_ScanProfileListOf30Profiles", "BM_Libxml2TemplateParseSerialise31",
                                    qvrbench::Goal::TimeWithin, 2, "ratio_to_libxml2"}});
}
