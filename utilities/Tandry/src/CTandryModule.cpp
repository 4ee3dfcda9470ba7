#include "CTandryModule.h"

// One for the process.
CTandryModule& CTandryModule::Instance()
{
    static CTandryModule module;
    return module;
}

// The loop's quit, when a loop runs.
void CTandryModule::PostQuit()
{
    if (quit_)
        quit_();
}
