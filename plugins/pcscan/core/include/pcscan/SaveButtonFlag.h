// The plug-in-wide flag that the profile handlers set while a profile has unsaved changes; the
// settings page shows its save button disabled while it is set.
#pragma once

namespace SaveButtonFlag {

// Whether a profile has changes the page has not saved.
bool IsSet();
// Sets or clears the flag.
void Set(bool changed);

} // namespace SaveButtonFlag
