// The words that end the scheduler's message of a fax job the fax port held for its user, its fax
// waiting in the journal: the user's fax agent releases such a job when their session starts, and
// the fax monitor it starts then shows the fax.
#pragma once

namespace faxutil {

inline constexpr wchar_t kHeldForUserNote[] = L" It is shown again when its user signs in.";
inline constexpr char kHeldForUserNoteUtf8[] = " It is shown again when its user signs in.";

} // namespace faxutil
