// The image engine: runs the texts that arrive on standard input in one interpreter state until
// "exit\n" or the end of the input.
#include "ScriptInput.h"
#include "ScriptRunner.h"

#include <pthread.h>
#include <unistd.h>

// SANE's test backend has its reader thread take asynchronous cancellation and cancels it at the
// end of every frame. A reader cancelled while it holds the loader's TLS lock (in its exit or a
// lazy TLS look-up) leaves that lock taken by a thread that is gone, and the next thread start
// waits for ever. The engine keeps every thread on deferred cancellation: a reader is still
// cancelled, but only where it waits (its pipe write, its delay).
extern "C" int pthread_setcanceltype(int, int* oldType)
{
    if (oldType)
        *oldType = PTHREAD_CANCEL_DEFERRED;
    return 0;
}

int main()
{
    pictor::ScriptRunner runner;
    pictor::ScriptInput input(STDIN_FILENO, &pictor::ScriptRunner::complete,
                              [&runner](std::uint64_t id) { runner.cancel(id); });
    input.start();
    for (;;) {
        pictor::ScriptInput::Text text = input.next();
        if (text.kind == pictor::ScriptInput::Text::Kind::exit)
            return 0;
        runner.run(text.body, text.id);
    }
}
