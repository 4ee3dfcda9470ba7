// The engine's functions for scripts.
#include "EngineFunctions.h"

#include "ScriptRunner.h"

#include <chrono>
#include <cstdio>
#include <lua.hpp>
#include <thread>

namespace pictor {
namespace {

// Writes every argument as text to a stream, separated by tabs, and flushes it.
void writeArgs(lua_State* L, std::FILE* out, const char* end)
{
    int n = lua_gettop(L);
    for (int i = 1; i <= n; ++i) {
        std::size_t len = 0;
        const char* s = luaL_tolstring(L, i, &len);
        if (i > 1)
            std::fputc('\t', out);
        std::fwrite(s, 1, len, out);
        lua_pop(L, 1);
    }
    std::fputs(end, out);
    std::fflush(out);
}

// print(...): a line on standard output.
int print(lua_State* L)
{
    writeArgs(L, stdout, "\n");
    return 0;
}

// emit(...): text on standard output without a line end.
int emit(lua_State* L)
{
    writeArgs(L, stdout, "");
    return 0;
}

// emiterr(...): text on standard error without a line end.
int emiterr(lua_State* L)
{
    writeArgs(L, stderr, "");
    return 0;
}

// pause(ms): waits, ending early with "cancelled" when the text is cancelled.
int pause(lua_State* L)
{
    lua_Integer ms = luaL_checkinteger(L, 1);
    auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms > 0 ? ms : 0);
    ScriptRunner* runner = ScriptRunner::of(L);
    while (std::chrono::steady_clock::now() < until) {
        if (runner && runner->cancelRequested())
            raiseCancelled(L);
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return 0;
}

} // namespace

// Puts the functions into the globals.
void registerEngineFunctions(lua_State* L)
{
    const luaL_Reg functions[] = {{"print", print}, {"emit", emit}, {"emiterr", emiterr}, {"pause", pause}};
    for (const luaL_Reg& f : functions) {
        lua_pushcfunction(L, f.func);
        lua_setglobal(L, f.name);
    }
}

// Raises the error "cancelled" without a position.
void raiseCancelled(lua_State* L)
{
    lua_pushstring(L, "cancelled");
    lua_error(L);
    __builtin_unreachable();
}

} // namespace pictor
