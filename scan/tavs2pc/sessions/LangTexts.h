// The language file of the user's language beside the program ("TavS2PC_$$.DAT"), as the processor
// and the sessions find it; its values are read with s2pc::GetIniString.
#pragma once

#include <string>

namespace s2pctexts {

// The full language-file name from the multilingual library in the folder (ending with a
// separator), the program's folder when none is given; empty when the library or the file is missing.
std::wstring LanguageFile(const std::wstring& folder);
std::wstring LanguageFile();

} // namespace s2pctexts
