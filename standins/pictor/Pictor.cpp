// The image engine: runs the texts that arrive on standard input in one interpreter state until
// "exit\n" or the end of the input.
#include "ScriptInput.h"
#include "ScriptRunner.h"

#include <unistd.h>

// Reads texts on a thread of its own and runs them here, one after another.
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
