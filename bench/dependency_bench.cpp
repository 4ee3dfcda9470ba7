// The dependency engine over a generated configuration document (1,000 entities, 4,000 rules):
// LoadDependencies, and a Resolve of every entity with the page's values, each next to one plain
// libxml2 pass that parses the document, selects every Condition term by XPath and compares its
// attributes with the current values.
// Measured (release, shared 15-core machine at load 4-15, medians of five). Side by side in one
// iteration (BM_LoadBesidePlainPass, so both meet the same moment of the machine): the load
// 1.22-1.52x the plain pass, against 1.80-2.35x for the engine before it read its rules with fewer
// allocations, in the same minutes. Measured apart, one benchmark after the other, the ratio swings
// with the machine (1.1-1.9x in most runs, 2.2-3.0x in runs whose process landed on busy cores,
// where the allocation-bound engine slows more than the pass). The full resolution 1.1-2.6x. In
// instructions (callgrind, a reload of the same document) 92 M against the plain pass's 76.5 M
// (1.20x; was 113 M, 1.48x): the engine's own reading 22.5 M (was 48 M) and deleting the last
// document's rules 5.1 M (was 7.1 M) beside the parse and free that both passes make. What is left
// is mostly allocation: a wide name and an attribute list for each of 6,000 terms, a rule object
// and a term list for each of 4,000 rules and 5,000 condition groups.
// Both rows now in turns (each side first every other time, the median of the pairs' ratios; five
// runs at load 3.7-4.0): the load 1.41x, 1.33x, 1.30x, 1.30x, 1.33x; the full resolution
// (BM_ResolveBesidePlainPass) 1.67x, 1.70x, 1.69x, 1.73x, 1.70x.
#include "settings/DependencyEngine.h"

#include "plat/text.h"

#include <benchmark/benchmark.h>

#include "goal.h"
#include "turns.h"
#include <libxml/parser.h>
#include <libxml/xpath.h>

#include <algorithm>
#include <chrono>

#include <string>
#include <unordered_map>
#include <vector>

