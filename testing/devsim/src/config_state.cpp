// The configuration state of a simulated device and the merge of accepted saves.
#include "devsim/config_state.h"

#include <plat/xml.h>

#include <utility>

namespace devsim {

namespace {

// The first child element of a node with that name, or null.
xmlNode* childNamed(xmlNode* parent, const std::string& name)
{
    for (xmlNode* c : plat::xml::childElements(parent))
        if (plat::xml::nameOf(c) == name)
            return c;
    return nullptr;
}

// Copies the CURRENT values below `from` to the elements at the same paths below `to`.
void mergeChildren(xmlNode* from, xmlNode* to, std::vector<std::string>& pressed)
{
    for (xmlNode* c : plat::xml::childElements(from)) {
        const std::string name = plat::xml::nameOf(c);
        xmlNode* target = to ? childNamed(to, name) : nullptr;
        if (xmlChar* v = xmlGetProp(c, plat::xml::xs("CURRENT"))) {
            std::string value = plat::xml::str(v);
            xmlFree(v);
            if (value == "PRESSED")
                pressed.push_back(name);
            else if (target)
                xmlSetProp(target, plat::xml::xs("CURRENT"), plat::xml::xs(value.c_str()));
        }
        mergeChildren(c, target, pressed);
    }
}

// True when every element below `from` has one of its name at the same place below `to`; a press
// (CURRENT "PRESSED") names its button wherever it is, and a new fax pass code comes at the top.
bool allKnown(xmlNode* from, xmlNode* to, bool top)
{
    for (xmlNode* c : plat::xml::childElements(from)) {
        if (top && plat::xml::nameOf(c) == "PassCode")
            continue;
        if (xmlChar* v = xmlGetProp(c, plat::xml::xs("CURRENT"))) {
            const bool pressed = plat::xml::str(v) == "PRESSED";
            xmlFree(v);
            if (pressed)
                continue;
        }
        xmlNode* target = to ? childNamed(to, plat::xml::nameOf(c)) : nullptr;
        if (!target || !allKnown(c, target, false))
            return false;
    }
    return true;
}

// The group element below the root: the first child element of `root`.
xmlNode* groupOf(xmlDoc* doc)
{
    xmlNode* root = xmlDocGetRootElement(doc);
    if (!plat::xml::isElementNamed(root, "root"))
        return nullptr;
    for (xmlNode* c : plat::xml::childElements(root))
        if (plat::xml::nameOf(c) == "QVRInfo" || plat::xml::nameOf(c) == "PrinterSettingsInfo" ||
            plat::xml::nameOf(c) == "SolutionSettings")
            return c;
    return nullptr;
}

} // namespace

// Keeps the first document.
ConfigState::ConfigState(std::string document) : document_(std::move(document)) {}

// A fresh state with the same document.
std::shared_ptr<ConfigState> ConfigState::clone() const
{
    std::lock_guard<std::mutex> l(lock_);
    return std::make_shared<ConfigState>(document_);
}

// The document as it stands.
std::string ConfigState::document() const
{
    std::lock_guard<std::mutex> l(lock_);
    return document_;
}

// Merges the CURRENT values of a save into the state's group.
bool ConfigState::merge(const std::string& save)
{
    plat::xml::ParseResult in = plat::xml::parseMemory(save);
    xmlNode* from = in ? groupOf(in.doc.get()) : nullptr;
    if (!from)
        return false;
    std::lock_guard<std::mutex> l(lock_);
    saves_.push_back(save);
    plat::xml::ParseResult state = plat::xml::parseMemory(document_);
    xmlNode* to = state ? groupOf(state.doc.get()) : nullptr;
    mergeChildren(from, to, pressed_);
    if (to) {
        std::string text = plat::xml::serializeDoc(state.doc.get());
        if (!text.empty())
            document_ = std::move(text);
    }
    return true;
}

// Whether the state has every element the save names.
bool ConfigState::takes(const std::string& save) const
{
    plat::xml::ParseResult in = plat::xml::parseMemory(save);
    xmlNode* from = in ? groupOf(in.doc.get()) : nullptr;
    if (!from)
        return false;
    std::lock_guard<std::mutex> l(lock_);
    plat::xml::ParseResult state = plat::xml::parseMemory(document_);
    xmlNode* to = state ? groupOf(state.doc.get()) : nullptr;
    return to && allKnown(from, to, true);
}

// The saves merged so far.
std::vector<std::string> ConfigState::saves() const
{
    std::lock_guard<std::mutex> l(lock_);
    return saves_;
}

// The pressed buttons so far.
std::vector<std::string> ConfigState::pressed() const
{
    std::lock_guard<std::mutex> l(lock_);
    return pressed_;
}

} // namespace devsim
