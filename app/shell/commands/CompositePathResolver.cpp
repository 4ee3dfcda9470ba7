#include "commands/CompositePathResolver.h"

#include "commands/PathResolver.h"
#include "plat/text.h"

// Joins the parts of the children that resolve; true for the name even when the text does not parse.
bool CompositePathResolver::Resolve(std::wstring name, std::wstring value, MacroParams* macros,
                                    std::wstring* out)
{
    if (out == nullptr || name != L"CompositePath")
        return false;
    out->clear();
    auto doc = PathResolver::ParseWrapped(name, value);
    if (!doc)
        return true;
    xmlNode* root = plat::xml::rootElement(doc->GetDocument().get());
    for (xmlNode* child = root->children; child != nullptr; child = child->next) {
        std::wstring part;
        if (!plat::xml::isElement(child) ||
            !PathResolver::Instance()->Resolve(plat::fromUtf8(plat::xml::nameOf(child)),
                                               PathResolver::NodeValue(child), macros, &part))
            continue;
        if (!out->empty() && out->back() != L'\\' && out->back() != L'/')
            *out += L'\\';
        *out += part;
    }
    return true;
}
