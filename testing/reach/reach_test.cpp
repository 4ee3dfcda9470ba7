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

#include "reach_scan.h"

using namespace reach;

namespace {

// The listed lines: "key<TAB>reason" lines, '#' comments.
std::map<std::string, std::string> listedLines(const fs::path& list)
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

// The handler sources, with the names handler_names.txt gives those whose names the check cannot read.
std::map<std::string, HandlerSource> namedHandlers()
{
    std::map<std::string, HandlerSource> handlers = handlerSources(kSource, handlerRoots(kSource));
    for (const auto& [file, line] : listedLines(QVR_HANDLER_NAMES)) {
        const auto it = handlers.find(file);
        if (it != handlers.end())
            for (const std::string& name : words(line.substr(0, line.find('\t'))))
                it->second.names.insert(name);
    }
    return handlers;
}

} // namespace

// Every dispatched event has a sender among its own handler's pages or a listed reason, and every
// handler source is read: its dispatch forms, and the names its pages reach it by.
TEST(PageReach, EveryDispatchedEventHasASenderOrAListedReason)
{
    const std::map<std::string, HandlerSource> handlers = namedHandlers();
    ASSERT_GT(handlers.size(), 20u) << "the handlers were not found under " << kSource;
    const std::vector<SenderFile> senders = senderFiles(shippedRoots(kSource));
    const ProgramSends program = programSends(kSource, shippedRoots(kSource));
    const std::map<std::string, std::string> listed = listedLines(QVR_UNSENT_LIST);
    const std::map<std::string, std::string> named = listedLines(QVR_HANDLER_NAMES);
    std::set<std::string> dispatched, unsentAnywhere;
    for (const auto& [file, handler] : handlers) {
        for (const std::string& site : handler.unreadable)
            ADD_FAILURE() << file << " dispatches in a form the check cannot read, " << site;
        if (handler.readsEvent && handler.events.empty() && !handler.forwards)
            ADD_FAILURE() << file << " takes page events and dispatches them in a form the check cannot read";
        for (const Dispatch& d : handler.events) {
            dispatched.insert(d.event);
            dispatched.insert(file + ":" + d.event);
        }
        const std::set<std::string> notSent = unsentEvents(handler, senders, program);
        if (!notSent.empty() && handler.names.empty())
            ADD_FAILURE() << file
                          << " dispatches page events but the check reads no screen name its pages reach it "
                             "by: list it in handler_names.txt";
        for (const std::string& e : notSent) {
            unsentAnywhere.insert(e);
            auto it = listed.find(file + ":" + e);
            if (it == listed.end())
                it = listed.find(e);
            else
                unsentAnywhere.insert(it->first);
            EXPECT_TRUE(it != listed.end()) << "\"" << e << "\" (" << file
                                            << ") is dispatched, but no page addressed to its handler, nor "
                                               "the program's code, sends it: give it "
                                               "its control, or list it with the reason";
            if (it != listed.end()) {
                EXPECT_FALSE(it->second.empty()) << "\"" << e << "\" is listed without a reason";
            }
        }
    }
    // A line whose event a page now sends, or no handler dispatches, is told, not failed: the list
    // is tidied by whoever reads it, and a control that lands elsewhere breaks nothing here.
    for (const auto& [e, reason] : listed) {
        if (dispatched.count(e) == 0)
            std::cout << "note: \"" << e << "\" is listed but no handler dispatches it any more\n";
        else if (unsentAnywhere.count(e) == 0)
            std::cout << "note: \"" << e << "\" is listed but a page now sends it: take it off the list\n";
    }
    for (const auto& [file, names] : named)
        EXPECT_TRUE(handlers.count(file) != 0) << file << " is in handler_names.txt but is no handler source";
}

// Every event a page writes with its control is taken by a handler of that control's screen.
TEST(PageReach, EveryWrittenSendHasItsHandler)
{
    const std::map<std::string, HandlerSource> handlers = namedHandlers();
    std::set<std::string> controls;
    for (const auto& [file, handler] : handlers)
        for (const std::string& c : comparedControls(readFile(kSource / file)))
            controls.insert(c);
    const std::vector<LiteralSend> sends = literalSends(kSource, shippedRoots(kSource));
    ASSERT_GT(sends.size(), 10u);
    for (const std::string& fault : unhandledSends(sends, handlers, controls))
        ADD_FAILURE() << fault;
}

