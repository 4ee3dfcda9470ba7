// The engine's TWAIN data-source-manager object `dsm`, made by OpenDSM(), over SANE. Its methods
// report their completion lines; a failing transfer writes the device's fault marker on the error
// channel. Test settings: PICTOR_SANE_SHEETS (sheets in the feeder), PICTOR_SANE_TEST
// ("<page>:<option>=<value>;..." backend options set before that page). A device asking for a log-in
// gets the interpreter's JacUser and JacPass, which are never printed. OpenDSM2() makes the light
// commands' manager: source 0, the feeder where there is one, GetImageFile(path) and QueryNextFile(),
// and the "##err_sf_...##" fault markers.
#pragma once

struct lua_State;

namespace pictor {

// Puts OpenDSM and OpenDSM2 into the state's globals.
void registerSaneSource(lua_State* L);
// Ends SANE if it was started (at the engine's exit).
void closeSaneSource();

} // namespace pictor
