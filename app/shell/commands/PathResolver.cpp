#include "commands/PathResolver.h"

#include <mutex>

#include "commands/ActionInfo.h"
#include "commands/CompositePathResolver.h"
#include "commands/IniPathResolver.h"
#include "commands/MacroParams.h"
#include "commands/RegistryPathResolver.h"
#include "plat/text.h"
#include "uimanager/IUIManagerServices.h"

namespace {

std::atomic<PathResolver*> g_resolver{nullptr};
std::mutex g_resolverLock;

} // namespace

// Creates the resolver under its lock on first call.
PathResolver* PathResolver::Instance()
{
    if (g_resolver.load() == nullptr) {
        std::lock_guard<std::mutex> l(g_resolverLock);
        if (g_resolver.load() == nullptr) {
            auto* created = new PathResolver();
            created->RegisterResolvers();
            g_resolver.store(created);
        }
    }
    return g_resolver.load();
}

// The three named resolvers.
void PathResolver::RegisterResolvers()
{
    resolvers[L"CompositePath"] = std::make_unique<CompositePathResolver>();
    resolvers[L"IniPath"] = std::make_unique<IniPathResolver>();
    resolvers[L"RegPath"] = std::make_unique<RegistryPathResolver>();
}

// A literal path, the program's folder, or the named resolver's answer.
bool PathResolver::Resolve(std::wstring name, std::wstring value, MacroParams* macros, std::wstring* out)
{
    if (out == nullptr)
        return false;
    std::wstring key = plat::toLowerAscii(name);
    if (key == L"path") {
        *out = value;
        return true;
    }
    if (key == L"relative") {
        if (value == L"1") {
            std::wstring folder = plat::fromUtf8(IUIManagerServices::Instance()->ProgramFolder().string());
            while (folder.size() > 1 && (folder.back() == L'/' || folder.back() == L'\\'))
                folder.pop_back();
            *out = folder;
        }
        return true;
    }
    IPathResolver* resolver = FindResolver(name);
    return resolver != nullptr && resolver->Resolve(name, value, macros, out);
}

// Walks the registered names comparing without regard to case.
IPathResolver* PathResolver::FindResolver(std::wstring name)
{
    std::wstring key = plat::toLowerAscii(name);
    for (auto& [registered, resolver] : resolvers)
        if (plat::toLowerAscii(registered) == key)
            return resolver.get();
    return nullptr;
}

// Parses the value inside an element of the name (comments removed).
std::unique_ptr<MsXmlWrapper> PathResolver::ParseWrapped(const std::wstring& name, const std::wstring& value)
{
    return ActionInfo::Parse(L"<" + name + L">" + value + L"</" + name + L">");
}

// Inner XML, or the text of a node without children.
std::wstring PathResolver::NodeValue(xmlNode* node)
{
    std::wstring value;
    if (node->children != nullptr)
        MsXmlWrapper::GetChildrenXml(node, value);
    else
        MsXmlWrapper::GetText(node, value);
    return value;
}

// A nested path entry's path, or the child's text, then its macros.
std::wstring PathResolver::ChildValue(xmlNode* child, MacroParams* macros)
{
    std::wstring value;
    xmlNode* first = child->children;
    if (plat::xml::isElement(first) && first->children != nullptr) {
        std::wstring part;
        if (Instance()->Resolve(plat::fromUtf8(plat::xml::nameOf(first)), NodeValue(first), macros, &part))
            value = part;
    } else {
        MsXmlWrapper::GetText(child, value);
    }
    return macros != nullptr ? macros->Expand(value) : value;
}
