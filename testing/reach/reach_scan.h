// What the reach check reads from sources: the events a page handler dispatches and the names it is
// reached by, the words the pages send, and the buttons and actions a window makes and connects.
#pragma once

#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace reach {

namespace fs = std::filesystem;

// A file's whole text.
std::string readFile(const fs::path& path);

// The words of a text: runs of letters, digits and underscores, lower-cased unless told not to.
std::vector<std::string> words(const std::string& text, bool keepCase = false);

// Every regular file below the folders; tests, fuzz corpora, packages and build output left out.
std::vector<fs::path> filesBelow(const std::vector<fs::path>& roots);

// One event a handler dispatches; `exact` when its table compares the page's text as it comes.
struct Dispatch {
    std::string event;
    bool exact = true;
};

// What one handler source dispatches and the screen names it registers.
struct HandlerSource {
    std::vector<Dispatch> events;
    std::set<std::string> names;
    // Dispatch sites in a form the check cannot read, "line N: text".
    std::vector<std::string> unreadable;
    // It defines a page event entry point (OnEvent), whatever it dispatches.
    bool entryPoint = false;
    // Its entry point hands the event on to another table or class.
    bool forwards = false;
    // Its entry point reads the event it is given.
    bool readsEvent = false;
    // It registers screens with the UI manager, which alone hands it the pages' events.
    bool registers = false;
    // Its path and folder, relative to the tree read.
    std::string file;
    std::string folder;
};

// Reads a handler source; `header` is the text of its class's header (constants may stand there).
HandlerSource scanHandler(const std::string& text, const std::string& header = {});

// The handler sources below the folders, by their paths relative to `base`; a source without any
// dispatch form or entry point is left out.
std::map<std::string, HandlerSource> handlerSources(const fs::path& base, const std::vector<fs::path>& roots);

// One page, script, style sheet or configuration file: its quoted words (as written and lower-cased)
// and the files it includes.
struct SenderFile {
    std::set<std::string> cased;
    std::set<std::string> lowered;
    // Quoted texts that end in a dot, lower-cased: prefixes a script joins to an event.
    std::set<std::string> prefixes;
    std::vector<std::size_t> includes;
};

// The sending files below the folders, their includes resolved among them.
std::vector<SenderFile> senderFiles(const std::vector<fs::path>& roots);

// The events the program's own code sends a handler, lower-cased: "control.event" pairs, plain events
// another source of its folder hands to a handler's entry point (by folder, event, the sources; they
// reach the pages a manager hosts, not a class that registers screens of its own), and those a source
// hands to its own class's entry point.
struct ProgramSends {
    std::set<std::string> qualified;
    std::map<std::string, std::map<std::string, std::set<std::string>>> byFolder;
    std::map<std::string, std::set<std::string>> bySelf;
};
ProgramSends programSends(const fs::path& base, const std::vector<fs::path>& roots);

// The events of the handler that no page addressed to it sends: a page (with what it includes)
// names one of the handler's names and one of its files holds every word of the event, or of the
// event's rest after a prefix the page quotes whole ("CUSTOM." joined to "PAGE_LOAD").
std::set<std::string> unsentEvents(const HandlerSource& handler, const std::vector<SenderFile>& senders,
                                   const ProgramSends& sentByProgram);

// A page's call of the program with a written control and event: `OnEvent('screen.control', 'event'`.
struct LiteralSend {
    std::string file;
    std::string control;
    std::string event;
};
std::vector<LiteralSend> literalSends(const fs::path& base, const std::vector<fs::path>& roots);

// The written sends whose screen no handler registers, or whose handler takes neither the event nor
// "control.event" (a handler that hands events on takes any): one message each.
std::vector<std::string> unhandledSends(const std::vector<LiteralSend>& sends,
                                        const std::map<std::string, HandlerSource>& handlers,
                                        const std::set<std::string>& comparedControls);

// The controls a handler's entry point compares itself (`wcscmp(control, L"...")`), lower-cased.
std::set<std::string> comparedControls(const std::string& text);

// A button or action made and not connected, or made in a form the check cannot read: "line N: text".
std::vector<std::string> unconnectedButtons(const std::string& text);

} // namespace reach
