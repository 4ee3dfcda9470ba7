// Dialog skins read from INI files and turned into Qt style sheets.
#include "plat/skin.h"

#include "plat/folders.h"
#include "plat/text.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <vector>

namespace plat::skin {
namespace {

// What a key's value must be.
enum class ValueKind { Colour, Pixels, Points, Weight };

// A skin key and the style sheet property it sets.
struct KeyRule {
    const char* key;
    const char* property;
    ValueKind kind;
};

// The keys a section may hold, in the order their properties are written.
constexpr std::array<KeyRule, 8> kKeys{{
    {"backcolor", "background-color", ValueKind::Colour},
    {"textcolor", "color", ValueKind::Colour},
    {"bordercolor", "border-color", ValueKind::Colour},
    {"borderwidth", "border-width", ValueKind::Pixels},
    {"borderradius", "border-radius", ValueKind::Pixels},
    {"padding", "padding", ValueKind::Pixels},
    {"fontsize", "font-size", ValueKind::Points},
    {"fontweight", "font-weight", ValueKind::Weight},
}};

// A skin section and the widgets it styles; a state suffix of the section name adds a pseudo-state.
struct SectionRule {
    const char* section;
    const char* selector;
};

constexpr std::array<SectionRule, 7> kSections{{
    {"dialog", "QDialog"},
    {"static", "QLabel"},
    {"button", "QPushButton"},
    {"edit", "QLineEdit"},
    {"checkbox", "QCheckBox"},
    {"groupbox", "QGroupBox"},
    {"listbox", "QListWidget"},
}};

// Section name suffixes and their pseudo-states.
constexpr std::array<std::pair<const char*, const char*>, 4> kStates{
    {{".hot", ":hover"}, {".pressed", ":pressed"}, {".disabled", ":disabled"}, {".focus", ":focus"}}};

// A whole number of at most three digits, or -1.
int smallNumber(std::string_view text)
{
    if (text.empty() || text.size() > 3)
        return -1;
    int n = 0;
    for (char c : text) {
        if (c < '0' || c > '9')
            return -1;
        n = n * 10 + (c - '0');
    }
    return n;
}

// "#RRGGBB", or three numbers 0-255 split by commas or blanks, as "#rrggbb"; empty when neither.
std::string colourOf(std::string_view value)
{
    if (value.size() == 7 && value[0] == '#' && std::all_of(value.begin() + 1, value.end(), [](char c) {
            return std::isxdigit(static_cast<unsigned char>(c));
        }))
        return toLowerAscii(value);
    std::vector<int> parts;
    std::string part;
    std::string text(value);
    text.push_back(',');
    for (char c : text) {
        if (c == ',' || c == ' ' || c == '\t') {
            if (!part.empty()) {
                parts.push_back(smallNumber(part));
                part.clear();
            }
        } else {
            part.push_back(c);
        }
    }
    if (parts.size() != 3 || std::any_of(parts.begin(), parts.end(), [](int n) { return n < 0 || n > 255; }))
        return {};
    char out[8];
    std::snprintf(out, sizeof out, "#%02x%02x%02x", parts[0], parts[1], parts[2]);
    return out;
}

// The style sheet value of a checked skin value; empty when it does not fit its kind.
std::string valueOf(ValueKind kind, std::string_view value)
{
    switch (kind) {
    case ValueKind::Colour:
        return colourOf(value);
    case ValueKind::Pixels:
        return smallNumber(value) >= 0 ? std::to_string(smallNumber(value)) + "px" : std::string();
    case ValueKind::Points: {
        int n = smallNumber(value);
        return n > 0 && n <= 72 ? std::to_string(n) + "pt" : std::string();
    }
    case ValueKind::Weight: {
        std::string v = toLowerAscii(value);
        if (v == "bold" || v == "normal")
            return v;
        int n = smallNumber(value);
        return n >= 100 && n <= 900 && n % 100 == 0 ? std::to_string(n) : std::string();
    }
    }
    return {};
}

// The selector of a section name ("button", "button.hot" ...); empty for an unknown section.
std::string selectorOf(const std::string& section)
{
    std::string base = section;
    std::string state;
    for (const auto& [suffix, pseudo] : kStates) {
        std::string_view s(suffix);
        if (base.size() > s.size() && base.compare(base.size() - s.size(), s.size(), s) == 0) {
            base.resize(base.size() - s.size());
            state = pseudo;
            break;
        }
    }
    for (const SectionRule& r : kSections)
        if (base == r.section)
            return std::string(r.selector) + state;
    return {};
}

// Reads a whole file; false when it cannot be opened.
bool readFile(const std::filesystem::path& path, std::string& text)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return false;
    std::ostringstream s;
    s << in.rdbuf();
    text = s.str();
    return true;
}

} // namespace

