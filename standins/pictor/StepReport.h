// How an engine call reports itself: its name followed by ":OK", ":FAIL" or ":FALSE" on a line of
// its own, and ":%" with a percentage while it runs. Failure texts for the error channel begin
// "Error: ".
#pragma once

struct lua_State;

namespace pictor {

enum class Step { ok, fail, cancelled };

// Prints the call's completion line.
void reportStep(const char* name, Step result);
// Prints the call's progress line.
void reportProgress(const char* name, int percent);
// Writes "Error: " and the text as one line on standard error.
void reportError(const char* text);
// Prints the completion line and returns the number of results already pushed (a helper for
// functions that push nil on failure).
int finishStep(lua_State* L, const char* name, Step result, int results);

} // namespace pictor
