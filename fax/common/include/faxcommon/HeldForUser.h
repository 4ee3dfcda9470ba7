// The words that end the scheduler's message of a fax job the fax port held for its user, its fax
// waiting in the journal: the user's fax agent releases such a job when their session starts, and
// the fax monitor it starts then shows the fax.
#pragma once

namespace faxutil {

inline constexpr wchar_t kHeldForUserNote[] = L" It is shown again when its user signs in.";
inline constexpr char kHeldForUserNoteUtf8[] = " It is shown again when its user signs in.";

// The words that end the scheduler's message of a fax job the fax port holds while it awaits the
// fax's outcome (the device has the fax, or it waits in Fax Options): the port releases the job once
// the outcome is known, and the job then ends as the fax did. A job cancelled meanwhile keeps it.
inline constexpr wchar_t kAwaitedNote[] =
    L" It is held until the fax's outcome is known; the fax journal shows it.";
inline constexpr char kAwaitedNoteUtf8[] =
    " It is held until the fax's outcome is known; the fax journal shows it.";

} // namespace faxutil