namespace {

constexpr int kEntities = 1000;

// The name of the i-th setting.
std::string setting(int i)
{
    return "Setting" + std::to_string(i % kEntities);
}

// A term on setting i expecting VALUE v (negated when asked).
std::string term(int i, int v, bool negated = false)
{
    std::string s = "<";
    s += setting(i);
    if (negated)
        s += " IS=\"NOT\"";
    s += " VALUE=\"v";
    s += std::to_string(v % 5);
    s += "\"/>";
    return s;
}

// The values subtree and four rules per entity, each testing its neighbours.
const std::string& documentText()
{
    static const std::string text = [] {
        std::string s = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<root>\n <QVRInfo>\n";
        for (int g = 0; g < kEntities / 50; ++g) {
            s += "  <Group" + std::to_string(g) + " STRING=\"Group\">\n";
            for (int i = g * 50; i < (g + 1) * 50; ++i)
                s += "   <" + setting(i) + " STRING=\"Setting &amp; more\" VALUE=\"v" +
                     std::to_string(i % 5) + "\" MODE=\"m" + std::to_string(i % 3) + "\"/>\n";
            s += "  </Group" + std::to_string(g) + ">\n";
        }
        s += " </QVRInfo>\n <Dependencies>\n";
        for (int i = 0; i < kEntities; ++i) {
            s += "  <" + setting(i) + (i % 10 == 0 ? " TITLE=\"Titled\"" : "") + ">\n";
            s += "   <Disable><Condition>" + term(i + 1, i + 1) + "</Condition></Disable>\n";
            s += "   <Hide><Condition>" + term(i + 2, i) + term(i + 3, i + 3) + "</Condition><Condition>" +
                 term(i + 4, i + 1) + "</Condition></Hide>\n";
            s += "   <Constraint><Condition>" + term(i + 5, i + 5) + "</Condition><Value><" + setting(i) +
                 " VALUE=\"v0\"/></Value></Constraint>\n";
            s += "   <Mono><Condition>" + term(i + 1, i, true) + "</Condition></Mono>\n";
            s += "  </" + setting(i) + ">\n";
        }
        s += " </Dependencies>\n</root>\n";
        return s;
    }();
    return text;
}

// The condition a page sends for entity i: the current values of the settings its rules test.
const std::vector<std::wstring>& conditions()
{
    static const std::vector<std::wstring> all = [] {
        std::vector<std::wstring> v;
        for (int i = 0; i < kEntities; ++i) {
            std::string c = "<depends><entity>" + setting(i) + "</entity><condition>";
            for (int k = 1; k <= 5; ++k) {
                c += '<';
                c += setting(i + k);
                c += " VALUE=\"v";
                c += std::to_string((i + k + (i % 2)) % 5);
                c += "\" MODE=\"m0\"/>";
            }
            v.push_back(plat::fromUtf8(c + "</condition></depends>"));
        }
        return v;
    }();
    return all;
}

double g_plainNs = 0;

// The mean time of one iteration so far, in nanoseconds.
double meanNs(benchmark::State& state, std::chrono::steady_clock::time_point start)
{
    std::chrono::duration<double, std::nano> spent = std::chrono::steady_clock::now() - start;
    return spent.count() / static_cast<double>(std::max<benchmark::IterationCount>(state.iterations(), 1));
}

// One libxml2 pass: parse, select every term by XPath, compare its attributes with the value's.
int plainPass(const std::string& text)
{
    xmlDocPtr doc = xmlReadMemory(text.data(), static_cast<int>(text.size()), nullptr, nullptr,
                                  XML_PARSE_NONET | XML_PARSE_NOBLANKS);
    xmlXPathContextPtr ctx = xmlXPathNewContext(doc);
    std::unordered_map<std::string, xmlNodePtr> values;
    xmlXPathObjectPtr settings = xmlXPathEvalExpression(BAD_CAST "//root/QVRInfo//*", ctx);
    for (int i = 0; i < xmlXPathNodeSetGetLength(settings->nodesetval); ++i) {
        xmlNodePtr n = settings->nodesetval->nodeTab[i];
        values[reinterpret_cast<const char*>(n->name)] = n;
    }
    xmlXPathObjectPtr terms = xmlXPathEvalExpression(BAD_CAST "//root/Dependencies/*/*/Condition/*", ctx);
    int matches = 0;
    for (int i = 0; i < xmlXPathNodeSetGetLength(terms->nodesetval); ++i) {
        xmlNodePtr t = terms->nodesetval->nodeTab[i];
        auto found = values.find(reinterpret_cast<const char*>(t->name));
        if (found == values.end())
            continue;
        bool all = true;
        for (xmlAttrPtr a = t->properties; a != nullptr; a = a->next) {
            xmlChar* expected = xmlNodeListGetString(doc, a->children, 1);
            xmlChar* current = xmlGetProp(found->second, a->name);
            all = all && current != nullptr && xmlStrEqual(expected, current);
            xmlFree(expected);
            xmlFree(current);
        }
        matches += all;
    }
    xmlXPathFreeObject(terms);
    xmlXPathFreeObject(settings);
    xmlXPathFreeContext(ctx);
    xmlFreeDoc(doc);
    return matches;
}

void BM_PlainLibxml2Pass(benchmark::State& state)
{
    const std::string& text = documentText();
    auto start = std::chrono::steady_clock::now();
    for (auto _ : state)
        benchmark::DoNotOptimize(plainPass(text));
    g_plainNs = meanNs(state, start);
}
BENCHMARK(BM_PlainLibxml2Pass)->Unit(benchmark::kMillisecond);

// LoadDependencies of the whole document.
void BM_LoadDependencies(benchmark::State& state)
{
    const std::wstring text = plat::fromUtf8(documentText());
    DependencyEngine engine;
    auto start = std::chrono::steady_clock::now();
    for (auto _ : state)
        engine.LoadDependencies(text, L"root/QVRInfo");
    if (g_plainNs > 0)
        state.counters["x_plain"] = meanNs(state, start) / g_plainNs;
    if (!engine.HasRules(L"Setting999"))
        state.SkipWithError("rules not loaded");
}
BENCHMARK(BM_LoadDependencies)->Unit(benchmark::kMillisecond);

// The load and the plain pass in every iteration, in turns, so both meet the same moment of a shared
// machine: the time shown is the load's, x_plain the median of the pairs' ratios.
void BM_LoadBesidePlainPass(benchmark::State& state)
{
    const std::string& utf8 = documentText();
    const std::wstring text = plat::fromUtf8(utf8);
    DependencyEngine engine;
    qvrbench::inTurns(
        state,
        [&](double&) {
            engine.LoadDependencies(text, L"root/QVRInfo");
            return true;
        },
        [&](double&) {
            benchmark::DoNotOptimize(plainPass(utf8));
            return true;
        },
        "x_plain", "no pass");
    if (!engine.HasRules(L"Setting999"))
        state.SkipWithError("rules not loaded");
}
BENCHMARK(BM_LoadBesidePlainPass)->Unit(benchmark::kMillisecond)->UseManualTime();

// The page's value for each entity, and the entities' names widened.
struct Entities {
    std::vector<std::wstring> names;
    const std::vector<std::wstring>& pages = conditions();
    Entities()
    {
        for (int i = 0; i < kEntities; ++i)
            names.push_back(plat::fromUtf8(setting(i)));
    }
    // A Resolve of every entity with the page's values; the answers' length.
    std::size_t resolve(DependencyEngine& engine) const
    {
        std::size_t answered = 0;
        for (int i = 0; i < kEntities; ++i) {
            std::wstring answer;
            engine.Resolve(names[i], pages[i], answer);
            answered += answer.size();
        }
        return answered;
    }
};

// A Resolve of every entity with the page's values on a loaded engine.
void BM_ResolveEveryEntity(benchmark::State& state)
{
    DependencyEngine engine;
    engine.LoadDependencies(plat::fromUtf8(documentText()), L"root/QVRInfo");
    const Entities entities;
    std::size_t answered = 0;
    auto start = std::chrono::steady_clock::now();
    for (auto _ : state)
        answered += entities.resolve(engine);
    if (g_plainNs > 0)
        state.counters["x_plain"] = meanNs(state, start) / g_plainNs;
    benchmark::DoNotOptimize(answered);
}
BENCHMARK(BM_ResolveEveryEntity)->Unit(benchmark::kMillisecond);

// The full resolution and the plain pass in every iteration, in turns: the time shown is the
// resolution's, x_plain the median of the pairs' ratios.
void BM_ResolveBesidePlainPass(benchmark::State& state)
{
    const std::string& utf8 = documentText();
    DependencyEngine engine;
    engine.LoadDependencies(plat::fromUtf8(utf8), L"root/QVRInfo");
    const Entities entities;
    qvrbench::inTurns(
        state,
        [&](double&) {
            benchmark::DoNotOptimize(entities.resolve(engine));
            return true;
        },
        [&](double&) {
            benchmark::DoNotOptimize(plainPass(utf8));
            return true;
        },
        "x_plain", "no pass");
}
BENCHMARK(BM_ResolveBesidePlainPass)->Unit(benchmark::kMillisecond)->UseManualTime();

} // namespace

// The load against the pass it is timed beside, the full resolution against the pass.
int main(int argc, char** argv)
{
    using qvrbench::Goal;
    return qvrbench::runWithGoals(
        argc, argv, {},
        {{"BM_LoadBesidePlainPass", "BM_PlainLibxml2Pass", Goal::TimeWithin, 2, "x_plain"},
         {"BM_ResolveBesidePlainPass", "BM_PlainLibxml2Pass", Goal::TimeWithin, 3, "x_plain"}});
}
