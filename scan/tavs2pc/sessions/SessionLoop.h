// How the program's windows meet its Qt loop: the calling thread's Qt loop serves its message
// windows, and the end of the program's message loop.
#pragma once

namespace s2pcloop {

// Lets the calling thread's Qt loop dispatch its windows' messages (once per thread).
void ServeWindowsByQtLoop();
// Ends the program's message loop with the code, as the quit message does.
void PostQuitMessage(int code);

} // namespace s2pcloop
