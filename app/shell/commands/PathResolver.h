// The process-wide entry to the path resolvers: it answers "path" and "relative" itself and hands
// "CompositePath", "IniPath" and "RegPath" to the resolvers registered under those names.
#pragma once

#include <libxml/tree.h>

#include <map>
#include <memory>
#include <string>

#include "commands/IPathResolver.h"
#include "common/MsXmlWrapper.h"
#include "plat/xml.h"

class PathResolver : public IPathResolver {
public:
    // The resolver, created with its named resolvers on first call; never destroyed.
    static PathResolver* Instance();

    bool Resolve(std::wstring name, std::wstring value, MacroParams* macros, std::wstring* out) override;
    // The resolver registered under the name, any case; null when none.
    IPathResolver* FindResolver(std::wstring name);

    // Parses "<name>value</name>"; null when it does not parse.
    static std::unique_ptr<MsXmlWrapper> ParseWrapped(const std::wstring& name, const std::wstring& value);
    // A node's value as a path entry: its inner XML, or its text when it has no child nodes.
    static std::wstring NodeValue(xmlNode* node);
    // A child element's value for the INI and registry resolvers: the path of a nested
    // path entry, else its text; macros expanded when given.
    static std::wstring ChildValue(xmlNode* child, MacroParams* macros);

private:
    PathResolver() = default;
    void RegisterResolvers();

    std::map<std::wstring, std::unique_ptr<IPathResolver>> resolvers;
};
