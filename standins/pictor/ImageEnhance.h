// The engine's page functions (scaling, the blank test, rotation, straightening, cropping, fringe
// and screen removal, background, exposure, colour, watermarks, pages stitched one under another).
// Each reports its completion line and answers nil on failure.
#pragma once

struct lua_State;

namespace pictor {

// Puts the page functions into the state's globals.
void registerImageEnhance(lua_State* L);

} // namespace pictor
