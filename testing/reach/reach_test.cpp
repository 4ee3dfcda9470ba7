// What a user can reach, read from the source tree: every event a page handler dispatches is sent by
// some page, script, style sheet, configured function or the program's own code (or listed in
// unsent_events.txt with the reason none sends it), and every source that makes push buttons connects
// their clicks.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <iostream>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

// A file's whole text.
std::string readFile(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// Lower-cased ASCII.
std::string lower(std::string s)
{
    std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return s;
}

bool isWordChar(char c)
{
    return std::isalnum(static_cast<unsigned char>(c)) != 0 || c == '_';
}

// The words of a text: runs of letters, digits and underscores, lower-cased.
std::vector<std::string> words(const std::string& text)
{
    std::vector<std::string> out;
    std::string word;
    for (char c : text) {
        if (isWordChar(c)) {
            word += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        } else if (!word.empty()) {
            out.push_back(word);
            word.clear();
        }
    }
    if (!word.empty())
        out.push_back(word);
    return out;
}

// A folder that holds tests, fuzz corpora, build output or packages rather than what ships.
bool skippedFolder(const fs::path& path)
{
    const std::string name = path.filename().string();
    return name == "tests" || name == "fuzz" || name == "node_modules" || name == "build" || name == ".git";
}

// Every regular file below the folders, the skipped folders left out.
std::vector<fs::path> filesBelow(const std::vector<fs::path>& roots)
{
    std::vector<fs::path> out;
    for (const fs::path& root : roots) {
        if (!fs::is_directory(root))
            continue;
        for (auto it = fs::recursive_directory_iterator(root); it != fs::recursive_directory_iterator(); ++it) {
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

bool hasExtension(const fs::path& path, std::initializer_list<const char*> extensions)
{
    const std::string ext = lower(path.extension().string());
    return std::any_of(extensions.begin(), extensions.end(), [&](const char* e) { return ext == e; });
}

// The wide literal that starts at `at` (just past its opening quote), or empty at a line's end.
std::string literalAt(const std::string& text, std::size_t at, std::size_t& end)
{
    std::string out;
    for (end = at; end < text.size() && text[end] != '"' && text[end] != '\n'; ++end)
        out += text[end];
    return end < text.size() && text[end] == '"' ? out : std::string();
}

// The names a handler's source dispatches on: `AddEvent(L"...")`, the `{L"...", &Class::Handler}`
// rows of its event tables and its `event == L"..."` chains.
std::set<std::string> dispatchedEvents(const std::string& text)
{
    std::set<std::string> out;
    auto keep = [&](const std::string& name) {
        if (!name.empty() && name.find_first_of("/ ") == std::string::npos)
            out.insert(name);
    };
    for (std::size_t at = text.find("AddEvent(L\""); at != std::string::npos; at = text.find("AddEvent(L\"", at + 1)) {
        std::size_t end = 0;
        keep(literalAt(text, at + 11, end));
    }
    for (std::size_t at = text.find("{L\""); at != std::string::npos; at = text.find("{L\"", at + 1)) {
        std::size_t end = 0;
        const std::string name = literalAt(text, at + 3, end);
        if (name.empty())
            continue;
        std::size_t k = end + 1;
        while (k < text.size() && text[k] == ' ')
            ++k;
        if (k >= text.size() || text[k] != ',')
            continue;
        for (++k; k < text.size() && std::isspace(static_cast<unsigned char>(text[k])) != 0; ++k) {
        }
        if (k < text.size() && text[k] == '&' && text.find("::", k) < text.find_first_of(",}", k))
            keep(name);
    }
    for (const char* subject : {"event == L\"", "szEvent == L\"", "ev == L\"", "evt == L\"", "eventName == L\""}) {
        const std::string key = subject;
        for (std::size_t at = text.find(key); at != std::string::npos; at = text.find(key, at + 1)) {
            if (at > 0 && isWordChar(text[at - 1]))
                continue;
            std::size_t end = 0;
            keep(literalAt(text, at + key.size(), end));
        }
    }
    return out;
}

// The words inside the quoted texts of a page, script, style sheet or configuration file: an event a
// file sends is written there, whole or in parts the script joins.
std::set<std::string> quotedWords(const std::string& text)
{
    std::set<std::string> out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char quote = text[i];
        if (quote != '"' && quote != '\'' && quote != '`')
            continue;
        const std::size_t end = text.find(quote, i + 1);
        if (end == std::string::npos)
            continue;
        const std::string inside = text.substr(i + 1, end - i - 1);
        if (quote == '`' || inside.find('\n') == std::string::npos) {
            for (std::string& w : words(inside))
                out.insert(std::move(w));
            i = end;
        }
    }
    return out;
}

// Handler events by the sources that dispatch them.
using Events = std::map<std::string, std::set<std::string>>;

Events handlerEvents(const fs::path& source, const std::vector<fs::path>& roots)
{
    Events out;
    for (const fs::path& file : filesBelow(roots))
        if (hasExtension(file, {".cpp"}))
            for (const std::string& e : dispatchedEvents(readFile(file)))
                out[e].insert(fs::relative(file, source).string());
    return out;
}

// The quoted words of each sending file.
std::vector<std::set<std::string>> senderWords(const std::vector<fs::path>& roots)
{
    std::vector<std::set<std::string>> out;
    for (const fs::path& file : filesBelow(roots))
        if (hasExtension(file, {".htm", ".html", ".xslt", ".xsl", ".js", ".css", ".xml"}))
            out.push_back(quotedWords(readFile(file)));
    return out;
}

// Skips spaces, tabs and line ends from `at`.
std::size_t skipSpace(const std::string& text, std::size_t at)
{
    while (at < text.size() && std::isspace(static_cast<unsigned char>(text[at])) != 0)
        ++at;
    return at;
}

// The events the program's own code sends a handler: a control and an event as two wide literals in
// a row (`onExternalEvent(L"screen.control", L"event", ...)`, the registration's `SendEvent`), and
// the events of the credential host's `SendScanEvent`, whose control is fixed; lower-cased.
std::set<std::string> programSends(const std::vector<fs::path>& roots)
{
    std::set<std::string> out;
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
                out.insert(lower(control + "." + event));
        }
        const std::string wrapper = "SendScanEvent(L\"";
        for (std::size_t at = text.find(wrapper); at != std::string::npos; at = text.find(wrapper, at + 1)) {
            std::size_t end = 0;
            const std::string event = literalAt(text, at + wrapper.size(), end);
            if (!event.empty())
                out.insert(lower("pcscansettings.actcred." + event));
        }
    }
    return out;
}

// The events no one file sends: each word of the event's name must be in one file's quoted texts.
std::set<std::string> unsent(const Events& events, const std::vector<std::set<std::string>>& senders,
                             const std::set<std::string>& sentByProgram = {})
{
    std::set<std::string> out;
    for (const auto& [event, where] : events) {
        if (sentByProgram.count(lower(event)) != 0)
            continue;
        const std::vector<std::string> parts = words(event);
        const bool sent = std::any_of(senders.begin(), senders.end(), [&](const std::set<std::string>& file) {
            return std::all_of(parts.begin(), parts.end(), [&](const std::string& p) { return file.count(p) != 0; });
        });
        if (!sent)
            out.insert(event);
    }
    return out;
}

// The listed events with their reasons: "event<TAB>reason" lines, '#' comments.
std::map<std::string, std::string> listedEvents(const fs::path& list)
{
    std::map<std::string, std::string> out;
    std::istringstream lines(readFile(list));
    std::string line;
    while (std::getline(lines, line)) {
        if (line.empty() || line[0] == '#')
            continue;
        const std::size_t tab = line.find('\t');
        out[line.substr(0, tab)] = tab == std::string::npos ? std::string() : line.substr(tab + 1);
    }
    return out;
}

const fs::path kSource = QVR_SOURCE_DIR;

// The folders whose programs host pages.
std::vector<fs::path> handlerRoots(const fs::path& source)
{
    return {source / "app", source / "plugins", source / "alerts", source / "utilities/Calder.OrderSupplies"};
}

// The folders of what ships: pages, scripts, style sheets and configuration files.
std::vector<fs::path> shippedRoots(const fs::path& source)
{
    std::vector<fs::path> out;
    for (const char* area : {"app", "plugins", "alerts", "utilities", "libs", "fax", "scan", "statusmon", "services"})
        out.push_back(source / area);
    return out;
}

// A source that makes a push button.
bool makesPushButtons(const std::string& text)
{
    for (const char* kind : {"new QPushButton", "new QToolButton", "new CBmpBtn", "new QCommandLinkButton"}) {
        const std::size_t at = text.find(kind);
        if (at != std::string::npos && !isWordChar(text[at + std::string(kind).size()]))
            return true;
    }
    return false;
}

// A source that connects a button's press.
bool connectsButtons(const std::string& text)
{
    for (const char* signal : {"::clicked", "::pressed", "::released", "::toggled", "QButtonGroup::idClicked"})
        if (text.find(signal) != std::string::npos)
            return true;
    return false;
}

} // namespace