// Each dispatch form a handler uses is read, and an event planted in it with no sender is found; a
// handler's event sent only by another handler's page is found; a form the check cannot read fails,
// naming the site; an event its table compares exactly is not sent by a page writing it in another case.
TEST(PageReach, PlantedEventsOfEveryFormAreFound)
{
    const fs::path root = fs::temp_directory_path() / "reach";
    fs::remove_all(root);
    fs::create_directories(root / "handler");
    fs::create_directories(root / "pages");
    std::ofstream(root / "handler/Alpha.cpp")
        << "const wchar_t* const kScreen = L\"alpha\";\nconstexpr wchar_t kBase[] = L\"alpha.base\";\n"
           "void A::Init() {\n  ui->RegisterLogicClass(kScreen, this);\n"
           "  AddEvent(L\"alpha.save.onclick\", &A::OnSave);\n  AddEvent(std::wstring(kBase) + "
           "L\".planted\", &A::On);\n"
           "  m_events[L\"alpha.map.planted\"] = &A::OnMap;\n}\n"
           "const Row kRows[] = {{L\"PAGE_LOAD\", &A::OnLoad}, {L\"PLANTED_ROW\", &A::OnRow}, "
           "{L\"PLANTED_WRAP\", h(&A::OnWrap)}};\n"
           "int A::OnEvent(const wchar_t* szControlId, const wchar_t* szEvent, const wchar_t* d, wchar_t* r) "
           "{\n"
           "  const std::wstring name = szEvent ? szEvent : L\"\";\n"
           "  if (same(szEvent, L\"PLANTED_SAME\")) return 1;\n  if (name == L\"PLANTED_NAME\") return 1;\n"
           "  if (std::wcscmp(szEvent, L\"PLANTED_WCSCMP\") == 0) return 1;\n"
           "  if (std::wstring(szEvent) != L\"PLANTED_NOT\") return 0;\n  if (name == L\"Exact_Case\") "
           "return 1;\n"
           "  return 1;\n}\n";
    std::ofstream(root / "handler/Beta.cpp")
        << "void B::Init() { ui->RegisterLogicClass(L\"beta\", this); }\n"
           "int B::OnEvent(const wchar_t*, const wchar_t* event, const wchar_t*, wchar_t*) {\n"
           "  return event == std::wstring(L\"PAGE_LOAD\") ? 1 : 0;\n}\n";
    std::ofstream(root / "handler/Gamma.cpp")
        << "void G::Init() { ui->RegisterLogicClass(L\"gamma\", this); AddEvent(KeyOf(L\"x\"), &G::On); }\n"
           "int G::OnEvent(const wchar_t*, const wchar_t* event, const wchar_t*, wchar_t*) {\n"
           "  return event == kElsewhere ? 1 : 0;\n}\n";
    std::ofstream(root / "handler/Delta.cpp")
        << "int D::OnEvent(const wchar_t*, const wchar_t* event, const wchar_t*, wchar_t*) {\n"
           "  return table.at(event);\n}\n";
    // Alpha's page sends its save, its page load and a case-folded word; no page is Beta's.
    std::ofstream(root / "pages/alpha.htm")
        << "<body data-screen=\"alpha\"><script src=\"alpha.js\"></script></body>\n";
    std::ofstream(root / "pages/alpha.js")
        << "function send(c, n) { return window.external.OnEvent('alpha.' + c, n, ''); }\n"
           "document.getElementById('save').onclick = () => send('save', 'onclick');\n"
           "send('x', \"PAGE_LOAD\"); send('x', 'EXACT_CASE');\n";

    const std::map<std::string, HandlerSource> handlers = handlerSources(root, {root / "handler"});
    const std::vector<SenderFile> senders = senderFiles({root / "pages"});
    ASSERT_EQ(handlers.size(), 4u);
    const HandlerSource& alpha = handlers.at("handler/Alpha.cpp");
    EXPECT_EQ(alpha.names, (std::set<std::string>{"alpha"}));
    EXPECT_TRUE(alpha.unreadable.empty());
    EXPECT_EQ(unsentEvents(alpha, senders, {}),
              (std::set<std::string>{"alpha.base.planted", "alpha.map.planted", "PLANTED_ROW", "PLANTED_WRAP",
                                     "PLANTED_SAME", "PLANTED_NAME", "PLANTED_WCSCMP", "PLANTED_NOT",
                                     "Exact_Case"}));
    // Beta's PAGE_LOAD is sent by Alpha's page only.
    EXPECT_EQ(unsentEvents(handlers.at("handler/Beta.cpp"), senders, {}),
              (std::set<std::string>{"PAGE_LOAD"}));
    // A key built by a call and a comparison with a constant of another file are not read, and say where.
    const HandlerSource& gamma = handlers.at("handler/Gamma.cpp");
    ASSERT_EQ(gamma.unreadable.size(), 2u);
    EXPECT_NE(gamma.unreadable[0].find("line 1: "), std::string::npos) << gamma.unreadable[0];
    EXPECT_NE(gamma.unreadable[1].find("line 3: "), std::string::npos) << gamma.unreadable[1];
    // An entry point that reads its event through a lookup the check cannot see.
    const HandlerSource& delta = handlers.at("handler/Delta.cpp");
    EXPECT_TRUE(delta.readsEvent && delta.events.empty() && !delta.forwards);
    // The program's own code sending a control's event, or a plain event to its folder's handler.
    std::ofstream(root / "handler/Sender.cpp")
        << "void S::Go() {\n  ui->onExternalEvent(L\"alpha.map\",\n      L\"planted\", data, reply);\n"
           "  page->OnEvent(control, L\"PLANTED_ROW\", doc, answer);\n  OnEvent(control, L\"PLANTED_WRAP\", doc, answer);\n  Log(L\"alpha.base\"); "
           "Log(L\"planted\");\n}\n";
    const ProgramSends program = programSends(root, {root / "handler"});
    EXPECT_EQ(program.qualified, (std::set<std::string>{"alpha.map.planted"}));
    const std::set<std::string> left = unsentEvents(alpha, senders, program);
    EXPECT_EQ(left.count("alpha.map.planted"), 0u);
    // A plain event handed through another class's entry point reaches a page the folder's manager
    // hosts, not a class that registers its screen; one a source hands to itself reaches only it.
    EXPECT_EQ(left.count("PLANTED_ROW"), 1u);
    EXPECT_EQ(left.count("PLANTED_WRAP"), 1u);
    EXPECT_EQ(left.count("alpha.base.planted"), 1u);
    HandlerSource hosted = scanHandler("const Row kRows[] = {{L\"PLANTED_ROW\", &H::OnLoad}};\n");
    hosted.folder = "handler";
    hosted.file = "handler/Hosted.cpp";
    EXPECT_TRUE(unsentEvents(hosted, senders, program).empty());
    // Alpha's page writes one event its handler takes and one it does not; Beta's screen is not
    // Alpha's.
    std::ofstream(root / "pages/alpha.js", std::ios::app)
        << "window.external.OnEvent('alpha.save', 'onclick', '');\n"
           "window.external.OnEvent('alpha.x', 'PLANTED_UNTAKEN', '');\n"
           "window.external.OnEvent('nobody.x', 'PAGE_LOAD', '');\n";
    const std::vector<std::string> faults =
        unhandledSends(literalSends(root, {root / "pages"}), handlerSources(root, {root / "handler"}), {});
    ASSERT_EQ(faults.size(), 2u) << ::testing::PrintToString(faults);
    EXPECT_NE(faults[0].find("PLANTED_UNTAKEN"), std::string::npos) << faults[0];
    EXPECT_NE(faults[1].find("no handler registers"), std::string::npos) << faults[1];
    fs::remove_all(root);
}

