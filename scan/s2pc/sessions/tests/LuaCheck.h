// Lua 5.4 checks for the built scripts: whether a text compiles, and what a quoted text reads as.
#pragma once

#include "plat/text.h"

#include <lua.hpp>

#include <optional>
#include <string>

namespace pixop_test {

// The compile error of a script, empty when it loads.
inline std::string LoadError(const std::wstring& script)
{
    lua_State* L = luaL_newstate();
    const std::string text = plat::toUtf8(script);
    std::string error;
    if (luaL_loadbuffer(L, text.data(), text.size(), "script") != LUA_OK)
        error = lua_tostring(L, -1);
    lua_close(L);
    return error;
}

// The value of x after running "x='<quoted>'", nullopt when it does not run.
inline std::optional<std::string> QuotedValue(const std::string& chunk)
{
    lua_State* L = luaL_newstate();
    std::optional<std::string> value;
    if (luaL_loadbuffer(L, chunk.data(), chunk.size(), "q") == LUA_OK && lua_pcall(L, 0, 0, 0) == LUA_OK) {
        lua_getglobal(L, "x");
        std::size_t n = 0;
        if (const char* s = lua_tolstring(L, -1, &n))
            value = std::string(s, n);
    }
    lua_close(L);
    return value;
}

} // namespace pixop_test
