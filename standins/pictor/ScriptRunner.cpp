// The engine's Lua state, its runs and their cancellation.
#include "ScriptRunner.h"

#include "ImageEnhance.h"
#include "ImageFiles.h"
#include "ImageFunctions.h"
#include "SaneSource.h"

#include "EngineFunctions.h"

#include <cstdio>
#include <cstring>
#include <lua.hpp>

namespace pictor {
namespace {

// The runner of a state, kept in its registry.
const char* const kRunnerKey = "pictor.runner";

// Instructions between two looks at a cancel request.
constexpr int kHookCount = 1000;

// A traceback-free message of an error value.
int messageOf(lua_State* L)
{
    if (!lua_isstring(L, 1))
        luaL_tolstring(L, 1, nullptr);
    return 1;
}

} // namespace

// Opens the state with the permitted libraries and the engine's functions.
ScriptRunner::ScriptRunner() : L_(luaL_newstate())
{
    const luaL_Reg libs[] = {{LUA_GNAME, luaopen_base},
                             {LUA_STRLIBNAME, luaopen_string},
                             {LUA_TABLIBNAME, luaopen_table},
                             {LUA_MATHLIBNAME, luaopen_math}};
    for (const luaL_Reg& lib : libs) {
        luaL_requiref(L_, lib.name, lib.func, 1);
        lua_pop(L_, 1);
    }
    lua_pushlightuserdata(L_, this);
    lua_setfield(L_, LUA_REGISTRYINDEX, kRunnerKey);
    registerEngineFunctions(L_);
    registerImageFunctions(L_);
    registerImageEnhance(L_);
    registerImageFiles(L_);
    registerSaneSource(L_);
    lua_sethook(L_, &ScriptRunner::hook, LUA_MASKCOUNT, kHookCount);
}

// Closes the interpreter state.
ScriptRunner::~ScriptRunner()
{
    lua_close(L_);
    closeSaneSource();
}

// Whether the text compiles, or fails for a reason other than its end coming too soon.
bool ScriptRunner::complete(const std::string& text)
{
    lua_State* L = luaL_newstate();
    int status = luaL_loadbufferx(L, text.data(), text.size(), "=script", "t");
    bool whole = true;
    if (status == LUA_ERRSYNTAX) {
        std::size_t n = 0;
        const char* msg = lua_tolstring(L, -1, &n);
        whole = !(msg && n >= 5 && std::strcmp(msg + n - 5, "<eof>") == 0);
    }
    lua_close(L);
    return whole;
}

// Runs the text and reports a failure on standard error.
void ScriptRunner::run(const std::string& text, std::uint64_t id)
{
    runningId_ = id;
    lua_pushcfunction(L_, messageOf);
    int base = lua_gettop(L_);
    int status = luaL_loadbufferx(L_, text.data(), text.size(), "=script", "t");
    // A text that does not compile says so with the script error marker.
    const char* marker = status == LUA_ERRSYNTAX ? "##err_script_error## " : "";
    if (status == LUA_OK)
        status = lua_pcall(L_, 0, 0, base);
    if (status != LUA_OK) {
        const char* msg = lua_tostring(L_, -1);
        std::fprintf(stderr, "Error: %s%s\n", marker, msg ? msg : "unknown");
    }
    lua_settop(L_, 0);
    std::fflush(stdout);
    std::fflush(stderr);
}

// Raises "cancelled" in the running text once its cancel was asked for.
void ScriptRunner::hook(lua_State* L, lua_Debug*)
{
    ScriptRunner* runner = of(L);
    if (runner && runner->cancelRequested())
        raiseCancelled(L);
}

// The runner kept in the state's registry.
ScriptRunner* ScriptRunner::of(lua_State* L)
{
    lua_getfield(L, LUA_REGISTRYINDEX, kRunnerKey);
    auto* runner = static_cast<ScriptRunner*>(lua_touserdata(L, -1));
    lua_pop(L, 1);
    return runner;
}

} // namespace pictor
