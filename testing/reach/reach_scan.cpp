#include "reach_scan.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <fstream>
#include <functional>
#include <optional>
#include <sstream>

namespace reach {

namespace {

bool isWordChar(char c)
{
    return std::isalnum(static_cast<unsigned char>(c)) != 0 || c == '_';
}

bool isSpace(char c)
{
    return std::isspace(static_cast<unsigned char>(c)) != 0;
}

std::string lower(std::string s)
{
    std::transform(s.begin(), s.end(), s.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return s;
}

std::string trim(const std::string& s)
{
    std::size_t b = 0, e = s.size();
    while (b < e && isSpace(s[b]))
        ++b;
    while (e > b && isSpace(s[e - 1]))
        --e;
    return s.substr(b, e - b);
}

// The 1-based line of a position and that line's text, trimmed.
std::string siteOf(const std::string& text, std::size_t at)
{
    const std::size_t line = static_cast<std::size_t>(std::count(text.begin(), text.begin() + at, '\n')) + 1;
    const std::size_t b = text.rfind('\n', at) == std::string::npos ? 0 : text.rfind('\n', at) + 1;
    const std::size_t e = text.find('\n', at);
    return "line " + std::to_string(line) + ": " + trim(text.substr(b, e == std::string::npos ? e : e - b));
}

bool hasExtension(const fs::path& path, std::initializer_list<const char*> extensions)
{
    const std::string ext = lower(path.extension().string());
    return std::any_of(extensions.begin(), extensions.end(), [&](const char* e) { return ext == e; });
}

// A folder that holds tests, fuzz corpora, build output or packages rather than what ships.
bool skippedFolder(const fs::path& path)
{
    const std::string name = path.filename().string();
    return name == "tests" || name == "fuzz" || name == "node_modules" || name == "build" || name == ".git";
}

std::size_t skipSpace(const std::string& text, std::size_t at)
{
    while (at < text.size() && isSpace(text[at]))
        ++at;
    return at;
}

// The text from `at` up to the first `,` or closing bracket outside brackets and literals; `end`
// is where it stopped.
std::string argumentAt(const std::string& text, std::size_t at, std::size_t& end)
{
    int depth = 0;
    for (end = at; end < text.size(); ++end) {
        const char c = text[end];
        if (c == '"') {
            const std::size_t close = text.find('"', end + 1);
            if (close == std::string::npos)
                break;
            end = close;
        } else if (c == '(' || c == '{' || c == '[') {
            ++depth;
        } else if (c == ')' || c == '}' || c == ']') {
            if (depth == 0)
                break;
            --depth;
        } else if (c == ',' && depth == 0) {
            break;
        } else if (c == ';') {
            break;
        }
    }
    return trim(text.substr(at, end - at));
}

// The constants a source names: `k = L"..."`, `k[] = L"..."` and `k{L"..."}`.
std::map<std::string, std::string> constantsOf(const std::string& text)
{
    std::map<std::string, std::string> out;
    for (std::size_t at = text.find("L\""); at != std::string::npos; at = text.find("L\"", at + 1)) {
        if (at > 0 && isWordChar(text[at - 1]))
            continue;
        const std::size_t close = text.find('"', at + 2);
        if (close == std::string::npos || text.find('\n', at) < close)
            continue;
        std::size_t k = at;
        while (k > 0 && isSpace(text[k - 1]))
            --k;
        if (k == 0)
            continue;
        const char before = text[k - 1];
        if (before == '=') {
            if (k >= 2 && std::string("=!<>+-*/").find(text[k - 2]) != std::string::npos)
                continue;
            --k;
        } else if (before == '{') {
            --k;
        } else {
            continue;
        }
        while (k > 0 && isSpace(text[k - 1]))
            --k;
        if (k >= 2 && text[k - 1] == ']' && text[k - 2] == '[')
            k -= 2;
        std::size_t b = k;
        while (b > 0 && isWordChar(text[b - 1]))
            --b;
        if (b < k && std::isdigit(static_cast<unsigned char>(text[b])) == 0)
            out.emplace(text.substr(b, k - b), text.substr(at + 2, close - at - 2));
    }
    return out;
}

// An expression of wide literals and named constants joined by `+` (`std::wstring(k) + L".get"`,
// `k.c_str()`), or nothing when a part is neither.
std::optional<std::string> resolve(std::string expr, const std::map<std::string, std::string>& constants)
{
    std::string out;
    expr = trim(expr);
    if (expr.empty())
        return std::nullopt;
    std::size_t at = 0;
    while (at < expr.size()) {
        at = skipSpace(expr, at);
        std::size_t end = at;
        int depth = 0;
        for (; end < expr.size(); ++end) {
            if (expr[end] == '"') {
                end = expr.find('"', end + 1);
                if (end == std::string::npos)
                    return std::nullopt;
            } else if (expr[end] == '(') {
                ++depth;
            } else if (expr[end] == ')') {
                --depth;
            } else if (expr[end] == '+' && depth == 0) {
                break;
            }
        }
        std::string part = trim(expr.substr(at, end - at));
        for (const char* wrap : {"std::wstring(", "std::wstring_view("})
            if (part.rfind(wrap, 0) == 0 && part.back() == ')')
                part =
                    trim(part.substr(std::string(wrap).size(), part.size() - std::string(wrap).size() - 1));
        if (part.size() > 8 && part.compare(part.size() - 8, 8, ".c_str()") == 0)
            part = part.substr(0, part.size() - 8);
        if (part.size() >= 3 && part[0] == 'L' && part[1] == '"' && part.back() == '"' &&
            part.find('"', 2) == part.size() - 1) {
            out += part.substr(2, part.size() - 3);
        } else {
            const auto it = constants.find(part);
            if (it == constants.end())
                return std::nullopt;
            out += it->second;
        }
        at = end + 1;
    }
    return out;
}

// A member handler: `&Class::Method` or a wrapper of one, `h(&Class::Method)`.
bool isMemberHandler(const std::string& expr)
{
    std::size_t at = 0;
    while (at < expr.size() && (isWordChar(expr[at]) || expr[at] == ':'))
        ++at;
    if (at > 0 && at < expr.size() && expr[at] == '(')
        at = skipSpace(expr, at + 1);
    else
        at = 0;
    if (at >= expr.size() || expr[at] != '&')
        return false;
    const std::size_t colons = expr.find("::", at);
    return colons != std::string::npos &&
           std::all_of(expr.begin() + static_cast<long>(at) + 1, expr.begin() + static_cast<long>(colons),
                       [](char c) { return isWordChar(c) || c == ':' || c == '<' || c == '>'; });
}

// The word ending just before `at` (spaces skipped), with `std::wstring(...)` around it seen through.
std::string subjectBefore(const std::string& text, std::size_t at)
{
    std::size_t e = at;
    while (e > 0 && isSpace(text[e - 1]))
        --e;
    bool wrapped = false;
    if (e > 0 && text[e - 1] == ')') {
        wrapped = true;
        --e;
    }
    std::size_t b = e;
    while (b > 0 && isWordChar(text[b - 1]))
        --b;
    if (wrapped && (b < 13 || text.compare(b - 13, 13, "std::wstring(") != 0))
        return {};
    return b > 0 && (text[b - 1] == '.' || (text[b - 1] == '>' && b > 1 && text[b - 2] == '-'))
               ? std::string()
               : text.substr(b, e - b);
}

// The word starting at `at` (spaces skipped).
std::string wordAt(const std::string& text, std::size_t at, std::size_t& end)
{
    at = skipSpace(text, at);
    for (end = at; end < text.size() && (isWordChar(text[end]) || text[end] == ':'); ++end) {
    }
    return text.substr(at, end - at);
}

// The parameter names of each definition of the named entry point: (control, event).
std::vector<std::pair<std::string, std::string>>
entryParameters(const std::string& text, const std::string& entry, std::vector<std::size_t>& bodies)
{
    std::vector<std::pair<std::string, std::string>> out;
    const std::string key = entry + "(const wchar_t*";
    for (std::size_t at = text.find(key); at != std::string::npos; at = text.find(key, at + 1)) {
        if (at > 0 && isWordChar(text[at - 1]))
            continue;
        const std::size_t close = text.find(')', at);
        if (close == std::string::npos)
            break;
        std::size_t k = skipSpace(text, close + 1);
        for (const char* word : {"override", "const", "final"})
            if (text.compare(k, std::strlen(word), word) == 0)
                k = skipSpace(text, k + std::strlen(word));
        if (k >= text.size() || text[k] != '{')
            continue;
        bodies.push_back(k);
        std::vector<std::string> names;
        std::size_t p = at + entry.size() + 1;
        for (int i = 0; i < 2; ++i) {
            std::size_t end = 0;
            const std::string param = argumentAt(text, p, end);
            std::size_t b = param.size();
            while (b > 0 && isWordChar(param[b - 1]))
                --b;
            const std::string name = param.substr(b);
            names.push_back(name == "wchar_t" ? std::string() : name);
            p = end + 1;
        }
        out.emplace_back(names[0], names[1]);
    }
    return out;
}

// The text of the brace block opening at `open`.
std::string blockAt(const std::string& text, std::size_t open)
{
    int depth = 0;
    for (std::size_t i = open; i < text.size(); ++i) {
        if (text[i] == '{')
            ++depth;
        else if (text[i] == '}' && --depth == 0)
            return text.substr(open, i - open + 1);
    }
    return text.substr(open);
}

const char* const kEventSubjects[] = {"event", "szEvent", "ev", "evt", "eventName", "szEventName"};

// A name written as a constant's: kName or NAME.
bool looksConstant(const std::string& word)
{
    if (word.size() > 1 && word[0] == 'k' && std::isupper(static_cast<unsigned char>(word[1])) != 0)
        return true;
    return !word.empty() && std::all_of(word.begin(), word.end(), [](char c) {
        return std::isupper(static_cast<unsigned char>(c)) != 0 || c == '_' ||
               std::isdigit(static_cast<unsigned char>(c)) != 0;
    }) && std::isupper(static_cast<unsigned char>(word[0])) != 0;
}

// The locals a source copies an event subject into: `std::wstring name = event ? event : L""`.
void derivedSubjects(const std::string& text, std::set<std::string>& subjects)
{
    for (bool grew = true; grew;) {
        grew = false;
        for (const char* type : {"std::wstring ", "auto ", "std::wstring_view "}) {
            const std::string key = type;
            for (std::size_t at = text.find(key); at != std::string::npos; at = text.find(key, at + 1)) {
                std::size_t end = 0;
                const std::string name = wordAt(text, at + key.size(), end);
                if (name.empty() || subjects.count(name) != 0)
                    continue;
                const std::size_t k = skipSpace(text, end);
                if (k >= text.size() || (text[k] != '=' && text[k] != '(' && text[k] != '{'))
                    continue;
                const std::size_t stop = text.find(';', k);
                for (const std::string& w : words(text.substr(k, stop - k), true))
                    if (subjects.count(w) != 0) {
                        subjects.insert(name);
                        grew = true;
                        break;
                    }
            }
        }
    }
}

} // namespace

std::string readFile(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

std::vector<std::string> words(const std::string& text, bool keepCase)
{
    std::vector<std::string> out;
    std::string word;
    for (char c : text) {
        if (isWordChar(c)) {
            word += keepCase ? c : static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        } else if (!word.empty()) {
            out.push_back(word);
            word.clear();
        }
    }
    if (!word.empty())
        out.push_back(word);
    return out;
}

std::vector<fs::path> filesBelow(const std::vector<fs::path>& roots)
{
    std::vector<fs::path> out;
    for (const fs::path& root : roots) {
        if (!fs::is_directory(root))
            continue;
        for (auto it = fs::recursive_directory_iterator(root); it != fs::recursive_directory_iterator();
             ++it) {
            if (it->is_directory() && skippedFolder(it->path())) {
                it.disable_recursion_pending();
                continue;
            }
            if (it->is_regular_file())
                out.push_back(it->path());
        }
    }
    std::sort(out.begin(), out.end());
    return out;
}

namespace {

// The events a source dispatches.
HandlerSource scanEvents(const std::string& text, const std::map<std::string, std::string>& constants)
{
    HandlerSource out;
    // A source that folds the case of what it compares takes any case from the page.
    bool folds = false;
    for (const char* fold :
         {"toLowerAscii(", "toUpperAscii(", "plat::toLower(", "LogicEvent::", "wcscasecmp("})
        folds = folds || text.find(fold) != std::string::npos;
    auto add = [&](const std::string& event, bool exact) {
        if (!words(event).empty() && event.find_first_of("/ ") == std::string::npos)
            out.events.push_back({event, exact && !folds});
    };
    auto fail = [&](std::size_t at) { out.unreadable.push_back(siteOf(text, at)); };

    std::set<std::string> subjects(std::begin(kEventSubjects), std::end(kEventSubjects));
    std::set<std::string> controls = {"control", "szControlId", "controlId", "szControl"};
    std::vector<std::size_t> bodies;
    for (const char* entry : {"OnEvent", "onExternalEvent"})
        for (const auto& [control, event] : entryParameters(text, entry, bodies)) {
            if (!control.empty())
                controls.insert(control);
            if (!event.empty())
                subjects.insert(event);
        }
    out.entryPoint = !bodies.empty();
    derivedSubjects(text, subjects);
    for (const char* entry : {"OnEvent", "onExternalEvent"}) {
        std::vector<std::size_t> own;
        const auto params = entryParameters(text, entry, own);
        for (std::size_t i = 0; i < params.size(); ++i) {
            const std::string& event = params[i].second;
            const std::vector<std::string> used = words(blockAt(text, own[i]), true);
            const auto uses = std::count(used.begin(), used.end(), event);
            const bool voided =
                text.find("(void)" + event + ";", own[i]) < own[i] + blockAt(text, own[i]).size();
            out.readsEvent = out.readsEvent || (!event.empty() && uses > (voided ? 1 : 0));
        }
    }
    for (std::size_t body : bodies) {
        const std::string block = blockAt(text, body);
        for (const char* pass : {"OnEvent(", "Dispatch(", "Run(", "RunEvent(", "Events()"})
            out.forwards = out.forwards || block.find(pass) != std::string::npos;
    }

    // AddEvent(key, &Class::Handler): the key lower-cased by the table.
    for (std::size_t at = text.find("AddEvent("); at != std::string::npos;
         at = text.find("AddEvent(", at + 1)) {
        if (at > 0 && isWordChar(text[at - 1]))
            continue;
        std::size_t end = 0;
        const std::string key = argumentAt(text, at + 9, end);
        if (const auto name = resolve(key, constants))
            add(*name, false);
        else
            fail(at);
    }
    // Table rows: {key, &Class::Handler} and {key, wrap(&Class::Handler)}.
    for (std::size_t at = text.find('{'); at != std::string::npos; at = text.find('{', at + 1)) {
        std::size_t end = 0;
        const std::string key = argumentAt(text, at + 1, end);
        if (end >= text.size() || text[end] != ',' || key.empty())
            continue;
        std::size_t second = 0;
        const std::string handler = argumentAt(text, end + 1, second);
        if (!isMemberHandler(handler) || key[0] == '"')
            continue;
        if (const auto name = resolve(key, constants))
            add(*name, true);
        else if (key[0] == 'L' || looksConstant(key.substr(0, key.find_first_of(" ."))))
            fail(at);
    }
    // Maps filled at run time: map[key] = &Class::Handler.
    for (std::size_t at = text.find(']'); at != std::string::npos; at = text.find(']', at + 1)) {
        std::size_t k = skipSpace(text, at + 1);
        if (k >= text.size() || text[k] != '=' || (k + 1 < text.size() && text[k + 1] == '='))
            continue;
        std::size_t end = 0;
        if (!isMemberHandler(argumentAt(text, k + 1, end)))
            continue;
        const std::size_t open = text.rfind('[', at);
        if (open == std::string::npos)
            continue;
        if (const auto name = resolve(text.substr(open + 1, at - open - 1), constants))
            add(*name, true);
        else
            fail(at);
    }
    // A source that neither takes page events nor files handlers compares no events.
    if (!out.entryPoint && out.events.empty() && out.unreadable.empty())
        return out;
    // Comparisons of the event: subject == key, subject != key, key == subject.
    for (std::size_t at = text.find_first_of("=!"); at != std::string::npos;
         at = text.find_first_of("=!", at + 2)) {
        if (at + 1 >= text.size() || text[at + 1] != '=' ||
            (at > 0 && std::string("=!<>").find(text[at - 1]) != std::string::npos))
            continue;
        const std::string left = subjectBefore(text, at);
        std::size_t end = 0;
        const std::size_t right = skipSpace(text, at + 2);
        std::string rightWord = wordAt(text, right, end);
        if (subjects.count(left) != 0) {
            if (rightWord == "nullptr" || rightWord == "NULL")
                continue;
            std::size_t argEnd = 0;
            const std::string expr = argumentAt(text, right, argEnd);
            // Up to the next operator of the condition.
            std::string operand = expr;
            for (const char* op : {"&&", "||", "?", "==", "!="})
                if (operand.find(op) != std::string::npos)
                    operand = operand.substr(0, operand.find(op));
            const std::size_t paren = operand.find(')');
            if (paren != std::string::npos && std::count(operand.begin(), operand.end(), '(') == 0)
                operand = operand.substr(0, paren);
            operand = trim(operand);
            if (const auto name = resolve(operand, constants))
                add(*name, true);
            else if (looksConstant(operand.substr(
                         0, operand.find_first_not_of(
                                "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789_"))))
                fail(at);
        } else if (text.compare(right, 2, "L\"") != 0 && subjects.count(rightWord) != 0 && at > 0) {
            std::size_t b = at;
            while (b > 0 && isSpace(text[b - 1]))
                --b;
            if (b > 0 && text[b - 1] == '"') {
                const std::size_t open = text.rfind("L\"", b - 2);
                if (open != std::string::npos)
                    add(text.substr(open + 2, b - 1 - open - 2), true);
            }
        }
    }
    // Calls that compare: same(subject, key), wcscmp(subject, key).
    for (const char* call : {"same(", "wcscmp(", "wcscasecmp("}) {
        const std::string key = call;
        for (std::size_t at = text.find(key); at != std::string::npos; at = text.find(key, at + 1)) {
            if (at > 0 && isWordChar(text[at - 1]))
                continue;
            std::size_t end = 0;
            std::string first = argumentAt(text, at + key.size(), end);
            if (end >= text.size() || text[end] != ',')
                continue;
            if (first.rfind("PageData::OrEmpty(", 0) == 0 && first.back() == ')')
                first = first.substr(18, first.size() - 19);
            std::size_t second = 0;
            const std::string other = argumentAt(text, end + 1, second);
            if (controls.count(first) != 0 || subjects.count(first) == 0)
                continue;
            if (const auto name = resolve(other, constants))
                add(*name, key != "wcscasecmp(");
            else if (looksConstant(other))
                fail(at);
        }
    }

    return out;
}

// The names a class is registered under.
void namesOf(const std::string& text, const std::map<std::string, std::string>& constants, HandlerSource& out)
{
    auto nameOf = [&](const std::string& expr) {
        if (const auto name = resolve(expr, constants))
            if (!name->empty())
                out.names.insert(lower(*name));
    };
    for (const char* call : {"RegisterLogicClass(", "SettingsPage({"}) {
        const std::string key = call;
        for (std::size_t at = text.find(key); at != std::string::npos; at = text.find(key, at + 1)) {
            if (at > 0 && (isWordChar(text[at - 1]) || text[at - 1] == ':'))
                continue;
            out.registers = out.registers || key == "RegisterLogicClass(";
            std::size_t end = 0;
            nameOf(argumentAt(text, at + key.size(), end));
        }
    }
    for (std::size_t at = text.find("RegisterScreens({"); at != std::string::npos;
         at = text.find("RegisterScreens({", at + 1)) {
        out.registers = true;
        std::size_t end = at + 16;
        do {
            nameOf(argumentAt(text, end + 1, end));
        } while (end < text.size() && text[end] == ',');
    }
}

} // namespace

HandlerSource scanHandler(const std::string& text, const std::string& header)
{
    std::map<std::string, std::string> constants = constantsOf(header);
    for (auto& [k, v] : constantsOf(text))
        constants[k] = v;
    HandlerSource out = scanEvents(text, constants);
    namesOf(text, constants, out);
    return out;
}

std::map<std::string, HandlerSource> handlerSources(const fs::path& base, const std::vector<fs::path>& roots)
{
    std::map<std::string, fs::path> headers;
    for (const fs::path& file : filesBelow(roots))
        if (hasExtension(file, {".h"}))
            headers.emplace(file.stem().string(), file);
    std::map<std::string, HandlerSource> out;
    for (const fs::path& file : filesBelow(roots)) {
        if (!hasExtension(file, {".cpp"}))
            continue;
        const auto header = headers.find(file.stem().string());
        HandlerSource source =
            scanHandler(readFile(file), header == headers.end() ? std::string() : readFile(header->second));
        source.folder = fs::relative(file, base).parent_path().string();
        source.file = fs::relative(file, base).string();
        if (!source.events.empty() || source.entryPoint || !source.unreadable.empty())
            out.emplace(fs::relative(file, base).string(), std::move(source));
    }
    return out;
}

namespace {

// The quoted texts of a page, script, style sheet or configuration file: an event a file sends is
// written there, whole or in parts the script joins.
void quotedWords(const std::string& text, SenderFile& file)
{
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char quote = text[i];
        if (quote != '"' && quote != '\'' && quote != '`')
            continue;
        const std::size_t end = text.find(quote, i + 1);
        if (end == std::string::npos)
            continue;
        const std::string inside = text.substr(i + 1, end - i - 1);
        if (quote == '`' || inside.find('\n') == std::string::npos) {
            if (inside.size() > 1 && inside.back() == '.')
                file.prefixes.insert(lower(inside));
            for (std::string& w : words(inside, true)) {
                file.lowered.insert(lower(w));
                file.cased.insert(std::move(w));
            }
            i = end;
        }
    }
}

// The file names a page includes: script and link sources, style sheets it imports, modules.
std::vector<std::string> includedNames(const std::string& text)
{
    std::vector<std::string> out;
    for (const char* attribute : {"src=", "href=", "from "}) {
        const std::string key = attribute;
        for (std::size_t at = text.find(key); at != std::string::npos; at = text.find(key, at + 1)) {
            const std::size_t open = at + key.size();
            if (open >= text.size() || (text[open] != '"' && text[open] != '\''))
                continue;
            const std::size_t close = text.find(text[open], open + 1);
            if (close == std::string::npos)
                continue;
            const std::string target = text.substr(open + 1, close - open - 1);
            const std::size_t slash = target.find_last_of('/');
            out.push_back(slash == std::string::npos ? target : target.substr(slash + 1));
        }
    }
    return out;
}

} // namespace

std::vector<SenderFile> senderFiles(const std::vector<fs::path>& roots)
{
    std::vector<fs::path> paths;
    for (const fs::path& file : filesBelow(roots))
        if (hasExtension(file, {".htm", ".html", ".xslt", ".xsl", ".js", ".mjs", ".css", ".xml"}))
            paths.push_back(file);
    std::multimap<std::string, std::size_t> byName;
    for (std::size_t i = 0; i < paths.size(); ++i)
        byName.emplace(lower(paths[i].filename().string()), i);
    std::vector<SenderFile> out(paths.size());
    for (std::size_t i = 0; i < paths.size(); ++i) {
        const std::string text = readFile(paths[i]);
        quotedWords(text, out[i]);
        // A configuration file names a configured function's class and method in element texts.
        if (hasExtension(paths[i], {".xml"}))
            for (std::size_t open = text.find('>'); open != std::string::npos;
                 open = text.find('>', open + 1)) {
                const std::size_t close = text.find('<', open);
                if (close == std::string::npos)
                    break;
                for (std::string& w : words(text.substr(open + 1, close - open - 1), true)) {
                    out[i].lowered.insert(lower(w));
                    out[i].cased.insert(std::move(w));
                }
            }
        for (const std::string& name : includedNames(text)) {
            const auto [b, e] = byName.equal_range(lower(name));
            std::vector<std::size_t> beside, anywhere;
            for (auto it = b; it != e; ++it)
                (paths[it->second].parent_path() == paths[i].parent_path() ? beside : anywhere)
                    .push_back(it->second);
            for (std::size_t j : beside.empty() ? anywhere : beside)
                if (j != i)
                    out[i].includes.push_back(j);
        }
    }
    return out;
}

ProgramSends programSends(const fs::path& base, const std::vector<fs::path>& roots)
{
    ProgramSends out;
    auto literalAt = [](const std::string& text, std::size_t at, std::size_t& end) {
        std::string s;
        for (end = at; end < text.size() && text[end] != '"' && text[end] != '\n'; ++end)
            s += text[end];
        return end < text.size() && text[end] == '"' ? s : std::string();
    };
    for (const fs::path& file : filesBelow(roots)) {
        if (!hasExtension(file, {".cpp"}))
            continue;
        const std::string text = readFile(file);
        for (std::size_t at = text.find("L\""); at != std::string::npos; at = text.find("L\"", at + 1)) {
            if (at > 0 && isWordChar(text[at - 1]))
                continue;
            std::size_t end = 0;
            const std::string control = literalAt(text, at + 2, end);
            if (control.find('.') == std::string::npos || control.find(' ') != std::string::npos)
                continue;
            std::size_t k = skipSpace(text, end + 1);
            if (k >= text.size() || text[k] != ',')
                continue;
            k = skipSpace(text, k + 1);
            if (text.compare(k, 2, "L\"") != 0)
                continue;
            const std::string event = literalAt(text, k + 2, end);
            if (!event.empty() && event.find_first_of(". /") == std::string::npos)
                out.qualified.insert(lower(control + "." + event));
        }
        // x->entry(anything, L"EVENT", ...): the event handed to another handler of the folder;
        // entry(...) bare: to the source's own class.
        const std::string name = fs::relative(file, base).string();
        const std::string folder = fs::relative(file, base).parent_path().string();
        for (const char* entry : {"OnEvent(", "onExternalEvent("}) {
            const std::string key = entry;
            for (std::size_t at = text.find(key); at != std::string::npos; at = text.find(key, at + 1)) {
                std::size_t end = 0;
                argumentAt(text, at + key.size(), end);
                if (end >= text.size() || text[end] != ',')
                    continue;
                const std::size_t k = skipSpace(text, end + 1);
                if (text.compare(k, 2, "L\"") != 0)
                    continue;
                const std::string event = literalAt(text, k + 2, end);
                if (event.empty())
                    continue;
                const bool member = at > 0 && (text[at - 1] == '.' || text[at - 1] == '>');
                if (member)
                    out.byFolder[folder][lower(event)].insert(name);
                else if (at == 0 || !isWordChar(text[at - 1]))
                    out.bySelf[name].insert(lower(event));
            }
        }
        const std::string wrapper = "SendScanEvent(L\"";
        for (std::size_t at = text.find(wrapper); at != std::string::npos; at = text.find(wrapper, at + 1)) {
            std::size_t end = 0;
            const std::string event = literalAt(text, at + wrapper.size(), end);
            if (!event.empty())
                out.qualified.insert(lower("pcscansettings.actcred." + event));
        }
    }
    return out;
}

std::vector<LiteralSend> literalSends(const fs::path& base, const std::vector<fs::path>& roots)
{
    std::vector<LiteralSend> out;
    for (const fs::path& file : filesBelow(roots)) {
        if (!hasExtension(file, {".htm", ".html", ".xslt", ".xsl", ".js", ".mjs"}))
            continue;
        const std::string text = readFile(file);
        for (const char* call : {"external.OnEvent(", "external.onEvent("}) {
            const std::string key = call;
            for (std::size_t at = text.find(key); at != std::string::npos; at = text.find(key, at + 1)) {
                std::size_t p = skipSpace(text, at + key.size());
                std::string parts[2];
                bool written = true;
                for (std::string& part : parts) {
                    const char quote = p < text.size() ? text[p] : 0;
                    const std::size_t close =
                        quote == '\'' || quote == '"' ? text.find(quote, p + 1) : std::string::npos;
                    if (close == std::string::npos) {
                        written = false;
                        break;
                    }
                    part = text.substr(p + 1, close - p - 1);
                    p = skipSpace(text, close + 1);
                    if (p >= text.size() || (text[p] != ',' && text[p] != ')')) {
                        written = false;
                        break;
                    }
                    p = skipSpace(text, p + 1);
                }
                if (written)
                    out.push_back({fs::relative(file, base).string(), parts[0], parts[1]});
            }
        }
    }
    return out;
}

std::vector<std::string> unhandledSends(const std::vector<LiteralSend>& sends,
                                        const std::map<std::string, HandlerSource>& handlers,
                                        const std::set<std::string>& comparedControls)
{
    std::vector<std::string> out;
    for (const LiteralSend& send : sends) {
        const std::string control = lower(send.control), event = lower(send.event);
        if (comparedControls.count(control) != 0)
            continue;
        const std::string screen = control.substr(0, control.find('.'));
        bool handled = false, screened = false;
        for (const auto& [file, handler] : handlers) {
            if (handler.names.count(screen) == 0)
                continue;
            screened = true;
            handled = handled || handler.forwards;
            for (const Dispatch& d : handler.events)
                handled = handled || lower(d.event) == event || lower(d.event) == control + "." + event;
        }
        const std::string what = send.file + " sends \"" + send.event + "\" to \"" + send.control + "\", ";
        if (!screened)
            out.push_back(what + "a screen no handler registers");
        else if (!handled)
            out.push_back(what + "which its screen's handler does not take");
    }
    return out;
}

std::set<std::string> comparedControls(const std::string& text)
{
    std::set<std::string> out;
    for (const char* call : {"wcscmp(PageData::OrEmpty(szControlId), L\"", "same(szControlId, L\""}) {
        const std::string key = call;
        for (std::size_t at = text.find(key); at != std::string::npos; at = text.find(key, at + 1)) {
            const std::size_t close = text.find('"', at + key.size());
            if (close != std::string::npos)
                out.insert(lower(text.substr(at + key.size(), close - at - key.size())));
        }
    }
    return out;
}

std::set<std::string> unsentEvents(const HandlerSource& handler, const std::vector<SenderFile>& senders,
                                   const ProgramSends& sentByProgram)
{
    const auto folder = sentByProgram.byFolder.find(handler.folder);
    const auto self = sentByProgram.bySelf.find(handler.file);
    auto sentHere = [&](const std::string& event) {
        if (self != sentByProgram.bySelf.end() && self->second.count(event) != 0)
            return true;
        if (folder == sentByProgram.byFolder.end())
            return false;
        const auto it = folder->second.find(event);
        return !handler.registers && it != folder->second.end() &&
               std::any_of(it->second.begin(), it->second.end(),
                           [&](const std::string& f) { return f != handler.file; });
    };
    // The pages addressed to the handler: those whose files, with what they include, name it.
    std::vector<std::vector<std::size_t>> units;
    for (std::size_t root = 0; root < senders.size(); ++root) {
        std::vector<std::size_t> unit = {root};
        for (std::size_t i = 0; i < unit.size(); ++i)
            for (std::size_t j : senders[unit[i]].includes)
                if (std::find(unit.begin(), unit.end(), j) == unit.end())
                    unit.push_back(j);
        const bool named =
            std::any_of(handler.names.begin(), handler.names.end(), [&](const std::string& name) {
                const std::vector<std::string> parts = words(name);
                return std::all_of(parts.begin(), parts.end(), [&](const std::string& p) {
                    return std::any_of(unit.begin(), unit.end(),
                                       [&](std::size_t f) { return senders[f].lowered.count(p) != 0; });
                });
            });
        if (named)
            units.push_back(std::move(unit));
    }
    std::set<std::string> out;
    for (const Dispatch& d : handler.events) {
        if (sentByProgram.qualified.count(lower(d.event)) != 0 ||
            sentHere(lower(d.event)))
            continue;
        auto inOneFile = [&](const std::vector<std::size_t>& unit, const std::vector<std::string>& parts) {
            return std::any_of(unit.begin(), unit.end(), [&](std::size_t f) {
                const std::set<std::string>& have = d.exact ? senders[f].cased : senders[f].lowered;
                return std::all_of(parts.begin(), parts.end(),
                                   [&](const std::string& p) { return have.count(p) != 0; });
            });
        };
        const bool sent = std::any_of(units.begin(), units.end(), [&](const std::vector<std::size_t>& unit) {
            if (inOneFile(unit, words(d.event, d.exact)))
                return true;
            for (std::size_t dot = d.event.find('.'); dot != std::string::npos;
                 dot = d.event.find('.', dot + 1)) {
                const std::string prefix = lower(d.event.substr(0, dot + 1));
                if (std::any_of(unit.begin(), unit.end(),
                                [&](std::size_t f) { return senders[f].prefixes.count(prefix) != 0; }) &&
                    inOneFile(unit, words(d.event.substr(dot + 1), d.exact)))
                    return true;
            }
            return false;
        });
        if (!sent)
            out.insert(d.event);
    }
    return out;
}

namespace {

// The start of the statement that holds `at`.
std::size_t statementStart(const std::string& text, std::size_t at)
{
    const std::size_t stop = text.find_last_of(";{}", at == 0 ? 0 : at - 1);
    return stop == std::string::npos ? 0 : stop + 1;
}

// The variable a statement assigns what it makes to: `v = ...`, `auto* v = ...`, `QAction* v = ...`.
std::string assignedIn(const std::string& text, std::size_t begin, std::size_t at)
{
    const std::string head = text.substr(begin, at - begin);
    for (std::size_t eq = head.find('='); eq != std::string::npos; eq = head.find('=', eq + 1)) {
        if ((eq + 1 < head.size() && head[eq + 1] == '=') ||
            (eq > 0 && std::string("=!<>").find(head[eq - 1]) != std::string::npos))
            continue;
        std::size_t e = eq;
        while (e > 0 && isSpace(head[e - 1]))
            --e;
        std::size_t b = e;
        while (b > 0 && (isWordChar(head[b - 1]) || head[b - 1] == '.' || head[b - 1] == '>' ||
                         (head[b - 1] == '-' && b < head.size() && head[b] == '>')))
            --b;
        if (b < e)
            return trim(head.substr(b, e - b));
    }
    return {};
}

// The name of the function whose body holds `at`: the word before the `(` of the block's head.
std::string enclosingFunction(const std::string& text, std::size_t at)
{
    int depth = 0;
    for (std::size_t i = at; i-- > 0;) {
        if (text[i] == '}')
            ++depth;
        else if (text[i] == '{' && depth-- == 0) {
            const std::size_t close = text.rfind(')', i);
            if (close == std::string::npos)
                return {};
            int d = 0;
            std::size_t open = close;
            for (; open-- > 0;) {
                if (text[open] == ')')
                    ++d;
                else if (text[open] == '(' && d-- == 0)
                    break;
            }
            std::size_t e = open;
            std::size_t b = e;
            while (b > 0 && isWordChar(text[b - 1]))
                --b;
            return text.substr(b, e - b);
        }
    }
    return {};
}

bool containsCall(const std::string& text, const std::string& call)
{
    for (std::size_t at = text.find(call); at != std::string::npos; at = text.find(call, at + 1))
        if (at == 0 || !isWordChar(text[at - 1]))
            return true;
    return false;
}

// A variable whose press, toggle or trigger the source connects: `connect(v, ...`, its menu, or
// the group or box it was added to, when that is connected.
bool variableConnected(const std::string& text, const std::string& v)
{
    if (containsCall(text, "connect(" + v + ",") || containsCall(text, "QObject::connect(" + v + ",") ||
        text.find(v + "->setMenu(") != std::string::npos)
        return true;
    // Handed to a helper that connects it: ConnectHelpButton(v).
    for (std::size_t at = text.find("(" + v + ")"); at != std::string::npos;
         at = text.find("(" + v + ")", at + 1)) {
        std::size_t b = at;
        while (b > 0 && isWordChar(text[b - 1]))
            --b;
        if (text.compare(b, 7, "Connect") == 0 || text.compare(b, 7, "connect") == 0)
            return true;
    }
    for (const char* add : {"->addButton(", ".addButton(", "->addAction(", ".addAction("}) {
        const std::string key = std::string(add) + v;
        for (std::size_t at = text.find(key); at != std::string::npos; at = text.find(key, at + 1)) {
            const char after = at + key.size() < text.size() ? text[at + key.size()] : ')';
            if (isWordChar(after))
                continue;
            std::size_t b = at;
            while (b > 0 && (isWordChar(text[b - 1]) || text[b - 1] == '.'))
                --b;
            const std::string group = text.substr(b, at - b);
            if (!group.empty() && (containsCall(text, "connect(" + group + ",") ||
                                   containsCall(text, "QObject::connect(" + group + ",")))
                return true;
        }
    }
    return false;
}

// A menu, tool bar or box whose signals are connected, or a sub-menu of one.
bool ownerConnected(const std::string& text, std::string owner, int depth = 0)
{
    if (!owner.empty() && owner[0] == '&')
        owner = owner.substr(1);
    if (owner.empty() || depth > 3)
        return false;
    for (const std::string& form : {owner + ",", owner + ".get(),", "&" + owner + ","})
        if (containsCall(text, "connect(" + form) || containsCall(text, "QObject::connect(" + form))
            return true;
    for (const char* made : {" = new QMenu(", " = new QToolBar("}) {
        const std::size_t at = text.find(owner + made);
        if (at == std::string::npos)
            continue;
        std::size_t end = at + owner.size() + std::strlen(made) - 1, p = end + 1;
        std::string last;
        do {
            last = argumentAt(text, p, end);
            p = end + 1;
        } while (end < text.size() && text[end] == ',');
        return ownerConnected(text, last, depth + 1);
    }
    for (const char* add : {"->addMenu(", ".addMenu("}) {
        const std::size_t at = text.find(owner + " = ");
        if (at == std::string::npos)
            continue;
        const std::size_t call = text.find(add, at);
        if (call == std::string::npos || call > text.find(';', at))
            continue;
        std::size_t b = call;
        while (b > 0 && (isWordChar(text[b - 1]) || text[b - 1] == '.'))
            --b;
        return ownerConnected(text, text.substr(b, call - b), depth + 1);
    }
    return false;
}

} // namespace

std::vector<std::string> unconnectedButtons(const std::string& text)
{
    std::vector<std::string> out;
    // A window that connects every button it finds among its children connects them all.
    for (const char* sweep :
         {"findChild<QAbstractButton*>", "findChildren<QAbstractButton*>", "findChildren<QPushButton*>"})
        if (text.find(sweep) != std::string::npos && text.find("connect(") != std::string::npos)
            return out;
    struct Made {
        std::size_t at;
        std::string owner; // the menu or tool bar an action was added to
    };
    std::vector<Made> made;
    for (const char* kind :
         {"new QPushButton", "new QToolButton", "new CBmpBtn", "new QCommandLinkButton", "new QAction"}) {
        const std::string key = kind;
        for (std::size_t at = text.find(key); at != std::string::npos; at = text.find(key, at + 1))
            if (at + key.size() < text.size() && !isWordChar(text[at + key.size()])) {
                // An action's parent menu.
                std::string parent;
                if (key == "new QAction") {
                    std::size_t end = at + key.size(), p = end + 1;
                    do {
                        parent = argumentAt(text, p, end);
                        p = end + 1;
                    } while (end < text.size() && text[end] == ',');
                }
                made.push_back({at, parent});
            }
    }
    for (const char* call : {"->addAction(", ".addAction(", "addButton("}) {
        const std::string key = call;
        for (std::size_t at = text.find(key); at != std::string::npos; at = text.find(key, at + 1)) {
            if (key == "addButton(" && at > 0 && isWordChar(text[at - 1]))
                continue;
            std::size_t end = 0;
            std::vector<std::string> args;
            std::size_t p = at + key.size();
            do {
                args.push_back(argumentAt(text, p, end));
                p = end + 1;
            } while (end < text.size() && text[end] == ',');
            // A button or action added, not made, or made with its slot.
            if (!args[0].empty() && isWordChar(args[0].back()) && args[0].find('(') == std::string::npos &&
                args[0].find("::") == std::string::npos && args[0].find('"') == std::string::npos)
                continue;
            if (std::any_of(args.begin(), args.end(), [](const std::string& a) {
                    return !a.empty() &&
                           (a[0] == '[' || a[0] == '&' || a.rfind("SLOT(", 0) == 0 || a == "this");
                }))
                continue;
            std::size_t e = at;
            if (key == "addButton(" && e >= 2 && text.compare(e - 2, 2, "->") == 0)
                e -= 2;
            std::size_t b = e;
            while (b > 0 && (isWordChar(text[b - 1]) || text[b - 1] == '.' || text[b - 1] == '_'))
                --b;
            std::string owner = text.substr(b, e - b);
            if (owner.size() > 6 && owner.compare(owner.size() - 6, 6, ".get()") == 0)
                owner.resize(owner.size() - 6);
            made.push_back({at, owner});
        }
    }
    std::sort(made.begin(), made.end(), [](const Made& a, const Made& b) { return a.at < b.at; });
    for (const Made& m : made) {
        const std::size_t begin = statementStart(text, m.at);
        std::string v = assignedIn(text, begin, m.at);
        // An action of a menu or tool bar, or a button of a box, whose signals are connected.
        if (ownerConnected(text, m.owner))
            continue;
        if (v.empty()) {
            // Handed to a call: connected when that function of the source connects.
            std::size_t open = text.rfind('(', m.at);
            std::size_t b = open;
            while (b != std::string::npos && b > 0 && isWordChar(text[b - 1]))
                --b;
            const std::string callee = open == std::string::npos ? std::string() : text.substr(b, open - b);
            const std::size_t def = text.find("::" + callee + "(");
            if (!callee.empty() && def != std::string::npos) {
                const std::size_t body = text.find('{', def);
                if (body != std::string::npos && blockAt(text, body).find("connect(") != std::string::npos)
                    continue;
            }
            out.push_back(siteOf(text, m.at));
            continue;
        }
        if (variableConnected(text, v))
            continue;
        // Made in a maker that returns it: each of the maker's products must be connected.
        const std::size_t stop = text.find(';', m.at);
        const std::string function = enclosingFunction(text, m.at);
        if (!function.empty() && text.find("return " + v + ";", stop) != std::string::npos &&
            text.find("return " + v + ";", stop) < text.find("\n}", stop)) {
            // A maker that connects what it makes.
            const std::size_t from = statementStart(text, m.at);
            if (text.substr(from, text.find("\n}", stop) - from).find("connect(") != std::string::npos)
                continue;
            bool all = true, any = false;
            const std::string call = function + "(";
            for (std::size_t at = text.find(call); at != std::string::npos; at = text.find(call, at + 1)) {
                if (at > 0 && (isWordChar(text[at - 1]) || text[at - 1] == ':' || text[at - 1] == '.' ||
                               text[at - 1] == '>'))
                    continue;
                std::size_t close = 0;
                argumentAt(text, at + call.size(), close);
                while (close < text.size() && text[close] == ',')
                    argumentAt(text, close + 1, close);
                if (text[skipSpace(text, close + 1)] == '{')
                    continue;
                const std::size_t s = statementStart(text, at);
                const std::string product = assignedIn(text, s, at);
                if (text.compare(s, at - s, std::string(at - s, ' ')) == 0)
                    continue;
                any = true;
                const std::string head = trim(text.substr(s, at - s));
                if (head.rfind("connect(", 0) == 0 || head.rfind("QObject::connect(", 0) == 0)
                    continue;
                if (product.empty() || !variableConnected(text, product)) {
                    all = false;
                    out.push_back(siteOf(text, at));
                }
            }
            if (any && all)
                continue;
            if (any)
                continue;
        }
        out.push_back(siteOf(text, m.at));
    }
    return out;
}

} // namespace reach
