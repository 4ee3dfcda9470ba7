// Localizing a device configuration document (the simulated device's QVR.XML) whose cache file is
// present: parse the document, parse the cache file, copy the labels, write the document out. The
// peer is libxml2 doing the same two parses, the copy and one save, beside it in every iteration.
// Measured (release, five runs at load 28-30, side by side): 1.19-1.23x of libxml2's time (0.74x
// to 1.24x timed apart).
#include "common/FileUtil.h"
#include "tests/MarkTranslator.h"

#include <plat/text.h>
#include <plat/xml.h>

#include "bench_home.h"

#include <benchmark/benchmark.h>

#include "goal.h"
#include "turns.h"

#include <filesystem>
#include <fstream>
#include <sstream>

namespace fs = std::filesystem;

namespace {

// The simulated device's document.
const std::string& deviceDocument()
{
    static std::string text = [] {
        std::ifstream in(QVR_DEVSIM_QVR_XML, std::ios::binary);
        std::ostringstream s;
        s << in.rdbuf();
        return s.str();
    }();
    return text;
}

// A manager for locale "fr" whose cache file of the document exists; the file's path.
Localize& frenchManager(fs::path& cacheFile)
{
    static fs::path file;
    static Localize* manager = [] {
        qvrbench::useTemporaryHome();
        auto* m = MarkTranslator::FrenchManager().release();
        m->LocalizeDeviceXml(plat::fromUtf8(deviceDocument()), {L"STRING", L"UNIT", L"BUTTONLABEL"},
                             L"QVRInfo");
        for (const auto& e : fs::directory_iterator(
                 fs::path(plat::toUtf8(FileUtil::GetCommonAllUsersFolder())) / "CachedFiles"))
            if (e.path().filename().string().rfind("fr_", 0) == 0)
                file = e.path();
        return m;
    }();
    cacheFile = file;
    return *manager;
}

// The peer's work: libxml2 parses both documents, copies the labels by position and saves the
// document; false when a document does not parse.
bool libxml2TwoParsesOneSave(const std::string& text, const fs::path& cacheFile)
{
    plat::xml::ParseResult live = plat::xml::parseMemory(text);
    plat::xml::ParseResult cached = plat::xml::parseFile(cacheFile);
    if (!live || !cached)
        return false;
    std::vector<xmlNode*> a = plat::xml::selectAll(live.doc.get(), "//QVRInfo//*");
    std::vector<xmlNode*> b = plat::xml::selectAll(cached.doc.get(), "//QVRInfo//*");
    for (std::size_t i = 0; i < a.size() && i < b.size(); ++i)
        for (const char* name : {"STRING", "UNIT", "BUTTONLABEL"}) {
            std::string v;
            if (plat::xml::attribute(b[i], name, v) && !v.empty())
                plat::xml::setAttribute(a[i], name, v);
        }
    std::string out = plat::xml::serializeNode(plat::xml::rootElement(live.doc.get()));
    benchmark::DoNotOptimize(out);
    return true;
}

// The peer alone.
void BM_Libxml2TwoParsesOneSave(benchmark::State& state)
{
    fs::path cacheFile;
    frenchManager(cacheFile);
    if (cacheFile.empty()) {
        state.SkipWithError("no cache file was written");
        return;
    }
    const std::string& text = deviceDocument();
    for (auto _ : state)
        if (!libxml2TwoParsesOneSave(text, cacheFile)) {
            state.SkipWithError("a document did not parse");
            break;
        }
}
BENCHMARK(BM_Libxml2TwoParsesOneSave)->Unit(benchmark::kMicrosecond);

// The localization manager on the same document, its cache file present; beside the peer in turns,
// x_libxml2 its time over the peer's.
void BM_LocalizeDeviceXmlCached(benchmark::State& state)
{
    fs::path cacheFile;
    Localize& loc = frenchManager(cacheFile);
    if (cacheFile.empty()) {
        state.SkipWithError("no cache file was written");
        return;
    }
    const std::string& utf8 = deviceDocument();
    const std::wstring text = plat::fromUtf8(utf8);
    const std::vector<std::wstring> attributes{L"STRING", L"UNIT", L"BUTTONLABEL"};
    qvrbench::inTurns(
        state,
        [&](double&) {
            std::wstring out = loc.LocalizeDeviceXml(text, attributes, L"QVRInfo");
            benchmark::DoNotOptimize(out);
            return out.find(L"~Copies") != std::wstring::npos;
        },
        [&](double&) { return libxml2TwoParsesOneSave(utf8, cacheFile); }, "x_libxml2",
        "the labels were not localized or a document did not parse");
}
BENCHMARK(BM_LocalizeDeviceXmlCached)->UseManualTime()->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char** argv)
{
    return qvrbench::runWithGoals(argc, argv, {},
                                  {{"BM_LocalizeDeviceXmlCached", "BM_Libxml2TwoParsesOneSave",
                                    qvrbench::Goal::TimeWithin, 1.5, "x_libxml2"}});
}