// Backslashes become slashes; a relative path lies under the program folder.
std::filesystem::path resolveSkinFile(const std::wstring& configured)
{
    std::wstring text = configured;
    std::replace(text.begin(), text.end(), L'\\', L'/');
    if (text.empty())
        return {};
    std::filesystem::path p(toUtf8(text));
    return p.is_absolute() ? p : programDir() / p;
}

// The lines of the INI text into the schema; lines outside a section and malformed lines are passed over.
void parseInto(const std::string& iniText, Schema& schema)
{
    std::istringstream lines(iniText);
    std::string line;
    std::string section;
    bool inSection = false;
    while (std::getline(lines, line)) {
        std::string_view l = trim(line);
        if (l.empty() || l.front() == ';' || l.front() == '#')
            continue;
        if (l.front() == '[') {
            inSection = l.back() == ']';
            section = inSection ? toLowerAscii(trim(l.substr(1, l.size() - 2))) : std::string();
            continue;
        }
        std::size_t eq = l.find('=');
        if (!inSection || eq == std::string_view::npos)
            continue;
        std::string key = toLowerAscii(trim(l.substr(0, eq)));
        if (!key.empty())
            schema.sections[section][key] = std::string(trim(l.substr(eq + 1)));
    }
}

// The base file of the skin, then the schema file over it.
std::optional<Schema> createSchema(const std::filesystem::path& skinFile, const std::string& schemaFile)
{
    if (skinFile.empty())
        return std::nullopt;
    const std::filesystem::path folder = skinFile.parent_path();
    Schema schema;
    bool any = false;
    std::filesystem::path base = folder / skinFile.filename();
    base.replace_extension(".ini");
    if (parseFile(base, schema))
        any = true;
    if (!schemaFile.empty() && base.filename() != schemaFile && parseFile(folder / schemaFile, schema))
        any = true;
    if (!any)
        return std::nullopt;
    return schema;
}

// Reads a file's INI text into the schema.
bool parseFile(const std::filesystem::path& file, Schema& schema)
{
    std::string text;
    if (!readFile(file, text))
        return false;
    parseInto(text, schema);
    return true;
}

// One rule per known section with at least one good value, in the order of the section table.
std::string styleSheet(const Schema& schema)
{
    std::vector<std::pair<std::string, const std::map<std::string, std::string>*>> ordered;
    for (const auto& [name, values] : schema.sections)
        ordered.emplace_back(name, &values);
    // Plain sections before their states, so a state wins over its base.
    std::stable_sort(ordered.begin(), ordered.end(), [](const auto& a, const auto& b) {
        return (a.first.find('.') != std::string::npos) < (b.first.find('.') != std::string::npos);
    });
    std::string sheet;
    for (const auto& [name, values] : ordered) {
        std::string selector = selectorOf(name);
        if (selector.empty())
            continue;
        std::string body;
        for (const KeyRule& k : kKeys) {
            auto it = values->find(k.key);
            if (it == values->end())
                continue;
            std::string v = valueOf(k.kind, it->second);
            if (!v.empty())
                body += std::string(" ") + k.property + ": " + v + ";";
        }
        if (body.empty())
            continue;
        if (values->count("bordercolor") != 0 && values->count("borderwidth") != 0)
            body += " border-style: solid;";
        sheet += selector + " {" + body + " }\n";
    }
    return sheet;
}

} // namespace plat::skin