// Every dispatched event has a sender or a listed reason.
TEST(PageReach, EveryDispatchedEventHasASenderOrAListedReason)
{
    const Events events = handlerEvents(kSource, handlerRoots(kSource));
    ASSERT_GT(events.size(), 100u) << "the handlers' tables were not found under " << kSource;
    const std::set<std::string> notSent =
        unsent(events, senderWords(shippedRoots(kSource)), programSends(shippedRoots(kSource)));
    const std::map<std::string, std::string> listed = listedEvents(QVR_UNSENT_LIST);
    for (const std::string& e : notSent) {
        const auto it = listed.find(e);
        std::string where;
        for (const std::string& f : events.at(e))
            where += " " + f;
        EXPECT_TRUE(it != listed.end()) << "\"" << e << "\" (" << where.substr(1)
                                        << ") is dispatched, but no page, script, style sheet, configured "
                                           "function or program code sends it: give it its control, or list it "
                                           "with the reason";
        if (it != listed.end())
            EXPECT_FALSE(it->second.empty()) << "\"" << e << "\" is listed without a reason";
    }
    // A line whose event a page now sends, or no handler dispatches, is told, not failed: the list
    // is tidied by whoever reads it, and a control that lands elsewhere breaks nothing here.
    for (const auto& [e, reason] : listed) {
        if (events.count(e) == 0)
            std::cout << "note: \"" << e << "\" is listed but no handler dispatches it any more\n";
        else if (notSent.count(e) == 0)
            std::cout << "note: \"" << e << "\" is listed but a page now sends it: take it off the list\n";
    }
}

