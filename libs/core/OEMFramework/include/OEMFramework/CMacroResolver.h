// Resolves the macro tokens ("^[...]^") in a value through aliases and other values, with a cache.
#pragma once

#include "OEMFramework/COEMAlias.h"

#include <functional>
#include <map>
#include <string>

class CMacroResolver {
public:
    // Looks a path up as the description does (category 1, no resolution): result and text.
    using Lookup = std::function<long(const std::wstring& path, std::wstring& text)>;

    // Most passes over one value; a value still changing after them is returned as it stands.
    static constexpr int kMaxPasses = 16;
    // Longest value a pass may produce, in characters; a pass that would exceed it is not applied.
    static constexpr std::size_t kMaxLength = 65536;

    // Returns the value with every resolvable token replaced.
    std::wstring Resolve(std::wstring value, const Lookup& lookup);

    std::map<std::wstring, std::wstring> m_mapCache;
    COEMAlias m_oAliases{L"oem"};

private:
    // The text of one token, from the cache or resolved now and cached.
    std::wstring tokenText(const std::wstring& token, const Lookup& lookup);
};
