// One build of the settings page's profile documents for a device whose capability document lists
// 40 items: the page form of each of 31 profiles and the configuration document with their stored
// forms; next to libxml2 parsing and serialising the profile template 31 times.
// Measured (release, on a shared machine): 19.4 ms for both against 1.42 ms while every form parsed
// the template and every path went through XPath; 5.0 ms for the page forms and 4.9 ms for the
// configuration document against 1.42 ms (3.5x each) with plain child paths walked, attributes
// looked up directly and the template parsed once per thread and copied for each form; 3.3 ms and
// 3.1 ms against 1.0 ms (3.3x, 3.1x) in a later run of that build. Now 1.88-1.99 ms for the page
// forms and 1.53-1.73 ms for the configuration document against 0.96-1.10 ms (1.8-2.0x, 1.6x; the
// page forms 2.0-2.2x before the copies shared the template's names), with the watermark built as
// elements instead of parsed, single attributes set without a map, texts and values that stand
// unchanged left in place, the format group's container found once, the custom size limits copied
// straight from their kept parse, each form's copy of the template sharing its names, the documents
// grown once and faster UTF-8 conversion. What is left is each form's copy of the template, its
// edits and labels and its serialisation; the page forms sit at the goal, not below it.
// Measured again (load 20-27, medians of five): 1.31 ms and 1.28 ms against 0.728 ms (1.80x, 1.76x).
// Timed apart, the page forms' ratio swung with the load from 1.73x to 2.25x run by run (callgrind:
// 15.5 M instructions against the peer's 8.4 M, 1.84x); each row now times the peer beside it in
// every iteration: 1.66-1.74x and 1.37-1.42x at load 17-19.
#include "bench_home.h"
#include "template_peer.h"

#include "common/MsXmlWrapper.h"
#include "pcscan/ScanProfileMgr.h"

#include <benchmark/benchmark.h>

#include "goal.h"
#include <libxml/parser.h>
#include <plat/text.h>
#include <plat/xml.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

