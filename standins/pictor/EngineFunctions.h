// The engine's own functions in the interpreter: print (each line flushed), and for tests emit
// (text without a line end), emiterr (text on standard error) and pause (milliseconds, cancellable).
// Image and scan functions are added here as the scripts need them.
#pragma once

struct lua_State;

namespace pictor {

// Puts the functions into the state's globals.
void registerEngineFunctions(lua_State* L);
// Ends the running text with the error "cancelled".
[[noreturn]] void raiseCancelled(lua_State* L);

} // namespace pictor
