// The console logger's output.
#include "Services/PrintingPolicyDebugConsole.h"

#include "plat/trace.h"

// The text to the trace sink.
bool PrintingPolicyDebugConsole::Print(const char* text)
{
    plat::trace(text);
    return true;
}
