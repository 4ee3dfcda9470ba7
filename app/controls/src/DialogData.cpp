#include "controls/DialogData.h"

#include "plat/text.h"

DialogData::DialogData(const std::wstring& xml)
{
    if (!xml.empty())
        doc_ = std::move(plat::xml::parseMemory(plat::toUtf8(xml)).doc);
}

// The element's text.
std::wstring DialogData::Get(const char* path) const
{
    xmlNode* n = doc_ ? plat::xml::selectSingle(doc_.get(), path) : nullptr;
    return n != nullptr ? plat::fromUtf8(plat::xml::textOf(n)) : std::wstring();
}

// The element serialised.
std::wstring DialogData::ElementXml(const char* path) const
{
    xmlNode* n = doc_ ? plat::xml::selectSingle(doc_.get(), path) : nullptr;
    return n != nullptr ? plat::fromUtf8(plat::xml::serializeNode(n)) : std::wstring();
}