// A handler event planted with no sender is found; one a script joins from its parts is not, nor one
// the program's code sends as a control and an event.
TEST(PageReach, PlantedEventWithoutSenderIsFound)
{
    const fs::path root = fs::temp_directory_path() / "reach";
    fs::create_directories(root / "handler");
    fs::create_directories(root / "pages");
    fs::create_directories(root / "program");
    std::ofstream(root / "handler/Logic.cpp")
        << "void L::Init() {\n  AddEvent(L\"demo.save.onclick\", &L::OnSave);\n"
           "  AddEvent(L\"demo.planted.onclick\", &L::OnPlanted);\n"
           "  AddEvent(L\"demo.sm.activate\", &L::OnActivate);\n  AddEvent(L\"demo.sm.planted\", &L::OnSm);\n}\n"
           "const Row kRows[] = {{L\"PAGE_LOAD\", &L::OnLoad}, {L\"PLANTED_ROW\", &L::OnRow}};\n"
           "int L::On(const std::wstring& event) { if (event == L\"PLANTED_CHAIN\") return 1; return 0; }\n";
    std::ofstream(root / "pages/demo.js")
        << "function send(c, n) { return window.external.OnEvent('demo.' + c, n, ''); }\n"
           "document.getElementById('save').onclick = () => send('save', 'onclick');\n"
           "window.external.onEvent('Demo', \"PAGE_LOAD\", '');\n";
    // The program sends one of the two "demo.sm" events; the other's words only stand apart.
    std::ofstream(root / "program/Sender.cpp")
        << "void S::Go() {\n  ui->onExternalEvent(L\"demo.sm\",\n      L\"activate\", data, reply);\n"
           "  Log(L\"demo.sm\"); Log(L\"planted\");\n}\n";
    const Events events = handlerEvents(root, {root / "handler"});
    EXPECT_EQ(events.size(), 7u);
    const std::set<std::string> program = programSends({root / "program"});
    EXPECT_EQ(program, (std::set<std::string>{"demo.sm.activate"}));
    EXPECT_EQ(unsent(events, senderWords({root / "pages"}), program),
              (std::set<std::string>{"PLANTED_CHAIN", "PLANTED_ROW", "demo.planted.onclick", "demo.sm.planted"}));
    fs::remove_all(root);
}

// Every source that makes a push button connects a button's press.
TEST(ButtonReach, EverySourceMakingPushButtonsConnectsThem)
{
    std::size_t checked = 0;
    for (const fs::path& file : filesBelow(shippedRoots(kSource)))
        if (hasExtension(file, {".cpp"})) {
            const std::string text = readFile(file);
            if (!makesPushButtons(text))
                continue;
            ++checked;
            EXPECT_TRUE(connectsButtons(text))
                << fs::relative(file, kSource).string() << " makes push buttons and connects none of them";
        }
    EXPECT_GT(checked, 10u);
}
