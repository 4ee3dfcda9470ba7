// The default beep of the fax dialogs (a refused key, a list that is full); a test hears it
// through its hook instead.
#pragma once

#include <functional>

namespace faxui {

// Sounds the beep, or calls the hook when one is set.
void Beep();
// Sets the hook; an empty function removes it.
void SetBeepHook(std::function<void()> hook);

} // namespace faxui
