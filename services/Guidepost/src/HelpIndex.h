// A help index: "StatusMonitorInfo" with one "HTML" element whose children are topics named after
// a status or a problem, and "Default" with "Info", "Warning" and "Error". In the suite's Help.xml a
// topic lists its pages as child elements, tried in order; in the status panel's index a topic's
// text is its page. Page paths are relative to the user guide's folder and may end in "#" and a
// bookmark. Topic names compare exactly.
#pragma once

#include "plat/xml.h"

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

class HelpIndex {
public:
    // Reads the index file; IsLoaded is false when it is missing or not a help index.
    explicit HelpIndex(const std::filesystem::path& file);
    // Reads an index from its bytes.
    static HelpIndex FromBytes(std::string_view bytes);

    bool IsLoaded() const { return html_ != nullptr; }
    // The first child of "HTML" named exactly `topic`; null when there is none.
    const xmlNode* Topic(const std::wstring& topic) const;
    // "HTML/Default/<kind>" ("Info", "Warning" or "Error"); null when absent.
    const xmlNode* Default(const char* kind) const;
    // A topic's pages: the texts of its child elements, in order.
    static std::vector<std::wstring> Pages(const xmlNode* topic);
    // A topic's own text, the page of the status panel's index.
    static std::wstring Text(const xmlNode* topic);

private:
    explicit HelpIndex(plat::xml::ParseResult parsed);

    plat::xml::DocPtr doc_;
    xmlNode* html_ = nullptr;
};
