// The engine's one interpreter state: Lua with the base, string, table and math libraries and the
// engine's own functions. Each text runs whole in the same state, so its variables last into the
// next one; a Lua error is written to standard error as "Error: " and the message. A running text
// can be cancelled from another thread: a hook sees the request and ends it with "cancelled".
#pragma once

#include <atomic>
#include <cstdint>
#include <string>

struct lua_State;
struct lua_Debug;

namespace pictor {

class ScriptRunner {
public:
    ScriptRunner();
    ~ScriptRunner();
    ScriptRunner(const ScriptRunner&) = delete;
    ScriptRunner& operator=(const ScriptRunner&) = delete;

    // Runs one text with its id; both output streams are flushed afterwards.
    void run(const std::string& text, std::uint64_t id);
    // Asks the text with that id to stop (now, if it runs; when it starts, if it waits).
    void cancel(std::uint64_t id) { cancelId_.store(id); }
    // Whether the running text was asked to stop.
    bool cancelRequested() const { return cancelId_.load() == runningId_; }
    // The runner of a state.
    static ScriptRunner* of(lua_State* L);
    // Whether a text is a whole chunk (a syntax error other than a missing end counts as whole).
    static bool complete(const std::string& text);

private:
    // Ends the running text when it was asked to stop.
    static void hook(lua_State* L, lua_Debug* ar);

    lua_State* L_;
    std::atomic<std::uint64_t> cancelId_{0};
    std::uint64_t runningId_ = 0;
};

} // namespace pictor
