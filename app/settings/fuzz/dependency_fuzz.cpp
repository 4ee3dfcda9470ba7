// Feeds a rule document and a page's condition to the dependency engine: the input is the document,
// a byte 0x01, the entity name on one line, then the condition text.
#include "settings/DependencyEngine.h"

#include <plat/text.h>
#include <plat/xml.h>

#include <libxml/tree.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <list>
#include <map>
#include <string>
#include <vector>

namespace {

// Traps when the platform's serialisation of a node differs from libxml2's own.
void checkSerialisation(const std::string& document)
{
    plat::xml::ParseResult parsed = plat::xml::parseMemory(document);
    if (!parsed)
        return;
    std::vector<const xmlNode*> nodes;
    for (const xmlNode* top = parsed.doc->children; top != nullptr; top = top->next)
        nodes.push_back(top);
    for (std::size_t i = 0; i < nodes.size(); ++i) {
        for (const xmlNode* child = nodes[i]->children; child != nullptr; child = child->next)
            nodes.push_back(child);
        if (nodes[i]->type != XML_ELEMENT_NODE && nodes[i]->type != XML_TEXT_NODE)
            continue;
        xmlBufferPtr buffer = xmlBufferCreate();
        xmlNodeDump(buffer, nodes[i]->doc, const_cast<xmlNode*>(nodes[i]), 0, 0);
        const std::string dumped(reinterpret_cast<const char*>(xmlBufferContent(buffer)),
                                 static_cast<std::size_t>(xmlBufferLength(buffer)));
        xmlBufferFree(buffer);
        if (plat::xml::serializeNode(nodes[i]) != dumped)
            std::abort();
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    std::string input(reinterpret_cast<const char*>(data), size);
    std::size_t split = input.find('\x01');
    std::string document = input.substr(0, split);
    std::string rest = split == std::string::npos ? std::string() : input.substr(split + 1);
    std::size_t line = rest.find('\n');
    std::wstring entity = plat::fromUtf8(rest.substr(0, line));
    std::wstring condition =
        plat::fromUtf8(line == std::string::npos ? std::string() : rest.substr(line + 1));

    checkSerialisation(document);
    DependencyEngine engine;
    engine.LoadDependencies(plat::fromUtf8(document), L"root/QVRInfo");
    std::list<std::wstring> names;
    engine.GetConditionVariables(entity, names);
    std::wstring answer;
    engine.Resolve(entity, condition, answer);
    engine.Resolve(entity, L"", answer);
    std::map<std::wstring, int> titled;
    engine.FindTitledEntries(entity, titled);
    for (const auto& [name, position] : titled)
        engine.GetTitledEntryXml(name, position);
    engine.LoadDependencies(plat::fromUtf8(document), L"root/QVRInfo");
    engine.Resolve(entity, condition, answer);
    return 0;
}
