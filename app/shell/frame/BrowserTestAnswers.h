// Under the browser-test setting no one can press a dialog of the program's own: these answer each
// as it shows and print it on standard output, so the page call that opened it ends.
#pragma once

// Message boxes ("messagebox: <text>", the first button: Yes for a question, else OK), the
// scan-to-PC activation's dialogs and the UI manager's table of dialogs ("dialog: <title>").
void AnswerDialogsForBrowserTests();