// Every push button, tool button and menu or tool bar action a window makes is connected to what it
// does; one made in a form the check cannot follow fails as well.
TEST(ButtonReach, EveryButtonAndActionIsConnected)
{
    const std::map<std::string, std::string> listed = listedLines(QVR_UNCONNECTED_LIST);
    std::set<std::string> seen;
    std::size_t checked = 0;
    for (const fs::path& file : filesBelow(shippedRoots(kSource))) {
        if (file.extension() != ".cpp")
            continue;
        ++checked;
        const std::string name = fs::relative(file, kSource).string();
        for (const std::string& site : unconnectedButtons(readFile(file))) {
            // Listed by the source and the statement, without the line number.
            const std::string key = name + " " + site.substr(site.find(": ") + 2);
            seen.insert(key);
            const auto it = listed.find(key);
            if (it == listed.end())
                ADD_FAILURE() << name
                              << " makes a button or action that is connected to nothing, or in a form the "
                              << "check cannot follow, " << site;
            else {
                EXPECT_FALSE(it->second.empty()) << key << " is listed without a reason";
            }
        }
    }
    EXPECT_GT(checked, 100u);
    for (const auto& [key, reason] : listed)
        EXPECT_TRUE(seen.count(key) != 0) << "\"" << key << "\" is listed but the check no longer finds it";
}

// A button or action connected to nothing is found, as is one made in a form the check cannot
// follow; connected ones, a box's buttons, a menu's actions and a maker's connected products pass.
TEST(ButtonReach, PlantedUnconnectedButtonsAreFound)
{
    const std::string source =
        "QPushButton* make(QWidget* parent) {\n  auto* b = new QPushButton(parent);\n  return b;\n}\n"
        "void W::Build() {\n"
        "  ok_ = new QPushButton(tr(\"OK\"), this);\n"
        "  connect(ok_, &QPushButton::clicked, this, &W::accept);\n"
        "  auto* planted = new QPushButton(tr(\"Planted\"), this);\n"
        "  send_ = buttons->addButton(tr(\"Send\"), QDialogButtonBox::AcceptRole);\n"
        "  connect(buttons, &QDialogButtonBox::accepted, this, &W::accept);\n"
        "  QAction* show = menu_->addAction(tr(\"Show\"));\n"
        "  connect(menu_, &QMenu::triggered, this, &W::run);\n"
        "  QAction* lost = bar->addAction(tr(\"Lost\"));\n"
        "  toolbar_->addAction(tr(\"Run\"), this, &W::run);\n"
        "  help_ = make(this);\n  ConnectHelpButton(help_);\n"
        "  other_ = make(this);\n"
        "  Place(new QPushButton(tr(\"Away\"), this));\n"
        "}\n";
    const std::vector<std::string> found = unconnectedButtons(source);
    std::set<std::string> lines;
    for (const std::string& site : found)
        lines.insert(site.substr(0, site.find(':')));
    EXPECT_EQ(lines, (std::set<std::string>{"line 8", "line 13", "line 17", "line 18"}))
        << ::testing::PrintToString(found);
}
