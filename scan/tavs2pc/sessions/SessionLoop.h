// The end of the program's message loop; its windows are served by the platform's Qt loop
// (plat::serveWindowsOnQtLoop).
#pragma once

namespace s2pcloop {

// Ends the program's message loop with the code, as the quit message does.
void PostQuitMessage(int code);

} // namespace s2pcloop
