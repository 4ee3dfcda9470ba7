// CXMLSimulator load and 1000 XPath lookups on a 200 KB document, next to the same work done with
// plain libxml2, in one run.
#include "XMLParser/CXMLSimulator.h"

#include "plat/text.h"

#include <benchmark/benchmark.h>
#include <libxml/parser.h>
#include <libxml/xpath.h>

#include <string>
#include <vector>

namespace {

constexpr int kLookups = 1000;

// A settings-like document of about 200 KB: items with attributes and a text child.
const std::string& documentText()
{
    static const std::string text = [] {
        std::string s = "<?xml version=\"1.0\"?>\n<root>\n";
        for (int i = 0; s.size() < 200 * 1024; ++i) {
            s += "  <item id=\"" + std::to_string(i) + "\" name=\"entry number " + std::to_string(i) +
                 "\" kind=\"k" + std::to_string(i % 7) + "\">\n    <value>value of item " +
                 std::to_string(i) + "</value>\n  </item>\n";
        }
        s += "</root>\n";
        return s;
    }();
    return text;
}

int itemCount()
{
    static const int n = [] {
        int c = 0;
        for (std::size_t p = 0; (p = documentText().find("<item ", p)) != std::string::npos; ++p)
            ++c;
        return c;
    }();
    return n;
}

// The paths looked up, spread over the document.
const std::vector<std::string>& paths()
{
    static const std::vector<std::string> p = [] {
        std::vector<std::string> v;
        for (int i = 0; i < kLookups; ++i)
            v.push_back("item[@id='" + std::to_string((i * 7919) % itemCount()) + "']/value");
        return v;
    }();
    return p;
}

void BM_CXMLSimulator(benchmark::State& state)
{
    const std::wstring text = plat::fromUtf8(documentText());
    std::vector<std::wstring> wpaths;
    for (const std::string& p : paths())
        wpaths.push_back(plat::fromUtf8(p));
    for (auto _ : state) {
        QVR::XMLParser::CXMLSimulator sim(text, L"root", 0, 1, 1);
        std::size_t found = 0;
        for (const std::wstring& p : wpaths)
            found += sim.GetObj(p).m_strText.size();
        benchmark::DoNotOptimize(found);
    }
}

void BM_PlainLibxml2(benchmark::State& state)
{
    const std::string& text = documentText();
    for (auto _ : state) {
        xmlDocPtr doc = xmlReadMemory(text.data(), static_cast<int>(text.size()), nullptr, nullptr,
                                      XML_PARSE_NONET | XML_PARSE_NOBLANKS);
        xmlXPathContextPtr ctx = xmlXPathNewContext(doc);
        ctx->node = reinterpret_cast<xmlNodePtr>(doc);
        std::size_t found = 0;
        for (const std::string& p : paths()) {
            std::string expr = "root/" + p;
            xmlXPathObjectPtr r = xmlXPathEvalExpression(reinterpret_cast<const xmlChar*>(expr.c_str()), ctx);
            if (r && r->nodesetval && r->nodesetval->nodeNr > 0) {
                xmlChar* c = xmlNodeGetContent(r->nodesetval->nodeTab[0]);
                found += static_cast<std::size_t>(xmlStrlen(c));
                xmlFree(c);
            }
            xmlXPathFreeObject(r);
        }
        xmlXPathFreeContext(ctx);
        xmlFreeDoc(doc);
        benchmark::DoNotOptimize(found);
    }
}

} // namespace

BENCHMARK(BM_CXMLSimulator)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PlainLibxml2)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