namespace {

// A capability document of 40 option items.
std::string capabilityDocument()
{
    std::string s = "<DeviceCapability><ProductInfo><Vid>1A2B</Vid><Pid>3C4D</Pid></ProductInfo>"
                    "<SoftwareInterfaceInfo><Scan2PC><Scan2PCInfo><ScannerType Value=\"DADF\"/>";
    auto list = [&s](const char* option, const char* prefix, int n) {
        s += std::string("<") + option + " DefaultValue=\"" + prefix + "0\">";
        for (int i = 0; i < n; ++i)
            s += std::string("<Item ID=\"") + prefix + std::to_string(i) + "\" STRING=\"" + option + " " +
                 std::to_string(i) + "\"/>";
        s += std::string("</") + option + ">";
    };
    list("ScanSize", "SIZE_", 9);
    s += "<ScanSize><Item ID=\"SIZE_CUSTOM\" WidthMAX=\"216\" HeightMAX=\"356\" UNIT=\"mm\"/></ScanSize>";
    list("FileFormat", "FORMAT_", 6);
    list("ScanColor", "COLOR_", 4);
    list("ScanResolution", "DPI_", 6);
    list("OriginalType", "ORIGINAL_", 4);
    list("Darkness", "DARKNESS_", 4);
    list("Orientation", "ORIENTATION_", 2);
    list("Quality", "QUALITY_", 4);
    return s + "</Scan2PCInfo></Scan2PC></SoftwareInterfaceInfo></DeviceCapability>";
}

// The profile template of the shipped configuration.
std::wstring shippedTemplate()
{
    MsXmlWrapper config(L"" QVR_SHELL_CONFIG_XML, true);
    xmlNode* entry = config.SelectFirst(L"/QVRConfig/section[@id='UIScripts']/pcscansettings");
    return plat::fromUtf8(plat::xml::textOf(entry));
}

// The manager with the device's capabilities and 31 profiles.
ScanProfileMgr* manager()
{
    static ScanProfileMgr* mgr = [] {
        qvrbench::useTemporaryHome();
        const std::filesystem::path folder = std::getenv("XDG_DATA_HOME");
        std::filesystem::create_directories(folder);
        const std::string caps = (folder / "caps.xml").string();
        std::ofstream(caps, std::ios::binary) << capabilityDocument();
        ScanProfileMgr* m = ScanProfileMgr::Instance();
        m->profileTemplate_ = shippedTemplate();
        m->caps_.capsFilePath_ = plat::fromUtf8(caps);
        m->caps_.Parse();
        auto first = std::make_unique<ScanProfile>(m->profileTemplate_);
        first->ReadXml(m->profileTemplate_);
        first->name = L"Default";
        m->profiles_.push_back(std::move(first));
        std::wstring message;
        for (int i = 1; i <= 30; ++i)
            m->AddProfile(L"Profile " + std::to_wstring(i), message);
        return m;
    }();
    return mgr;
}

// Whether the manager holds its 31 profiles and the device's lists.
bool ready(benchmark::State& state, ScanProfileMgr* mgr)
{
    if (mgr->profiles_.size() == 31 && mgr->caps_.scanSizeIds_.size() == 10 &&
        mgr->caps_.fileFormatIds_.size() == 6)
        return true;
    state.SkipWithError("the manager was not set up");
    return false;
}

// The work and the libxml2 peer's in turns in every iteration, so both meet the same moment of a
// shared machine: the row's time is the work's alone, x_libxml2 the work's time over the peer's.
template <typename Work> void besideThePeer(benchmark::State& state, const ScanProfileMgr* mgr, Work work)
{
    const std::string text = plat::toUtf8(mgr->profileTemplate_);
    std::chrono::duration<double> mine{}, peer{};
    std::size_t bytes = 0;
    for (auto _ : state) {
        const auto begin = std::chrono::steady_clock::now();
        bytes += work();
        const auto middle = std::chrono::steady_clock::now();
        bytes += qvrbench::parseAndSerialise(text, 31);
        const auto end = std::chrono::steady_clock::now();
        mine += middle - begin;
        peer += end - middle;
        state.SetIterationTime(std::chrono::duration<double>(middle - begin).count());
    }
    benchmark::DoNotOptimize(bytes);
    if (peer.count() > 0)
        state.counters["x_libxml2"] = mine.count() / peer.count();
}

void BM_PageFormsOf31Profiles(benchmark::State& state)
{
    ScanProfileMgr* mgr = manager();
    if (!ready(state, mgr))
        return;
    besideThePeer(state, mgr, [mgr] {
        std::size_t bytes = 0;
        for (auto& p : mgr->profiles_)
            bytes += p->GetPageXml().size();
        return bytes;
    });
}

void BM_SettingsDocumentOf31Profiles(benchmark::State& state)
{
    ScanProfileMgr* mgr = manager();
    if (!ready(state, mgr))
        return;
    besideThePeer(state, mgr, [mgr] { return mgr->GetSettingsXml().size(); });
}

void BM_Libxml2TemplateParseSerialise(benchmark::State& state)
{
    const std::string text = plat::toUtf8(manager()->profileTemplate_);
    std::size_t bytes = 0;
    for (auto _ : state)
        bytes += qvrbench::parseAndSerialise(text, 31);
    benchmark::DoNotOptimize(bytes);
}

} // namespace

BENCHMARK(BM_PageFormsOf31Profiles)->Unit(benchmark::kMillisecond)->UseManualTime();
BENCHMARK(BM_SettingsDocumentOf31Profiles)->Unit(benchmark::kMillisecond)->UseManualTime();
BENCHMARK(BM_Libxml2TemplateParseSerialise)->Unit(benchmark::kMillisecond);
int main(int argc, char** argv)
{
    using qvrbench::Goal;
    return qvrbench::runWithGoals(
        argc, argv, {},
        {{"BM_PageFormsOf31Profiles", "BM_Libxml2TemplateParseSerialise", Goal::TimeWithin, 2, "x_libxml2"},
         {"BM_SettingsDocumentOf31Profiles", "BM_Libxml2TemplateParseSerialise", Goal::TimeWithin, 2,
          "x_libxml2"}});
}
